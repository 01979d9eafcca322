#pragma once
// A failure shown in place of a screen's content: icon, title, message, what
// failed, and the buttons to try again and to take the other way out.
#include <QWidget>

#include <exception>
#include <functional>

namespace vpos {

class AppErrorWidget : public QWidget {
    Q_OBJECT
public:
    AppErrorWidget(std::exception_ptr error, std::function<void()> onRetry, QString contextLabel, QString actionLabel,
                   std::function<void()> onAction, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;

private:
    class IconBadge;
    IconBadge* m_badge = nullptr;
    bool m_animated = false;
};

// The error bar: the failure's colour, icon, title and message; a failure that
// no retry can mend carries "OK" and stays until it is pressed.
void showErrorSnackBar(QWidget* context, const std::exception_ptr& error);

}  // namespace vpos
