/*
 * Lays out the sign-in page once and afterwards only refills it. The constructor creates the
 * widgets and watches the sign-in state and the server configuration; a change in either is stored
 * in a member, and build() then derives texts, visibility, button and hero picture from the
 * members. Company settings are a third source, watched only while a server is configured. Signing
 * in runs the other way: handleLogin() hands the fields to the notifier and takes no result,
 * because progress and failure come back through the watched state.
 */
#include "features/auth/presentation/login_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/network/backend_image.h"
#include "core/platform/platform.h"
#include "shared/widgets/platform_widget.h"
#include "core/providers/company_settings_provider.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/app_icon.h"
#include "shared/widgets/centered_scroll_view.h"
#include "shared/widgets/frosted_card.h"
#include "shared/widgets/hero_backdrop.h"
#include "shared/widgets/material_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace vpos {

namespace {
// Shown below the company name, and also in its place while no company name is known.
const QString kProductName = QStringLiteral("Vaskorine POS");

// The label has no parent until a layout takes it. Word wrap lets a long name or error text grow
// downwards instead of being cut at the card's width.
QLabel* label(const QString& name, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(alignment);
    return l;
}

constexpr LogCategory note("LoginScreen");

// The user name of the last sign-in attempt. Every change of the sign-in
// state builds the login page anew; a page built while an attempt runs or
// after it failed shows the name again, so only the password is retyped.
struct LastAttempt {
    // Kept in the platform's caches rather than in the page, so the name is still there when a new
    // page replaces the one that started the attempt.
    QString username;
};
// Hands out a reference into the cache: handleLogin() writes through it, the constructor reads it.
QString& lastAttemptedUsername() { return platform::caches().get<LastAttempt>().username; }
}  // namespace

// Both ends of a range count: 11 is still morning, 12 is already day, 21 is still evening. The
// remaining hours, 22 to 23 and 0 to 4, get the neutral welcome.
QString LoginScreen::greeting(int hour)
{
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("Guten Morgen");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("Guten Tag");
    if (hour >= 17 && hour <= 21)
        return QStringLiteral("Guten Abend");
    return QStringLiteral("Willkommen zurück");
}

