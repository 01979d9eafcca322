/*
 * Shows the form where a till is tied to its back end, and carries out the connection. Typed text
 * passes through onTextChanged() to refresh(), which redraws preview, messages and button from the
 * field and three members: the busy flag, the form error and the check error. Enter or the button
 * starts validateAndSave(), which hands the built address to the coroutine connectTo(). That
 * checks the address, stores it, logs out and goes to the login, in this order. Whoever changes
 * one of the three members must call refresh() afterwards, since nothing else brings them on
 * screen.
 */
#include "features/onboarding/presentation/server_setup_screen.h"

#include "core/auth/auth_provider.h"
#include "core/config/build_config.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "shared/widgets/platform_widget.h"
#include "core/providers/server_config_provider.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "core/services/server_config_service.h"
#include "core/state/provider.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "shared/widgets/snackbar_utils.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/app_icon.h"
#include "shared/widgets/centered_scroll_view.h"
#include "shared/widgets/frosted_card.h"
#include "shared/widgets/hero_backdrop.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/material_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vpos {

namespace {
const QString kExampleTenant = QStringLiteral("gasthaus-adler");
constexpr LogCategory lcSetup("ServerSetup");

// The one source of the domain for built addresses, help text and example, so what the user reads
// matches what buildUrl() produces.
QString domain() { return QString::fromUtf8(build::kTenantDomain); }

bool hasScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// The label has no parent yet; the layout it is added to gives it one. Word wrap lets long German
// texts grow downwards instead of widening the card.
QLabel* label(const QString& text, const QString& name)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

QFont monospaceFont(int px)
{
    QFont f;
    // Qt tries the families in this order; the style hint below steers the fallback when none is
    // installed.
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(px);
    return f;
}
}  // namespace

QString ServerSetupScreen::buildUrl(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return {};
    if (hasScheme(name))
        return name;
    return QStringLiteral("https://") + name + QLatin1Char('.') + domain();
}

