/*
 * Runs a card sale on a terminal reached through a method channel and turns the loosely typed
 * answer into a PaymentTerminalResult. Control passes from startSale() to runSale(), which checks
 * the request, asks isConfigured(), calls initialize() if needed, sends "startSale" and gives the
 * answer to parseResult(). Settings come from the back end through loadSettingsSnapshot() and stay
 * in m_cached, which the later steps share. The Tap to Pay service goes through the same runSale()
 * with an altered request, and its isConfigured() asks for one more setting.
 */
#include "core/services/payment/viva_terminal_service.h"

#include "core/config/build_config.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/services/payment/provider_settings.h"
#include "core/utils/log.h"

#include <QPointer>
#include <QScopeGuard>

#include <cmath>
#include <stdexcept>

namespace vpos {

namespace {

constexpr LogCategory lcViva("VivaTerminal");

// An id that is not set becomes an invalid QVariant, so its key is still sent, with no value.
QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

// A text under `key`; none when absent or null. Anything else is no answer the
// till can read.
std::optional<QString> textOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // toString() would turn the number 12 into "12", so the type is tested before converting.
    if (value.typeId() != QMetaType::QString)
        throw std::invalid_argument(("\"" + key + "\" ist kein Text").toStdString());
    return value.toString();
}

std::optional<double> numberOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        throw std::invalid_argument(("\"" + key + "\" ist keine Zahl").toStdString());
    }
}

ChannelArguments initializeArguments(const VivaSettings& settings)
{
    return {{QStringLiteral("merchantId"), orNull(settings.merchantId)},
            {QStringLiteral("terminalId"), orNull(settings.terminalId)},
            {QStringLiteral("sourceTerminalId"), orNull(settings.sourceTerminalId)},
            {QStringLiteral("currency"), settings.currency},
            {QStringLiteral("mode"), settings.mode},
            {QStringLiteral("tapToPayEnabled"), settings.tapToPayEnabled}};
}

// The amount comes in as the cents runSale() has already checked, not from the request again. The
// currency is the request's, while mode and the ids are those of the settings.
ChannelArguments saleArguments(const PaymentRequest& request, qint64 cents, const QString& transactionId,
                               const VivaSettings& settings)
{
    return {{QStringLiteral("amountCents"), cents},
            {QStringLiteral("currency"), request.currency},
            {QStringLiteral("orderId"), request.orderId},
            {QStringLiteral("clientTransactionId"), transactionId},
            {QStringLiteral("merchantId"), orNull(settings.merchantId)},
            {QStringLiteral("terminalId"), orNull(settings.terminalId)},
            {QStringLiteral("sourceTerminalId"), orNull(settings.sourceTerminalId)},
            {QStringLiteral("preferTapToPay"), request.preferTapToPay},
            {QStringLiteral("mode"), settings.mode},
            {QStringLiteral("title"), request.title}};
}

}  // namespace

QString VivaChannel::channelName() { return QString::fromLatin1(build::kApplicationId) + QStringLiteral("/viva_terminal"); }

// Throws for whatever method is asked for. initialize() turns that into false, and runSale() into
// an unsupported result.
QCoro::Task<QVariant> DesktopVivaChannel::invokeMethod(QString method, ChannelArguments)
{
    throw MissingPluginError(QStringLiteral("No implementation found for method ") + method + QStringLiteral(" on channel ")
                             + channelName());
    co_return QVariant();
}

// Either id is enough, and an empty text counts as not set.
bool VivaSettings::hasTerminal() const
{
    return (terminalId && !terminalId->isEmpty()) || (sourceTerminalId && !sourceTerminalId->isEmpty());
}

// An empty object is read as inactive, EUR, production and without ids, which classify() then
// reports as notConfigured.
VivaSettings VivaSettings::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "VivaSettings");
    VivaSettings s;
    s.isActive = r.boolean("isActive", false);
    s.merchantId = r.optionalString("merchantId");
    s.terminalId = r.optionalString("terminalId");
    s.sourceTerminalId = r.optionalString("sourceTerminalId");
    s.clientTransactionPrefix = r.optionalString("clientTransactionPrefix");
    s.currency = r.string("currency", QStringLiteral("EUR"));
    s.mode = r.string("mode", QStringLiteral("production"));
    s.tapToPayEnabled = r.boolean("tapToPayEnabled", false);
    return s;
}

VivaTerminalService::VivaTerminalService(std::shared_ptr<ApiClient> client, std::shared_ptr<VivaChannel> channel, QObject* parent)
    : PaymentTerminalProvider(parent), m_client(std::move(client)), m_channel(std::move(channel))
{
}

// Missing ids win over the active flag: inactive settings without any id are notConfigured, not
// inactive. A merchant id alone is enough to get past that test, whereas isConfigured() asks for a
// terminal id.
VivaSettingsStatus VivaTerminalService::classify(const std::optional<VivaSettings>& settings)
{
    if (!settings)
        return VivaSettingsStatus::notConfigured;
    const bool hasMerchant = settings->merchantId && !settings->merchantId->isEmpty();
    if (!hasMerchant && !settings->hasTerminal())
        return VivaSettingsStatus::notConfigured;
    return settings->isActive ? VivaSettingsStatus::active : VivaSettingsStatus::inactive;
}

