/*
 * Takes a SumUp payment through a bridge object and turns what goes wrong there into results or
 * log lines. availability() goes through bridge presence, settings and set-up in that order;
 * processPayment() checks the amount, then presence and set-up, and then runs the checkout.
 * initialize() also serves login() and remembers a successful set-up in m_initialized, while
 * loadSettings() fills the settings cache. The service can be deleted while a call is suspended,
 * so the methods that write members after an await test a QPointer first.
 */
#include "core/services/payment/sumup_service.h"

#include "core/error/exceptions.h"
#include "core/services/payment/provider_settings.h"
#include "core/utils/log.h"

#include <QPointer>

#include <cmath>

namespace vpos {

namespace {

constexpr LogCategory lcSumUp("SumUpService");

[[noreturn]] void notPresent()
{
    throw MissingPluginError(QStringLiteral("SumUp-Zahlungssoftware ist auf ") + operatingSystemName()
                             + QStringLiteral(" nicht vorhanden"));
}

// The casts test the dynamic type, so a caught std::exception reference still yields the specific
// name for the log. Any other type is logged as "Exception".
QString errorKind(const std::exception& e)
{
    if (dynamic_cast<const MissingPluginError*>(&e))
        return QStringLiteral("MissingPluginError");
    if (dynamic_cast<const PlatformBridgeError*>(&e))
        return QStringLiteral("PlatformBridgeError");
    return QStringLiteral("Exception");
}

}  // namespace

// notPresent() runs inside the coroutine, so its error comes out at the caller's co_await. The
// co_return below it is not reached, but it is what makes this function a coroutine; without it
// the throw would happen at the call itself. The other methods of this bridge follow the same
// pattern.
QCoro::Task<> DesktopSumUpBridge::setUp()
{
    notPresent();
    co_return;
}
QCoro::Task<SumUpBridge::LoginAnswer> DesktopSumUpBridge::login()
{
    notPresent();
    co_return LoginAnswer{};
}
QCoro::Task<> DesktopSumUpBridge::logout()
{
    notPresent();
    co_return;
}
QCoro::Task<std::optional<bool>> DesktopSumUpBridge::isLoggedIn()
{
    notPresent();
    co_return std::nullopt;
}
QCoro::Task<SumUpBridge::CheckoutAnswer> DesktopSumUpBridge::checkout(QString, QString, double)
{
    notPresent();
    co_return CheckoutAnswer{};
}

SumUpSettings SumUpSettings::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "SumUpSettings");
    SumUpSettings s;
    s.id = r.string("id", QString());
    s.isActive = r.boolean("isActive", false);
    // These keys are looked at for their type alone. A wrong type makes the whole load count as
    // failed, even though the value would not have been used.
    for (const char* key : {"affiliateKey", "merchantCode", "createdAt", "updatedAt", "accessToken", "accessTokenExpiresAt"})
        r.checkOptional(key, json::Kind::String);
    r.checkOptional("isOAuthConnected", json::Kind::Bool);
    return s;
}

SumUpService::SumUpService(std::shared_ptr<ApiClient> client, std::shared_ptr<SumUpBridge> bridge, QObject* parent)
    : QObject(parent), m_client(std::move(client)), m_bridge(std::move(bridge))
{
}

QString SumUpService::settingsMissingMessage()
{
    return QStringLiteral("SumUp ist nicht verfügbar. Bitte überprüfen Sie die Einstellungen.");
}

// processPayment() appends a further sentence to this text, so it has to stay a complete sentence
// with its full stop.
QString SumUpService::notOnThisDeviceMessage()
{
    return QStringLiteral("SumUp ist auf diesem Gerät nicht verfügbar (nur iOS und Android). "
                          "Bitte eine andere Zahlungsart wählen.");
}

QCoro::Task<std::optional<SumUpSettings>> SumUpService::loadSettings()
{
    const QPointer self(this);
    const auto load = co_await loadProviderSettings<SumUpSettings>(m_client, QStringLiteral("/api/sumup/settings"),
                                                                   &SumUpSettings::fromJson);
    // Another status, such as 404, leaves failed false and so is not logged; the caller just gets
    // no settings.
    if (load.failed)
        logLine(QStringLiteral("Error loading SumUp settings: ") + load.message);
    // The write to the cache needs the living service, but the loaded settings are returned to the
    // caller either way.
    if (load.settings && self)
        m_settings = load.settings;
    co_return load.settings;
}

// A failed set-up leaves m_initialized false, so the next call tries again. The opening lines are
// logged on the first attempt alone, while a set-up error is logged each time it happens.
QCoro::Task<bool> SumUpService::initialize()
{
    if (m_initialized)
        co_return true;
    const bool firstAttempt = !m_initializeLogged;
    m_initializeLogged = true;
    if (firstAttempt)
        lcSumUp(QStringLiteral("Attempting to initialize SumUp SDK..."));
    if (!m_bridge->isPresent()) {
        if (firstAttempt) {
            lcSumUp(QStringLiteral("⚠️ SumUp is only supported on iOS and Android"));
            lcSumUp(QStringLiteral("SumUp is not available on ") + operatingSystemName()
                    + QStringLiteral(": no payment is taken or simulated here"));
        }
        co_return false;
    }
    const QPointer self(this);
    try {
        // The local shared_ptr keeps the bridge alive until setUp() has finished, even if the
        // service and its own pointer go away meanwhile.
        const std::shared_ptr<SumUpBridge> bridge = m_bridge;
        co_await bridge->setUp();
        if (!self)
            co_return false;
        m_initialized = true;
        co_return true;
    } catch (const std::exception& e) {
        lcSumUp(QStringLiteral("❌ SumUp initialization error: ") + errorText(e));
    }
    co_return false;
}

