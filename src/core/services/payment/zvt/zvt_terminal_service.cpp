#include "core/services/payment/zvt/zvt_terminal_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/utils/log.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace vpos {

using namespace zvt;

namespace {

const char* const kLog = "ZvtTerminal";

QString hexByte(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); }

// Clears the instance's "sale running" mark when a sale ends, however it ends.
class SaleMark {
public:
    explicit SaleMark(bool& mark, QObject* owner) : m_mark(mark), m_owner(owner) { m_mark = true; }
    ~SaleMark()
    {
        if (m_owner)
            m_mark = false;
    }
    SaleMark(const SaleMark&) = delete;
    SaleMark& operator=(const SaleMark&) = delete;

private:
    bool& m_mark;
    QPointer<QObject> m_owner;
};

}  // namespace

QString zvtDefaultPassword()
{
    try {
        if (auto configured = platform::preferences().getString(QString::fromLatin1(kZvtDefaultPasswordKey)))
            return *configured;
    } catch (const platform::PreferencesError&) {
        // an unreadable store leaves the built-in default
    }
    return QString::fromLatin1(kZvtDefaultPassword);
}

bool ZvtSettings::hasEndpoint() const { return !host.isEmpty() && port > 0 && port <= 65535; }

ZvtSettings ZvtSettings::fromJson(const json::Value& value, const QString& defaultPassword)
{
    const json::RecordReader r(value, "ZvtSettings");
    ZvtSettings settings;
    settings.isActive = r.boolean("isActive", false);
    r.checkOptional("vendor", json::Kind::String);
    settings.host = r.string("host", QString());
    if (const auto port = r.optionalNumber("port")) {
        const double whole = std::trunc(*port);
        if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
            r.fail("port", QStringLiteral("Zahl außerhalb des Bereichs"));
        settings.port = int(whole);
    }
    settings.password = r.optionalString("password").value_or(defaultPassword);
    r.checkOptional("currency", json::Kind::String);
    r.checkOptional("mode", json::Kind::String);
    return settings;
}

ZvtTerminalService::ZvtTerminalService(std::shared_ptr<ApiClient> client, QString id, QString displayName,
                                       QString settingsPath, QObject* parent)
    : PaymentTerminalProvider(parent), m_client(std::move(client)), m_id(std::move(id)),
      m_displayName(std::move(displayName)), m_settingsPath(std::move(settingsPath))
{
}

ZvtTerminalService::~ZvtTerminalService()
{
    if (m_socket)
        m_socket->dispose();
}

std::shared_ptr<ZvtTerminalService> ZvtTerminalService::hobex(std::shared_ptr<ApiClient> client)
{
    return std::make_shared<ZvtTerminalService>(std::move(client), QStringLiteral("zvt-hobex"),
                                                QStringLiteral("hobex (ZVT)"),
                                                QStringLiteral("/api/zvt/settings?vendor=hobex"));
}

std::shared_ptr<ZvtTerminalService> ZvtTerminalService::globalPayments(std::shared_ptr<ApiClient> client)
{
    return std::make_shared<ZvtTerminalService>(std::move(client), QStringLiteral("zvt-global"),
                                                QStringLiteral("Global Payments (ZVT)"),
                                                QStringLiteral("/api/zvt/settings?vendor=global-payments"));
}

ZvtSettingsStatus ZvtTerminalService::classify(const std::optional<ZvtSettings>& settings)
{
    if (!settings || !settings->hasEndpoint())
        return ZvtSettingsStatus::notConfigured;
    return settings->isActive ? ZvtSettingsStatus::active : ZvtSettingsStatus::inactive;
}

QCoro::Task<ZvtSettingsSnapshot> ZvtTerminalService::loadSettingsSnapshot(bool force)
{
    if (!force && m_cached)
        co_return ZvtSettingsSnapshot{classify(m_cached), m_cached};
    const QPointer self(this);
    try {
        const std::shared_ptr<ApiClient> client = m_client;
        const ApiResponse answer = co_await client->get(m_settingsPath);
        if (!self)
            co_return ZvtSettingsSnapshot{};
        if (answer.statusCode != 200 || answer.data.isNull())
            co_return ZvtSettingsSnapshot{};
        ZvtSettings settings = ZvtSettings::fromJson(answer.data, zvtDefaultPassword());
        m_cached = settings;
        co_return ZvtSettingsSnapshot{classify(settings), std::move(settings)};
    } catch (const std::exception& e) {
        log(kLog, QStringLiteral("Failed to load settings: ") + errorText(e));
    }
    co_return ZvtSettingsSnapshot{};
}

QCoro::Task<std::optional<ZvtSettings>> ZvtTerminalService::loadSettings()
{
    const ZvtSettingsSnapshot snapshot = co_await loadSettingsSnapshot(false);
    co_return snapshot.settings;
}

