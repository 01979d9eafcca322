/*
 * Asks for a new server address and carries the change through. The constructor builds the form;
 * save() starts the coroutine changeServer(), which validates the text, logs out, resets the
 * stored state, updates the configuration and opens server setup, in that order. m_busy and
 * m_error carry the state between those steps and reach the widgets through refresh(). The
 * coroutine can outlive the dialog, so it works with guarded pointers and checks them again after
 * waiting.
 */
#include "features/settings/widgets/change_server_dialog.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/providers/server_config_provider.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "core/services/server_config_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "shared/widgets/snackbar_utils.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vpos {

namespace {
constexpr LogCategory lcChangeServer("ChangeServerDialog");

// The router whose pages the window shows now. The page that opened the
// dialog may be gone: a sign-out builds a new router.
AppRouter* shownRouter(QWidget* window)
{
    if (!window)
        return nullptr;
    // The first visible view that has a router wins. With none, the caller gets null and skips the
    // navigation.
    for (auto* view : window->findChildren<RouterView*>())
        if (view->isVisible() && view->router())
            return view->router();
    return nullptr;
}
}  // namespace

// Keeps the top-level window, not `context` itself: the opening page can vanish at sign-out, while
// the window is still needed to find the router and show the toast.
ChangeServerDialog::ChangeServerDialog(QWidget* context, const std::optional<QString>& currentUrl,
                                       state::ProviderContainer& container)
    : OverlayDialog(context), m_container(&container), m_window(context ? context->window() : nullptr)
{
    setObjectName(QStringLiteral("changeServerDialog"));
    // Saving signs out, which replaces the page that opened the dialog; the
    // dialog stays to finish the change and say so.
    setClosesWithScreen(false);
    setCardWidth(480);
    setBarrierDismissible(true);

    auto* title = new QLabel(QStringLiteral("Server-URL ändern"));
    title->setObjectName(QStringLiteral("changeServerTitle"));  // styled in app_style.qss
    body()->addWidget(title);
    body()->addSpacing(8);

    m_field = new MaterialTextField;
    m_field->setObjectName(QStringLiteral("serverUrlField"));
    m_field->setLabel(QStringLiteral("Server-URL"));
    m_field->setHint(QStringLiteral("https://kasse.example.com"));
    m_field->setLeadingIcon(QStringLiteral("dns"));
    m_field->setRadius(12);
    m_field->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_field->setText(currentUrl.value_or(QString()));
    body()->addWidget(m_field);

    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("changeServerNotice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(icons::glyph("warning_amber"));
    icon->setObjectName(QStringLiteral("changeServerNoticeIcon"));
    icon->setFont(icons::font(20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Sie werden ausgeloggt und müssen sich neu anmelden."));
    text->setObjectName(QStringLiteral("changeServerNoticeText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    body()->addWidget(notice);
    body()->addSpacing(8);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    m_cancel = new MaterialButton(QStringLiteral("Abbrechen"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setVariant(MaterialButton::Variant::Text);
    m_cancel->setColorRole(ColorRole::Accent);
    actions->addWidget(m_cancel);
    m_save = new MaterialButton(QStringLiteral("Speichern"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setColorRole(ColorRole::Action);
    m_save->setSpinnerDiameter(16);
    m_save->setMinimumWidth(140);
    // Reachable by Tab, but a click leaves the focus where it was, for instance in the URL field.
    m_save->setFocusPolicy(Qt::TabFocus);
    actions->addWidget(m_save);
    body()->addLayout(actions);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    connect(m_save, &QAbstractButton::clicked, this, &ChangeServerDialog::save);
    connect(m_field, &MaterialTextField::submitted, this, &ChangeServerDialog::save);
    setFocusProxy(m_field);
    refresh();
}

// Brings the widgets in line with m_error and m_busy, so it has to follow each change of either.
// No error clears the field's error text.
void ChangeServerDialog::refresh()
{
    m_field->setErrorText(m_error.value_or(QString()));
    m_cancel->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy);
    m_save->setLoading(m_busy);
}

void ChangeServerDialog::save()
{
    // The field's submit signal arrives here even while the save button is disabled, so this flag
    // is what keeps a second change from starting.
    if (m_busy)
        return;
    m_busy = true;
    m_error.reset();
    refresh();
    // The coroutine gets its own copy of the text, so typing during the check does not alter the
    // address being checked.
    spawn(changeServer(m_field->text()), "ChangeServerDialog");
}

QCoro::Task<> ChangeServerDialog::changeServer(QString typed)
{
    const QPointer self(this);
    const ServerValidationResult result = co_await ServerConfigService::validateServerUrl(typed);
    // Closed meanwhile: nothing is changed.
    if (!self || !isOpen())
        co_return;
    // A rejected address only shows its message and unlocks the form; nobody has been signed out
    // yet.
    if (!result.isValid) {
        m_error = result.message;
        m_busy = false;
        refresh();
        co_return;
    }
    // Copied into the coroutine because the members cannot be read once the dialog is deleted
    // during the logout.
    const QPointer<state::ProviderContainer> container = m_container;
    const QPointer<QWidget> window = m_window;
    if (!container)
        co_return;
    try {
        co_await container->notifier(authStateProvider)->logout();
        // Whether the dialog is still open is not asked here: once the user is signed out,
        // stopping would leave the old server configured.
        const QString url = ServerConfigService::resetForServerChange(result.url);
        if (container)
            container->notifier(serverConfigProvider)->setConfigured(url);
        if (!self || !isOpen() || !container)
            co_return;
        // From here on only local variables are used, so the rest works even if closing deletes
        // the dialog.
        done(Accepted);
        if (auto* router = shownRouter(window))
            router->go(routes::serverSetup());
        SnackBar bar;
        bar.text = QStringLiteral("Server-URL wurde geändert. Bitte neu anmelden.");
        bar.background = material::green();
        bar.duration = std::chrono::seconds(4);
        if (window)
            showAppToastFromSnackBar(window, bar);
    } catch (const std::exception& e) {
        // The preferences store refused: the change did not happen as a whole.
        lcChangeServer(QStringLiteral("❌ Server change failed: ") + errorText(e));
        // With the dialog closed there is no field to show the error in, so it is only logged.
        if (!self || !isOpen())
            co_return;
        m_error = QStringLiteral("Fehler beim Speichern: ") + userMessage(std::current_exception());
        // Unlocks the form so that the user can try again with the same text.
        m_busy = false;
        refresh();
    }
}

QCoro::Task<> showChangeServerDialog(QWidget* context, std::optional<QString> currentUrl, state::ProviderContainer& container)
{
    auto* dialog = new ChangeServerDialog(context, currentUrl, container);
    co_await dialog->exec();
}

}  // namespace vpos