// The first obstacle decides the text. With no cached settings and a 404 from the back end,
// loadSettings() gives none and the cashier gets settingsMissingMessage(); set-up is not tried.
// Cached settings are used as they are, so a change in the back end shows up here after another
// loadSettings().
QCoro::Task<SumUpAvailability> SumUpService::availability()
{
    if (!m_bridge->isPresent()) {
        co_await initialize();  // says why in the log, once
        co_return SumUpAvailability{false, notOnThisDeviceMessage()};
    }
    const QPointer self(this);
    std::optional<SumUpSettings> settings = m_settings;
    if (!settings)
        settings = co_await loadSettings();
    // self comes first because the next step reads m_initialized, which is gone if the service was
    // deleted during the load.
    if (!self || !settings || !settings->isActive)
        co_return SumUpAvailability{false, settingsMissingMessage()};
    if (!m_initialized && !(co_await initialize()))
        co_return SumUpAvailability{false, QStringLiteral("SumUp konnte nicht gestartet werden.")};
    co_return SumUpAvailability{true, QString()};
}

QCoro::Task<bool> SumUpService::isAvailable()
{
    // The local variable hides the method of the same name, hence the call through this.
    const SumUpAvailability availability = co_await this->availability();
    co_return availability.available;
}

// The settings are not consulted here; that is the part of availability(). Refusals and errors
// come back as success = false with a German message.
QCoro::Task<SumUpPaymentResult> SumUpService::processPayment(QString orderId, QString title, double amount)
{
    // NaN compares false with everything, so "amount <= 0" would let it through, and positive
    // infinity is above 0 as well. isfinite() stops both.
    if (!std::isfinite(amount) || amount <= 0)
        co_return SumUpPaymentResult{false, std::nullopt, QStringLiteral("Ungültiger Betrag: Der Betrag muss größer als 0 sein")};
    if (!m_bridge->isPresent()) {
        co_await initialize();
        co_return SumUpPaymentResult{false, std::nullopt,
                                     notOnThisDeviceMessage() + QStringLiteral(" Es wurde nichts abgebucht.")};
    }
    if (!m_initialized && !(co_await initialize()))
        co_return SumUpPaymentResult{false, std::nullopt, QStringLiteral("SumUp ist nicht initialisiert")};
    lcSumUp(QStringLiteral("Amount: €%1, Order: %2").arg(QString::number(amount, 'f', 2), orderId));
    try {
        const std::shared_ptr<SumUpBridge> bridge = m_bridge;
        const SumUpBridge::CheckoutAnswer answer = co_await bridge->checkout(orderId, title, amount);
        // A declined checkout is an ordinary answer with success = false, not an exception, and
        // its message is passed on unchanged.
        co_return SumUpPaymentResult{answer.success, answer.transactionCode, answer.message};
    } catch (const PlatformBridgeError& e) {
        // This handler must stay above the one for std::exception, since handlers are tried in
        // order and the general one would hide the native message.
        co_return SumUpPaymentResult{false, std::nullopt,
                                     e.nativeMessage().value_or(QStringLiteral("SumUp Zahlung fehlgeschlagen"))};
    } catch (const std::exception& e) {
        co_return SumUpPaymentResult{false, std::nullopt, QStringLiteral("SumUp Fehler: ") + errorText(e)};
    }
}

QCoro::Task<bool> SumUpService::login()
{
    // Where the bridge is not present initialize() gives false, so the dialog is not opened.
    if (!m_initialized && !(co_await initialize()))
        co_return false;
    lcSumUp(QStringLiteral("OAuth login disabled. Using SumUp login dialog only."));
    lcSumUp(QStringLiteral("🔐 Opening SumUp login dialog..."));
    try {
        const std::shared_ptr<SumUpBridge> bridge = m_bridge;
        const SumUpBridge::LoginAnswer answer = co_await bridge->login();
        lcSumUp(QStringLiteral("Login result: ") + (answer.success ? QStringLiteral("SUCCESS ✅") : QStringLiteral("FAILED ❌")));
        if (answer.message)
            lcSumUp(QStringLiteral("Login message: ") + *answer.message);
        co_return answer.success;
    } catch (const std::exception& e) {
        lcSumUp(QStringLiteral("❌ SumUp login error: ") + errorText(e));
        lcSumUp(QStringLiteral("Error type: ") + errorKind(e));
    }
    co_return false;
}

// Does not set the software up first. With the desktop bridge the call throws, and the error ends
// in the log, so the caller sees a normal return.
QCoro::Task<> SumUpService::logout()
{
    try {
        const std::shared_ptr<SumUpBridge> bridge = m_bridge;
        co_await bridge->logout();
    } catch (const std::exception& e) {
        logLine(QStringLiteral("SumUp logout error: ") + errorText(e));
    }
}

QCoro::Task<bool> SumUpService::isLoggedIn()
{
    try {
        const std::shared_ptr<SumUpBridge> bridge = m_bridge;
        const std::optional<bool> answer = co_await bridge->isLoggedIn();
        // No answer counts as not logged in, as does an error below. A caller cannot tell these
        // cases from a real "no".
        co_return answer.value_or(false);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Error checking SumUp login status: ") + errorText(e));
    }
    co_return false;
}

}  // namespace vpos