std::optional<QString> LoginScreen::serverHost(const std::optional<QString>& url)
{
    if (!url || url->isEmpty())
        return std::nullopt;
    // Strict mode rejects a malformed address instead of repairing it, which sends it to the text
    // fallback below. A full https address with host kasse, port 8080 and a path yields just
    // kasse.
    const QUrl parsed(*url, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty())
        return parsed.host();
    // An entry without a scheme ends up here: kasse:8080 is read as scheme kasse with an empty
    // host, so it is shown as typed, port included.
    QString host = *url;
    if (const auto at = host.indexOf(QLatin1String("https://")); at >= 0)
        host.remove(at, 8);
    if (const auto at = host.indexOf(QLatin1String("http://")); at >= 0)
        host.remove(at, 7);
    return host;
}

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginScreen"));

    m_backdrop = new HeroBackdrop;
    m_card = new FrostedCard;
    m_card->setMaximumCardWidth(430);
    m_card->setPadding(32);
    m_card->setRadius(28);

    auto* column = new QVBoxLayout(m_card);
    column->setSpacing(0);

    column->addWidget(new AppIcon(76), 0, Qt::AlignHCenter);
    column->addSpacing(18);

    m_greeting = label(QStringLiteral("loginGreeting"));
    column->addWidget(m_greeting);
    column->addSpacing(4);
    m_companyName = label(QStringLiteral("loginCompanyName"));
    column->addWidget(m_companyName);
    column->addSpacing(2);
    m_product = label(QStringLiteral("loginProductName"));
    m_product->setText(kProductName);
    column->addWidget(m_product);

    // The server this till talks to.
    m_hostPill = new QWidget;
    m_hostPill->setObjectName(QStringLiteral("hostPill"));
    // Makes the plain QWidget paint the background its style sheet gives it; the error box needs
    // the same.
    m_hostPill->setAttribute(Qt::WA_StyledBackground);
    auto* pillRow = new QHBoxLayout(m_hostPill);
    m_hostPill->setFixedHeight(28);
    pillRow->setContentsMargins(12, 0, 14, 0);
    pillRow->setSpacing(8);
    m_hostDot = new QLabel;
    m_hostDot->setObjectName(QStringLiteral("hostDot"));
    m_hostDot->setFixedSize(8, 8);
    pillRow->addWidget(m_hostDot, 0, Qt::AlignVCenter);
    m_hostText = new QLabel;
    m_hostText->setObjectName(QStringLiteral("hostText"));
    pillRow->addWidget(m_hostText, 0, Qt::AlignVCenter);
    column->addSpacing(12);
    column->addWidget(m_hostPill, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    m_errorBox = new QWidget;
    m_errorBox->setObjectName(QStringLiteral("loginErrorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(14, 12, 14, 12);
    errorRow->setSpacing(10);
    m_errorIcon = new QLabel(icons::glyph("error_outline"));
    m_errorIcon->setObjectName(QStringLiteral("loginErrorIcon"));
    m_errorIcon->setFont(icons::font(20));
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = label(QStringLiteral("loginErrorText"), Qt::AlignLeft | Qt::AlignVCenter);
    errorRow->addWidget(m_errorText, 1);
    column->addWidget(m_errorBox);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(16);
    fields->setContentsMargins(0, 16, 0, 0);
    m_username = new PlatformTextField(QStringLiteral("Benutzername"), QStringLiteral("Benutzername"),
                                       QStringLiteral("person_outline"));
    m_username->setObjectName(QStringLiteral("usernameField"));
    m_username->setRadius(12);
    // Keeps on-screen keyboards from capitalising or completing a user name, which has to arrive
    // exactly as typed.
    m_username->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    fields->addWidget(m_username);
    m_password = new PlatformTextField(QStringLiteral("Passwort"), QStringLiteral("Passwort"), QStringLiteral("lock_outline"),
                                       true);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setRadius(12);
    m_password->setTrailingIcon(QStringLiteral("visibility"));
    fields->addWidget(m_password);
    column->addLayout(fields);
    column->addSpacing(24);

    // This handler holds only until the first build(), which sets or removes it according to the
    // sign-in state.
    m_signIn = new PlatformButton(QStringLiteral("Anmelden"), [this] { handleLogin(); });
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setTrailingIconName(QStringLiteral("arrow_forward"));
    m_signIn->setSpinnerDiameter(20);
    m_signIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reachable with Tab, but a click leaves the focus in the text field.
    m_signIn->setFocusPolicy(Qt::TabFocus);
    m_signIn->setColorRole(ColorRole::Action);
    column->addWidget(m_signIn);
    column->addSpacing(12);

    m_changeCompany = new MaterialButton(QStringLiteral("Betrieb wechseln"));
    m_changeCompany->setObjectName(QStringLiteral("changeCompanyButton"));
    m_changeCompany->setVariant(MaterialButton::Variant::Text);
    m_changeCompany->setIconName(QStringLiteral("swap_horiz"));
    m_changeCompany->setFontPixelSize(15);
    m_changeCompany->setColorRole(ColorRole::Accent);
    column->addWidget(m_changeCompany, 0, Qt::AlignHCenter);

    auto* backdropLayout = new QVBoxLayout(m_backdrop);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    backdropLayout->addWidget(new CenteredScrollView(m_card, 0));

    m_backdrop->setBackdrop(Backdrop::Login);
    m_scaffold = new PlatformScaffold(m_backdrop, ColorRole::SignInPage);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    connect(m_password, &MaterialTextField::trailingClicked, this, [this] {
        // Only the flag changes here; build() applies it to both the field and its eye icon, so
        // the two cannot disagree.
        m_obscurePassword = !m_obscurePassword;
        build();
    });
    // Enter in the name goes on to the password; Enter there signs in like the button.
    connect(m_username, &MaterialTextField::submitted, this, [this] { m_password->lineEdit()->setFocus(); });
    connect(m_password, &MaterialTextField::submitted, this, [this] {
        if (m_signIn->isEnabled())
            handleLogin();
    });
    connect(m_changeCompany, &QAbstractButton::clicked, this, [this] { changeCompany(); });
    // Focus given to the page goes to the name field, unless the name is filled in again below.
    setFocusProxy(m_username);

    auto& container = state::container();
    // The watches are set up after the widgets exist, because their callbacks run build(), which
    // writes to those widgets.
    container.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        m_auth = auth;
        build();
    });
    container.watch(serverConfigProvider, this, [this](const ServerConfigState& server) {
        m_server = server;
        // Runs before build(), so that a company dropped together with its server is not drawn
        // once more.
        followCompanySettings(server.isConfigured);
        build();
    });

    // The order of the tests matters: value() is read only when there is a value and nothing is
    // loading.
    const bool afterAttempt = !m_auth.hasValue() || m_auth.isLoading() || m_auth.value().error.has_value();
    if (afterAttempt && !lastAttemptedUsername().isEmpty()) {
        m_username->setText(lastAttemptedUsername());
        setFocusProxy(m_password);
    }
}

// Called on every server change, so it has to cope with repeats: it opens the subscription once,
// keeps it while a server stays configured, and closes it when there is none. It does not redraw
// in the closing case; the caller's build() does that.
void LoginScreen::followCompanySettings(bool configured)
{
    if (!configured) {
        // Without a server there is nobody to ask.
        m_companySubscription.close();
        m_company.reset();
        return;
    }
    // A second watch would deliver each settings change twice.
    if (m_companySubscription.isActive())
        return;
    m_companySubscription = state::container().watch(
        companySettingsProvider, this, [this](const state::AsyncValue<std::optional<CompanySettings>>& settings) {
            // Only settled data counts; a load or a failure shows the defaults.
            m_company = settings.hasValue() && !settings.hasError() ? settings.value() : std::nullopt;
            build();
        });
}