// Without force a filled cache is returned with no request, even if the cached settings are
// inactive, so a change in the back end needs a forced load to be seen. The status is worked out
// from the cache each time.
QCoro::Task<VivaSettingsSnapshot> VivaTerminalService::loadSettingsSnapshot(bool force)
{
    if (!force && m_cached)
        co_return VivaSettingsSnapshot{classify(m_cached), m_cached, std::nullopt};
    const QPointer self(this);
    const auto load = co_await loadProviderSettings<VivaSettings>(m_client, QStringLiteral("/api/viva/settings"),
                                                                  &VivaSettings::fromJson);
    if (load.failed)
        lcViva(QStringLiteral("Failed to load settings: ") + load.message);
    // Covers a failure as well as another status, and load.message says which. m_cached keeps its
    // earlier value, so a later unforced call can still return those settings although this one
    // reports unreachable.
    if (!load.settings)
        co_return VivaSettingsSnapshot{VivaSettingsStatus::unreachable, std::nullopt, load.message};
    // The service may have been deleted during the request; the snapshot is built from the local
    // result and does not need it.
    if (self)
        m_cached = load.settings;
    co_return VivaSettingsSnapshot{classify(load.settings), load.settings, std::nullopt};
}

QCoro::Task<std::optional<VivaSettings>> VivaTerminalService::loadSettings()
{
    const VivaSettingsSnapshot snapshot = co_await loadSettingsSnapshot(false);
    co_return snapshot.settings;
}

QCoro::Task<bool> VivaTerminalService::isSupported() { co_return m_channel->isSupported(); }

QCoro::Task<bool> VivaTerminalService::isConfigured()
{
    const auto settings = co_await loadSettings();
    co_return settings && settings->isActive && settings->hasTerminal();
}

// Needs active settings but does not test for a terminal id; isConfigured() does that. A false
// result leaves m_initialized unset, so the next sale tries again.
QCoro::Task<bool> VivaTerminalService::initialize()
{
    if (m_initialized)
        co_return true;
    if (!m_channel->isSupported())
        co_return false;
    const QPointer self(this);
    const auto settings = co_await loadSettings();
    if (!self || !settings || !settings->isActive)
        co_return false;
    try {
        // The local copy keeps the channel alive while the call is suspended, whatever becomes of
        // the service.
        const std::shared_ptr<VivaChannel> channel = m_channel;
        // (built before the await: GCC 12 cannot take a braced list into one)
        ChannelArguments arguments = initializeArguments(*settings);
        co_await channel->invokeMethod(QStringLiteral("initialize"), std::move(arguments));
        if (self)
            m_initialized = true;
        // Gives false when the service was deleted during the call, although the channel reported
        // no error.
        co_return bool(self);
    } catch (const MissingPluginError&) {
        lcViva(QStringLiteral("Native plugin not available yet"));
    } catch (const std::exception& e) {
        lcViva(QStringLiteral("initialize() failed: ") + errorText(e));
    }
    co_return false;
}

// Not a coroutine itself: it hands on the task of runSale(), which holds the request from then on.
QCoro::Task<PaymentTerminalResult> VivaTerminalService::startSale(PaymentRequest request)
{
    return runSale(std::move(request));
}

