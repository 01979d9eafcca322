#pragma once
// A failure shown in place of a screen's content: icon, title, message, what
// failed, and the buttons to try again and to take the other way out. It is
// built once; setError() shows another failure in the same widgets.
#include "core/utils/log.h"

#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>

class QLabel;

namespace vpos {

class MaterialButton;

class AppErrorWidget : public QWidget {
    Q_OBJECT
public:
    AppErrorWidget(std::exception_ptr error, std::function<void()> onRetry, QString contextLabel, QString actionLabel,
                   std::function<void()> onAction, QWidget* parent = nullptr);

    // Shows another failure (title, message, icon, colour, the retry button).
    void setError(const std::exception_ptr& error);
    void setContextLabel(const QString& label);

protected:
    void showEvent(QShowEvent*) override;

private:
    class IconBadge;
    IconBadge* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_context = nullptr;
    MaterialButton* m_retry = nullptr;
    std::function<void()> m_retryFactory;
    bool m_animated = false;
};

// The error bar: the failure's colour, icon, title and message; a failure that
// no retry can mend carries "OK" and stays until it is pressed.
void showErrorSnackBar(QWidget* context, const std::exception_ptr& error);

// A small error toast: `prefix` followed by the German message of the failure
// ("Einstempeln fehlgeschlagen: Keine Verbindung ..."). The technical text of
// the failure goes to `log`. Shown for 2 s unless a duration is given.
void showErrorToast(QWidget* context, const QString& prefix, const std::exception_ptr& error, const LogCategory& log,
                    std::chrono::milliseconds duration = std::chrono::milliseconds(2000));

// The German text of a failure for a line on screen: the error mapping's
// message, or a German sentence where the mapping keeps the failure's own
// (technical) text. The technical form never reaches the screen; log it
// with errorText().
QString userMessage(const std::exception_ptr& error);

}  // namespace vpos