// Safe to repeat at any time: it reads only the members and the clock and sets each widget
// outright, so no earlier state has to be undone. The greeting therefore follows the hour only
// when something else triggers a build.
void LoginScreen::build()
{
    if (!m_greeting)
        return;
    // No value yet counts as loading too, which keeps value() in the next line from being read
    // without one. An old error also disappears as soon as a new attempt runs.
    const bool loading = m_auth.isLoading() || !m_auth.hasValue();
    const std::optional<QString> displayError = loading ? std::nullopt : m_auth.value().error;
    note(QStringLiteral("build() - authError: ") + displayError.value_or(QStringLiteral("null")) +
         QStringLiteral(", displayError: ") + displayError.value_or(QStringLiteral("null")));

    m_greeting->setText(greeting(platform::clock().now().time().hour()));
    // Trimming turns a name made of blanks into an empty one, so it falls back to the product name
    // like a missing one.
    const QString name = m_company && m_company->companyName ? m_company->companyName->trimmed() : QString();
    m_companyName->setText(name.isEmpty() ? kProductName : name);

    const std::optional<QString> host = serverHost(m_server.serverUrl);
    m_hostPill->setVisible(host.has_value());
    m_hostText->setText(host.value_or(QString()));

    m_errorBox->setVisible(displayError.has_value());
    m_errorText->setText(displayError.value_or(QString()));

    m_password->setObscured(m_obscurePassword);
    m_password->setTrailingIcon(m_obscurePassword ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));

    if (loading) {
        // With no handler a press does nothing while a request runs; the handler returns with the
        // next settled state.
        m_signIn->setOnPressed(nullptr);
        m_signIn->setLoading(true);
    } else {
        m_signIn->setOnPressed([this] { handleLogin(); });
        m_signIn->setLoading(false);
    }

    // showHero() tests only for a missing address, so an empty one is turned into none here.
    const bool hasHero = m_company && m_company->heroImageUrl && !m_company->heroImageUrl->isEmpty();
    showHero(hasHero ? m_company->heroImageUrl : std::nullopt);
}

// Switches between the plain and the hero look. It runs with every build(), even when just the
// password's visibility was toggled, so an unchanged address must not cost another load.
void LoginScreen::showHero(const std::optional<QString>& url)
{
    if (!url) {
        m_heroUrl.reset();
        m_backdrop->setHeroEnabled(false);
        if (m_backdrop->hasHeroImage())
            m_backdrop->setHeroImage(QImage());
        m_card->setColorRole(ColorRole::SignInCard);
        m_card->setBlur(nullptr, 0);
        return;
    }
    m_backdrop->setHeroEnabled(true);
    m_card->setColorRole(ColorRole::SignInCardHero);
    m_card->setBlur(m_backdrop, 18);
    // Card and backdrop are set by now; the picture is already shown or on its way. A failed one
    // also stops here, so it is not requested again until the address changes.
    if (m_heroUrl == url)
        return;
    m_heroUrl = url;
    if (auto cached = cachedBackendImage(*url)) {
        m_backdrop->setHeroImage(*cached);
        return;
    }
    // The previous picture must not stand in for the new one while that loads.
    if (m_backdrop->hasHeroImage())
        m_backdrop->setHeroImage(QImage());
    loadHero(*url);
}

// Takes the address by value, because the coroutine continues after the caller's reference may be
// gone.
ScreenTask LoginScreen::loadHero(QString url)
{
    try {
        const QImage image = co_await loadBackendImage(url);
        // If A was requested and then B, a late A finds B in m_heroUrl and is dropped. After a
        // change to no picture the member is empty, which differs as well.
        if (m_heroUrl != url)
            co_return;  // another picture was asked for meanwhile
        m_backdrop->setHeroImage(image);
    } catch (const std::exception& e) {
        // The image's place stays empty; shade and card remain.
        note(QStringLiteral("Hero image failed to load: ") + errorText(e));
    }
}

void LoginScreen::handleLogin()
{
    // Repeats the loading test of build(), since the Enter key reaches this method without going
    // through the button's handler.
    if (m_auth.isLoading() || !m_auth.hasValue())
        return;  // a sign-in runs already
    // Stored before the login starts, because the state change it causes can already build a new
    // page that reads the name.
    lastAttemptedUsername() = m_username->text().trimmed();
    auto auth = state::container().notifier(authStateProvider);
    // Everything that follows arrives through the sign-in state.
    spawn(auth->login(m_username->text().trimmed(), m_password->text()), "LoginScreen");
}

// Waits until the address is cleared before moving on, so server set-up opens without the old
// server configured.
ScreenTask LoginScreen::changeCompany()
{
    co_await state::container().notifier(serverConfigProvider)->clearServerUrl();
    if (auto* router = AppRouter::of(this))
        router->go(routes::serverSetup());
}

}  // namespace vpos