ServerSetupScreen::ServerSetupScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ServerSetupScreen"));

    m_backdrop = new HeroBackdrop;
    m_card = new FrostedCard;
    m_card->setMaximumCardWidth(520);
    m_card->setPadding(32);
    m_card->setRadius(24);

    auto* column = new QVBoxLayout(m_card);
    column->setSpacing(0);

    auto* icon = new AppIcon(96);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    m_title = label(QStringLiteral("Kasse verbinden"), QStringLiteral("setupTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(8);

    m_subtitle = label(QStringLiteral("Geben Sie den Namen aus Ihrer Administrations-Adresse ein."), QStringLiteral("setupSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_subtitle);
    column->addSpacing(28);

    m_fieldLabel = label(QStringLiteral("Name Ihrer Vaskorine-Adresse"), QStringLiteral("tenantLabel"));
    column->addWidget(m_fieldLabel);
    column->addSpacing(6);

    m_nameField = new MaterialTextField;
    m_nameField->setObjectName(QStringLiteral("tenantField"));
    m_nameField->setHint(QStringLiteral("name-aus-ihrer-adresse"));
    m_nameField->setLeadingIcon(QStringLiteral("storefront"));
    m_nameField->setRadius(12);
    // These are only hints to an on-screen keyboard; the lower case itself is enforced in
    // onTextChanged().
    m_nameField->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(m_nameField);
    column->addSpacing(4);

    m_help = label(QStringLiteral("Das ist der Teil vor „.") + domain() +
                       QStringLiteral("“ in der Adresse Ihrer Administrationsoberfläche."),
                   QStringLiteral("tenantHelp"));
    column->addWidget(m_help);

    // The address the name stands for.
    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("urlPreview"));
    m_preview->setAttribute(Qt::WA_StyledBackground);
    auto* previewRow = new QHBoxLayout(m_preview);
    previewRow->setContentsMargins(12, 10, 12, 10);
    previewRow->setSpacing(8);
    m_previewIcon = new QLabel(icons::glyph("link"));
    m_previewIcon->setObjectName(QStringLiteral("urlPreviewIcon"));
    m_previewIcon->setFont(icons::font(16));
    previewRow->addWidget(m_previewIcon, 0, Qt::AlignTop);
    // Starts empty: refresh() fills it and decides whether the row around it is seen.
    m_previewText = label(QString(), QStringLiteral("urlPreviewText"));
    m_previewText->setFont(monospaceFont(12));
    m_previewText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewRow->addWidget(m_previewText, 1);
    column->addSpacing(12);
    column->addWidget(m_preview);

    m_errorLine = label(QString(), QStringLiteral("setupErrorText"));
    column->addSpacing(8);
    column->addWidget(m_errorLine);

    // The tip.
    m_tip = new QWidget;
    m_tip->setObjectName(QStringLiteral("setupTip"));
    m_tip->setAttribute(Qt::WA_StyledBackground);
    auto* tipRow = new QHBoxLayout(m_tip);
    tipRow->setContentsMargins(14, 12, 14, 12);
    tipRow->setSpacing(10);
    m_tipIcon = new QLabel(icons::glyph("lightbulb_outline"));
    m_tipIcon->setObjectName(QStringLiteral("setupTipIcon"));
    m_tipIcon->setFont(icons::font(20));
    tipRow->addWidget(m_tipIcon, 0, Qt::AlignTop);
    const QString exampleAddress = QStringLiteral("https://") + kExampleTenant + QLatin1Char('.') + domain();
    m_tipText = label(QStringLiteral("Tipp: Öffnen Sie am Computer Ihre Administrationsoberfläche und übernehmen Sie genau "
                                     "den Namen aus der Adresszeile. Beispiel: Bei ") +
                          exampleAddress + QStringLiteral(" geben Sie „") + kExampleTenant + QStringLiteral("“ ein."),
                      QStringLiteral("setupTipText"));
    tipRow->addWidget(m_tipText, 1);
    column->addSpacing(16);
    column->addWidget(m_tip);
    column->addSpacing(24);

    m_connectButton = new MaterialButton(QStringLiteral("Verbinden"));
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setTrailingIconName(QStringLiteral("arrow_forward"));
    m_connectButton->setSpinnerDiameter(20);
    // Takes the full width of the column but keeps the height of its size hint.
    m_connectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A tap leaves the focus in the field; Tab still reaches the button.
    m_connectButton->setFocusPolicy(Qt::TabFocus);
    m_connectButton->setColorRole(ColorRole::Action);
    column->addWidget(m_connectButton);

    // From here the parts are nested from the inside out: card in scroll view, scroll view in
    // backdrop, backdrop in scaffold, scaffold in this screen.
    auto* backdropLayout = new QVBoxLayout(m_backdrop);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    backdropLayout->addWidget(new CenteredScrollView(m_card, 8));

    m_backdrop->setBackdrop(Backdrop::ServerSetup);
    m_card->setColorRole(ColorRole::Card);
    m_card->setBorderRole(ColorRole::SignInCardBorder);
    m_scaffold = new PlatformScaffold(m_backdrop, ColorRole::SignInPage);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    connect(m_nameField, &MaterialTextField::textChanged, this, &ServerSetupScreen::onTextChanged);
    // Enter in the field connects, like the button.
    connect(m_nameField, &MaterialTextField::submitted, this, &ServerSetupScreen::validateAndSave);
    connect(m_connectButton, &QAbstractButton::clicked, this, &ServerSetupScreen::validateAndSave);
    // Focus given to the screen lands in the name field, so typing can start at once.
    setFocusProxy(m_nameField);

    // Needs every widget above to exist. With the empty field it hides the preview and the error
    // line and enables the button.
    refresh();
}

void ServerSetupScreen::onTextChanged(const QString& text)
{
    // Names are lower case: the field shows what the address will hold.
    const QString lower = text.toLower();
    // The nested call finds the text already equal to its lower-case form, so the recursion ends
    // after one level and refresh() runs there, once per edit.
    if (lower != text) {
        QLineEdit* edit = m_nameField->lineEdit();
        edit->setText(lower);
        edit->setCursorPosition(int(lower.size()));
        return;  // setText() comes back here with the lower-case text
    }
    refresh();
}

void ServerSetupScreen::refresh()
{
    const QString address = buildUrl(m_nameField->text());
    const bool showPreview = !address.isEmpty() && !hasScheme(m_nameField->text().trimmed());
    m_preview->setVisible(showPreview);
    m_previewText->setText(address);

    // The form's rule speaks at the field first; a failed check shows there too.
    m_nameField->setErrorText(m_validationError.value_or(m_errorText.value_or(QString())));
    // Only a failed check opens this line; the missing-name message appears at the field alone.
    m_errorLine->setVisible(m_errorText.has_value());
    m_errorLine->setText(m_errorText.value_or(QString()));

    // Both follow the busy flag, so the spinner runs exactly while the button is disabled.
    m_connectButton->setEnabled(!m_busy);
    m_connectButton->setLoading(m_busy);
}

void ServerSetupScreen::validateAndSave()
{
    // The disabled button stops clicks, but Enter in the field still arrives here; without this
    // guard it would start a second connection alongside the first.
    if (m_busy)
        return;
    // The form's rule: a name must be typed (blanks count; the check reports them).
    if (m_nameField->text().isEmpty()) {
        m_validationError = QStringLiteral("Bitte geben Sie einen Mandanten ein");
        refresh();
        return;
    }
    m_validationError.reset();
    // Set before the coroutine starts, so it covers the whole check. connectTo() clears it on
    // failure only.
    m_busy = true;
    m_errorText.reset();
    refresh();
    // The address is built now and passed by value: the coroutine keeps its own copy, and later
    // typing cannot change what is being checked.
    spawn(connectTo(buildUrl(m_nameField->text())), "ServerSetup");
}

QCoro::Task<> ServerSetupScreen::connectTo(QString address)
{
    // The screen can be destroyed during any wait below. The pointer then turns null, and members
    // may be touched only after testing it again.
    const QPointer self(this);
    try {
        const ServerValidationResult result = co_await ServerConfigService::validateServerUrl(address);
        if (!self)
            co_return;
        // A rejected address ends here with nothing stored and no logout; the form is released for
        // another try.
        if (!result.isValid) {
            m_errorText = result.message;
            m_busy = false;
            refresh();
            co_return;
        }
        // Both notifiers are fetched before the waits and do not depend on this screen, so storing
        // and logging out can go on after it is gone.
        auto& container = state::container();
        auto serverConfig = container.notifier(serverConfigProvider);
        auto auth = container.notifier(authStateProvider);
        // Storing the address rebuilds the router, which may already show the
        // login meanwhile; both steps run to their end regardless.
        co_await serverConfig->setServerUrl(result.url);
        // No sign-in kept from an earlier back end survives.
        co_await auth->logout();
        // If the router has already replaced the screen, neither toast nor navigation is needed
        // from here.
        if (!self)
            co_return;
        SnackBar bar;
        bar.text = result.message;
        bar.background = material::green();
        bar.duration = std::chrono::milliseconds(1500);
        showAppToastFromSnackBar(this, bar);
        // Leaves the message 800 ms to be read before the page changes, shorter than the toast's
        // own 1500 ms.
        co_await platform::clock().delay(std::chrono::milliseconds(800));
        if (!self)
            co_return;
        // Still busy: the page is left now.
        if (auto* router = AppRouter::of(this))
            router->go(routes::login());
    } catch (const std::exception& e) {
        // Logged before the pointer test, as it uses no member: a failure is recorded even when
        // the screen no longer exists.
        lcSetup(QStringLiteral("❌ Fehler beim Validieren: ") + errorText(e));
        if (!self)
            co_return;
        // Reached by exceptions from any step above, including storing and logout, so an address
        // may already be stored when this message shows. The log gets the error's text, the user
        // the wording from userMessage().
        m_errorText = QStringLiteral("Fehler beim Validieren: ") + userMessage(std::current_exception());
        m_busy = false;
        refresh();
    }
}

}  // namespace vpos