// The request is taken by value because it is still read after the awaits, when a caller's object
// behind a reference could be gone. The checks that need no network come first.
QCoro::Task<PaymentTerminalResult> VivaTerminalService::runSale(PaymentRequest request)
{
    const QString brand = QString::fromLatin1(kBrand);
    if (!m_channel->isSupported())
        co_return PaymentTerminalResult::unsupported(brand + QStringLiteral(" ist auf ") + operatingSystemName()
                                                     + QStringLiteral(" nicht verfügbar"));
    const qint64 cents = request.amountCents();
    // The test on cents also refuses a positive amount for which amountCents() gives zero, since
    // the terminal is sent cents and not the amount.
    if (!std::isfinite(request.amount) || request.amount <= 0 || cents <= 0)
        co_return PaymentTerminalResult::failed(QStringLiteral("Ungültiger Betrag: Der Betrag muss größer als 0 sein"));
    // There is no await between this test and setting the flag, so a second sale started on the
    // same thread while the first is suspended is refused here.
    if (m_saleRunning)
        co_return PaymentTerminalResult::failed(brand + QStringLiteral(" ist noch mit einer anderen Zahlung beschäftigt"));

    // self must be declared before the guard. Locals are destroyed in reverse order, so the guard
    // runs first and can still ask self whether the flag exists. The guard clears the flag on
    // every way out below, including the early returns and exceptions.
    const QPointer self(this);
    m_saleRunning = true;
    const auto done = qScopeGuard([&self, this] {
        if (self)
            m_saleRunning = false;
    });
    const PaymentTerminalResult gone = PaymentTerminalResult::failed(brand + QStringLiteral(" Fehler: Zahlung beendet"));

    const bool configured = co_await isConfigured();
    // Each await may outlast the service, so self is tested before the next member is read.
    if (!self)
        co_return gone;
    if (!configured)
        co_return PaymentTerminalResult::notConfigured(brand + QStringLiteral(" ist nicht konfiguriert (Merchant/Terminal fehlt)"));
    if (!m_initialized) {
        const bool ready = co_await initialize();
        if (!self)
            co_return gone;
        if (!ready)
            co_return PaymentTerminalResult::notConfigured(brand + QStringLiteral(" Plugin konnte nicht initialisiert werden"));
    }
    // isConfigured() went through loadSettingsSnapshot(), which left the settings in m_cached, so
    // they are taken from there without another request.
    const std::optional<VivaSettings> settings = m_cached;
    if (!settings)
        co_return gone;

    try {
        const QString transactionId = buildClientTransactionId(request.orderId, settings->clientTransactionPrefix,
                                                               platform::clock().now().toMSecsSinceEpoch());
        const std::shared_ptr<VivaChannel> channel = m_channel;
        ChannelArguments arguments = saleArguments(request, cents, transactionId, *settings);
        const QVariant answer = co_await channel->invokeMethod(QStringLiteral("startSale"), std::move(arguments));
        // parseResult() stays inside the try because textOf() and numberOf() throw on a value of
        // the wrong type.
        co_return parseResult(answer);
    } catch (const MissingPluginError&) {
        co_return PaymentTerminalResult::unsupported(brand + QStringLiteral(" Bridge ist auf diesem Gerät noch nicht installiert"));
    } catch (const PlatformBridgeError& e) {
        // The terminal's own text is preferred, with the general German one as the fallback. The
        // std::exception handler has to remain last, or it would catch these errors first.
        co_return PaymentTerminalResult::failed(e.nativeMessage().value_or(brand + QStringLiteral(" Zahlung fehlgeschlagen")));
    } catch (const std::exception& e) {
        co_return PaymentTerminalResult::failed(brand + QStringLiteral(" Fehler: ") + errorText(e));
    }
}

// Expects a map with a "status" text, compared in lower case, so "Approved" counts as approved. A
// missing or unknown status ends as failed, so an unfamiliar answer is not taken for a payment.
PaymentTerminalResult VivaTerminalService::parseResult(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return PaymentTerminalResult::failed(QStringLiteral("Unerwartete Antwort vom Terminal"));
    const QVariantMap map = answer.toMap();
    const QString status = textOf(map, QStringLiteral("status")).value_or(QString()).toLower();
    if (status == u"success" || status == u"approved" || status == u"ok") {
        // The first key that is present supplies the code: with no transactionCode, a
        // referenceNumber of "77" is used and rrn is not read. An empty text counts as present and
        // ends the search. If all three are absent the sale is still a success, without a code.
        std::optional<QString> code = textOf(map, QStringLiteral("transactionCode"));
        if (!code)
            code = textOf(map, QStringLiteral("referenceNumber"));
        if (!code)
            code = textOf(map, QStringLiteral("rrn"));
        return PaymentTerminalResult::success(code, numberOf(map, QStringLiteral("tipAmount")));
    }
    if (status == u"cancelled" || status == u"canceled" || status == u"aborted")
        return PaymentTerminalResult::cancelled(textOf(map, QStringLiteral("message")));
    return PaymentTerminalResult::failed(textOf(map, QStringLiteral("message")).value_or(QStringLiteral("Zahlung fehlgeschlagen")));
}

// For order "A 12/7", prefix "till" and nowMs 1700000000000 the result is
// "till-A127-1700000000000". The time makes a repeated attempt at the same order, at a later
// millisecond, get a different id.
QString VivaTerminalService::buildClientTransactionId(const QString& orderId, const std::optional<QString>& prefix, qint64 nowMs)
{
    QString cleaned;
    cleaned.reserve(orderId.size());
    for (const QChar c : orderId) {
        const char16_t u = c.unicode();
        // Keeps ASCII letters, digits, "_" and "-". QChar::isLetterOrNumber() would be wider and
        // let umlauts through. An order id with none of these characters leaves two hyphens side
        // by side.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            cleaned.append(c);
    }
    // The default applies when no prefix is set; an empty one is used as it is, and the id then
    // starts with a hyphen.
    return prefix.value_or(QStringLiteral("vaskorine")) + QLatin1Char('-') + cleaned + QLatin1Char('-') + QString::number(nowMs);
}

// The base service's conditions plus tapToPayEnabled, so settings that are good enough for the
// plain terminal can still give false here.
QCoro::Task<bool> VivaTapToPayService::isConfigured()
{
    const auto settings = co_await loadSettings();
    co_return settings && settings->isActive && settings->hasTerminal() && settings->tapToPayEnabled;
}

// Overwrites whatever currency and preference the caller set. This has to happen before the
// hand-over, because saleArguments() copies both from the request.
QCoro::Task<PaymentTerminalResult> VivaTapToPayService::startSale(PaymentRequest request)
{
    request.currency = QStringLiteral("EUR");
    request.preferTapToPay = true;
    return runSale(std::move(request));
}

}  // namespace vpos