QCoro::Task<bool> ZvtTerminalService::isSupported() { co_return true; }

QCoro::Task<bool> ZvtTerminalService::isConfigured()
{
    const auto settings = co_await loadSettings();
    co_return settings && settings->isActive && settings->hasEndpoint();
}

bool ZvtTerminalService::isReady() const { return m_initialized && m_socket && m_socket->isConnected(); }

QCoro::Task<bool> ZvtTerminalService::initialize()
{
    if (isReady())
        co_return true;
    if (m_initialized) {
        // The terminal closed the registered connection: register again.
        log(kLog, QStringLiteral("Connection to the terminal was closed, registering again"));
        m_initialized = false;
    }
    const QPointer self(this);
    const auto settings = co_await loadSettings();
    if (!self || !settings || !settings->isActive || !settings->hasEndpoint())
        co_return false;
    try {
        // Built first: a password that is not digits fails before a connection is made.
        const ZvtFrame registration = buildRegistration(settings->password);
        if (m_socket)
            m_socket->dispose();
        m_socket.reset(new ZvtSocket(settings->host, settings->port, m_timeouts));
        ZvtSocket* socket = m_socket.get();
        co_await socket->connect();
        if (!self)
            co_return false;
        const auto answer = co_await socket->exchange(registration);
        if (!self)
            co_return false;
        if (answer && answer->isAck()) {
            m_initialized = true;
            co_return true;
        }
        log(kLog, QStringLiteral("Registration not acknowledged"));
    } catch (const std::exception& e) {
        log(kLog, QStringLiteral("initialize() failed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<PaymentTerminalResult> ZvtTerminalService::startSale(PaymentRequest request)
{
    const QString name = m_displayName;
    const qint64 cents = request.amountCents();
    if (!std::isfinite(request.amount) || request.amount <= 0 || cents <= 0)
        co_return PaymentTerminalResult::failed(QStringLiteral("Ungültiger Betrag: Der Betrag muss größer als 0 sein"));
    if (cents > kMaxAmountCents)
        co_return PaymentTerminalResult::failed(QStringLiteral("Ungültiger Betrag: Der Betrag ist zu groß für das Terminal"));
    if (m_saleRunning)
        co_return PaymentTerminalResult::failed(name + QStringLiteral(" ist noch mit einer anderen Zahlung beschäftigt"));

    const QPointer self(this);
    const PaymentTerminalResult gone = PaymentTerminalResult::failed(name + QStringLiteral(" Fehler: Verbindung beendet"));
    SaleMark mark(m_saleRunning, this);

    const bool configured = co_await isConfigured();
    if (!self)
        co_return gone;
    if (!configured)
        co_return PaymentTerminalResult::notConfigured(name + QStringLiteral(" ist nicht konfiguriert (Host/Port fehlt)"));

    if (!isReady()) {
        const bool ready = co_await initialize();
        if (!self)
            co_return gone;
        if (!ready)
            co_return PaymentTerminalResult::notConfigured(name + QStringLiteral(" Bridge konnte nicht initialisiert werden"));
    }

    try {
        const ZvtFrame authorisation = buildAuthorisationSale(cents);
        const ZvtTransactionResult result = co_await m_socket->runTransaction(authorisation);
        co_return parseCompletion(result, name);
    } catch (const std::exception& e) {
        co_return PaymentTerminalResult::failed(name + QStringLiteral(" Fehler: ") + QString::fromUtf8(e.what()));
    }
}

PaymentTerminalResult ZvtTerminalService::parseCompletion(const ZvtTransactionResult& result, const QString& displayName)
{
    if (!result.finalFrame)
        return PaymentTerminalResult::failed(QStringLiteral("Keine Antwort vom ") + displayName + QStringLiteral(" erhalten"));
    // A result code other than 00 in a status information means the
    // payment was refused, whatever final answer follows.
    for (const ZvtFrame& message : result.messages) {
        if (!message.isStatusInformation())
            continue;
        const auto code = statusResultCode(message);
        if (code && *code != 0x00)
            return PaymentTerminalResult::failed(QStringLiteral("Zahlung vom Terminal abgelehnt (Ergebniscode %1)").arg(hexByte(*code)));
    }
    const ZvtFrame& answer = *result.finalFrame;
    if (answer.isAbort())
        return PaymentTerminalResult::cancelled(QStringLiteral("Zahlung am Terminal abgebrochen"));
    if (answer.isCompletion())
        return PaymentTerminalResult::success();
    return PaymentTerminalResult::failed(QStringLiteral("Unerwartete Terminal-Antwort: ") + answer.controlText());
}

}  // namespace vpos
