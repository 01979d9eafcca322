#pragma once
// The page at "/server-setup": an unconfigured till learns its back end. The
// user types the name of the tenant's back office; the page turns it into the
// back end's address, checks that a back end answers there, stores it, drops
// any sign-in kept from before and leads on to the login.
#include <QCoroTask>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace vpos {

class FrostedCard;
class HeroBackdrop;
class MaterialButton;
class MaterialTextField;

class ServerSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServerSetupScreen(QWidget* parent = nullptr);

    // The address that the field's text stands for: "" for a blank text, a
    // full "http://" or "https://" address as typed (trimmed), otherwise
    // "https://<text>.<back-office domain>".
    static QString buildUrl(const QString& text);

private:
    void onTextChanged(const QString& text);
    void validateAndSave();
    QCoro::Task<> connectTo(QString address);
    void refresh();

    MaterialTextField* m_nameField = nullptr;
    QLabel* m_help = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_previewIcon = nullptr;
    QLabel* m_previewText = nullptr;
    QLabel* m_errorLine = nullptr;
    QWidget* m_tip = nullptr;
    QLabel* m_tipIcon = nullptr;
    QLabel* m_tipText = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_fieldLabel = nullptr;
    MaterialButton* m_connectButton = nullptr;
    HeroBackdrop* m_backdrop = nullptr;
    FrostedCard* m_card = nullptr;
    QWidget* m_scaffold = nullptr;

    bool m_busy = false;
    std::optional<QString> m_errorText;       // the last failed check
    std::optional<QString> m_validationError;  // the form's rule, shown at the field
};

}  // namespace vpos
