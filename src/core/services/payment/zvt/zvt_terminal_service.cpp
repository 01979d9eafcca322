/*
 * Runs card payments on a ZVT terminal: it loads the terminal's settings, opens and registers a
 * connection, sends a sale and turns the terminal's messages into a payment result. startSale()
 * drives the whole path and reuses a registered connection as long as isReady() finds it open and
 * matching the cached settings and the card slip printer situation is the same. parseCompletion()
 * judges both the direct result and an answer that arrives after the time-out, which
 * onLateAnswer() reports through lateApproval. The methods are coroutines on one object that may
 * be destroyed while they wait, so they check a QPointer before touching members again.
 */
#include "core/services/payment/zvt/zvt_terminal_service.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/platform/zvt_password.h"
#include "core/services/payment/provider_settings.h"
#include "core/services/printer_service.h"
#include "core/services/printing/layout_columns.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace vpos {

using namespace zvt;

namespace {

const char* const kLog = "ZvtTerminal";

// Pads to two hex digits, so 5 becomes "05" and 108 becomes "6c".
QString hexByte(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); }

// Clears the instance's "sale running" mark when a sale ends, however it ends.
class SaleMark {
public:
    // The mark is set on construction, so no second sale can slip in between the check in
    // startSale() and this object.
    explicit SaleMark(bool& mark, QObject* owner) : m_mark(mark), m_owner(owner) { m_mark = true; }
    ~SaleMark()
    {
        // The mark is a reference into the service. When the service was destroyed during a wait,
        // the coroutine frame still runs this destructor, and writing through the reference would
        // hit freed memory.
        if (m_owner)
            m_mark = false;
    }
    // A copy would clear the mark at its own end while the sale was still running.
    SaleMark(const SaleMark&) = delete;
    SaleMark& operator=(const SaleMark&) = delete;

private:
    bool& m_mark;
    QPointer<QObject> m_owner;
};

}  // namespace

// Port 0 and numbers above 65535 count as no endpoint, so a port that fromJson() accepts as an int
// can still leave the terminal unconfigured.
bool ZvtSettings::hasEndpoint() const { return !host.isEmpty() && port > 0 && port <= 65535; }

// An absent password is replaced by defaultPassword. Vendor, currency and mode are looked at but
// not kept in the settings.
ZvtSettings ZvtSettings::fromJson(const json::Value& value, const QString& defaultPassword)
{
    const json::RecordReader r(value, "ZvtSettings");
    ZvtSettings settings;
    settings.isActive = r.boolean("isActive", false);
    r.checkOptional("vendor", json::Kind::String);
    settings.host = r.string("host", QString());
    if (const auto port = r.optionalNumber("port")) {
        // The fraction is cut off first and the range tested on the double, because converting an
        // out-of-range double to int is undefined. For example 20007.9 gives 20007, while
        // 3000000000 ends in r.fail(). 70000 passes here and is refused later by hasEndpoint().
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

// Disposing the socket ends requests still waiting on it with an error instead of leaving them
// suspended.
ZvtTerminalService::~ZvtTerminalService()
{
    if (m_socket)
        m_socket->dispose();
}

// This factory and the next build the same class; they differ in the provider id, the displayed
// name and the vendor in the settings path.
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

// A missing endpoint outweighs the active flag: settings marked active but without a usable host
// and port are still notConfigured.
ZvtSettingsStatus ZvtTerminalService::classify(const std::optional<ZvtSettings>& settings)
{
    if (!settings || !settings->hasEndpoint())
        return ZvtSettingsStatus::notConfigured;
    return settings->isActive ? ZvtSettingsStatus::active : ZvtSettingsStatus::inactive;
}

// Answers from the cache unless force is set. A load that yields no settings leaves the cache as
// it was, so an earlier good answer survives a failed forced reload, and without one the next call
// asks the server again.
QCoro::Task<ZvtSettingsSnapshot> ZvtTerminalService::loadSettingsSnapshot(bool force)
{
    if (!force && m_cached)
        co_return ZvtSettingsSnapshot{classify(m_cached), m_cached};
    const QPointer self(this);
    // The lambda captures nothing from this object, so it can still run if the service goes away
    // during the request.
    const auto load = co_await loadProviderSettings<ZvtSettings>(m_client, m_settingsPath, [](const json::Value& body) {
        return ZvtSettings::fromJson(body, platform::zvtDefaultPassword());
    });
    if (!self)
        co_return ZvtSettingsSnapshot{};
    if (load.failed)
        log(kLog, QStringLiteral("Failed to load settings: ") + load.message);
    if (!load.settings)
        co_return ZvtSettingsSnapshot{};
    // The cache is replaced even when the connection is kept for a running sale. isReady() then
    // sees that cache and registration differ, and the next sale registers again.
    m_cached = load.settings;
    dropIfSettingsChanged(*load.settings);
    co_return ZvtSettingsSnapshot{classify(load.settings), load.settings};
}

QCoro::Task<std::optional<ZvtSettings>> ZvtTerminalService::loadSettings()
{
    const ZvtSettingsSnapshot snapshot = co_await loadSettingsSnapshot(false);
    co_return snapshot.settings;
}

QCoro::Task<bool> ZvtTerminalService::isSupported() { co_return true; }

// Works on the local copy of the settings after the wait and touches no member, so it needs no
// check that the object still exists.
QCoro::Task<bool> ZvtTerminalService::isConfigured()
{
    const auto settings = co_await loadSettings();
    co_return settings && settings->isActive && settings->hasEndpoint();
}

// Ready means registered, still connected, and registered with the host, port and password that
// are cached now. Without cached settings there is nothing to compare and the registration stands.
// Who prints the receipts is not compared here; startSale() checks that itself.
bool ZvtTerminalService::isReady() const
{
    if (!m_initialized || !m_socket || !m_socket->isConnected() || !m_registration)
        return false;
    return !m_cached
           || (m_cached->host == m_registration->host && m_cached->port == m_registration->port
               && m_cached->password == m_registration->password);
}

// Leaves the service as if it had not registered yet, but keeps the cached settings, so a new
// registration needs no new load.
void ZvtTerminalService::closeConnection()
{
    // Disposing comes before the reset because it ends waiting requests with an error while the
    // socket object still exists.
    if (m_socket)
        m_socket->dispose();
    m_socket.reset();
    m_registration.reset();
    m_initialized = false;
}

// Closes the connection as soon as new settings arrive, unless nothing is registered or a sale is
// running or still waiting for its late answer. Closing in those last two cases would cut off the
// terminal's answer to a payment.
void ZvtTerminalService::dropIfSettingsChanged(const ZvtSettings& settings)
{
    if (!m_registration || m_saleRunning || (m_socket && m_socket->hasPendingTransaction()))
        return;  // a running sale keeps its connection; the next one checks again
    if (settings.host == m_registration->host && settings.port == m_registration->port
        && settings.password == m_registration->password)
        return;
    log(kLog, QStringLiteral("Terminal settings changed, closing the registered connection"));
    closeConnection();
}

// An empty result means that the terminal prints the card slips itself. A lookup that throws is
// treated the same way, so printer trouble does not stop a payment.
QCoro::Task<std::optional<PrinterService>> ZvtTerminalService::findCardSlipPrinter()
{
    if (!m_cardSlipPrinter)
        co_return std::nullopt;
    try {
        // The copy lives in the coroutine frame, so the callable outlasts the wait even if the
        // member is replaced or the service destroyed.
        const CardSlipPrinterLookup lookup = m_cardSlipPrinter;
        co_return co_await lookup();
    } catch (const std::exception& e) {
        log(kLog, QStringLiteral("Receipt printer for card slips unknown: ") + errorText(e));
    }
    co_return std::nullopt;
}

// The printer is looked up before registering because the registration tells the terminal who
// prints the receipts.
QCoro::Task<bool> ZvtTerminalService::initialize()
{
    if (isReady())
        co_return true;
    const QPointer self(this);
    const auto printer = co_await findCardSlipPrinter();
    if (!self)
        co_return false;
    co_return co_await connectAndRegister(printer ? ZvtReceiptPrinting::byTill : ZvtReceiptPrinting::byTerminal);
}

// Replaces whatever connection exists by a new, registered one. It returns true after the terminal
// has both acknowledged and completed the registration; failures are logged and give false. A
// socket left by a failed attempt stays until the next closeConnection(), and isReady() is false
// meanwhile because no registration was recorded.
QCoro::Task<bool> ZvtTerminalService::connectAndRegister(ZvtReceiptPrinting receipts)
{
    if (m_initialized) {
        // The terminal closed the registered connection, or what it was
        // registered with changed: register again.
        log(kLog, m_socket && m_socket->isConnected()
                      ? QStringLiteral("Terminal settings changed, registering again")
                      : QStringLiteral("Connection to the terminal was closed, registering again"));
        m_initialized = false;
    }
    const QPointer self(this);
    const auto settings = co_await loadSettings();
    if (!self || !settings || !settings->isActive || !settings->hasEndpoint())
        co_return false;
    try {
        // Built first: a password that is not digits fails before a connection is made.
        const ZvtFrame registration = buildRegistration(settings->password, receipts);
        closeConnection();
        m_socket.reset(new ZvtSocket(settings->host, settings->port, m_timeouts));
        ZvtSocket* socket = m_socket.get();
        // Both signals are connected before the connection opens, so no frame can arrive
        // unobserved. Frames of the registration itself produce no progress text, since
        // m_inTransaction is still false.
        QObject::connect(socket, &ZvtSocket::lateAnswer, this, &ZvtTerminalService::onLateAnswer);
        QObject::connect(socket, &ZvtSocket::frameReceived, this, &ZvtTerminalService::reportProgress);
        Q_EMIT progress(QStringLiteral("Verbindung zum Terminal wird aufgebaut..."));
        co_await socket->connect();
        if (!self)
            co_return false;
        Q_EMIT progress(QStringLiteral("Terminal wird angemeldet..."));
        // The terminal acknowledges the registration and then completes it;
        // nothing else may be sent before that completion is acknowledged.
        const ZvtRequestResult answer = co_await socket->request(registration);
        if (!self)
            co_return false;
        // An acknowledgement alone is not enough: it says that the command was taken, and the
        // completion checked next says that it was carried out.
        if (!answer.answer || !answer.answer->isAck()) {
            log(kLog, QStringLiteral("Registration not acknowledged"));
            co_return false;
        }
        if (!answer.finalFrame || !answer.finalFrame->isCompletion()) {
            log(kLog, answer.finalFrame ? QStringLiteral("Registration aborted by the terminal")
                                        : QStringLiteral("Registration not completed by the terminal"));
            co_return false;
        }
        // Records the values that were actually sent, not the cache. If the settings are reloaded
        // during the registration, isReady() notices the difference afterwards.
        m_registration = Registration{settings->host, settings->port, settings->password, receipts};
        m_initialized = true;
        co_return true;
    } catch (const std::exception& e) {
        log(kLog, QStringLiteral("initialize() failed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

// Checks that the sale may start, makes sure of a registration that matches the printer, sends the
// amount and waits for the result. Failures come back as a PaymentTerminalResult. The order of the
// early checks matters: nothing is awaited between testing m_saleRunning and setting it, so two
// calls cannot both get through.
QCoro::Task<PaymentTerminalResult> ZvtTerminalService::startSale(PaymentRequest request)
{
    // A local copy, because the messages below are also built after waits during which the service
    // may have been destroyed.
    const QString name = m_displayName;
    const qint64 cents = request.amountCents();
    // The amount is tested in cents as well: a positive amount that comes to 0 cents is refused.
    if (!std::isfinite(request.amount) || request.amount <= 0 || cents <= 0)
        co_return PaymentTerminalResult::failed(QStringLiteral("Ungültiger Betrag: Der Betrag muss größer als 0 sein"));
    if (cents > kMaxAmountCents)
        co_return PaymentTerminalResult::failed(QStringLiteral("Ungültiger Betrag: Der Betrag ist zu groß für das Terminal"));
    if (m_saleRunning)
        co_return PaymentTerminalResult::failed(name + QStringLiteral(" ist noch mit einer anderen Zahlung beschäftigt"));
    // While the terminal may still approve the previous payment, a new one is refused. This also
    // keeps m_lastSale describing the sale that onLateAnswer() will have to report.
    if (m_socket && m_socket->hasPendingTransaction())
        co_return PaymentTerminalResult::failed(
            name + QStringLiteral(" hat die vorige Zahlung noch nicht abgeschlossen. Bitte das Terminal prüfen und gleich erneut versuchen."));

    const QPointer self(this);
    const PaymentTerminalResult gone = PaymentTerminalResult::failed(name + QStringLiteral(" Fehler: Verbindung beendet"));
    // Held until the coroutine ends, so each co_return below, as well as an exception, releases
    // the terminal for the next sale.
    SaleMark mark(m_saleRunning, this);

    const bool configured = co_await isConfigured();
    if (!self)
        co_return gone;
    if (!configured)
        co_return PaymentTerminalResult::notConfigured(name + QStringLiteral(" ist nicht konfiguriert (Host/Port fehlt)"));

    const std::optional<PrinterService> printer = co_await findCardSlipPrinter();
    if (!self)
        co_return gone;
    const ZvtReceiptPrinting receipts = printer ? ZvtReceiptPrinting::byTill : ZvtReceiptPrinting::byTerminal;
    // isReady() is tested first because it implies that m_registration is set. A printer that was
    // added or removed since the registration changes who must print, so the terminal is
    // registered again.
    if (!isReady() || m_registration->receipts != receipts) {
        const bool ready = co_await connectAndRegister(receipts);
        if (!self)
            co_return gone;
        if (!ready)
            co_return PaymentTerminalResult::notConfigured(name + QStringLiteral(" Bridge konnte nicht initialisiert werden"));
    }

    // Stored before the command goes out: if the time runs out, onLateAnswer() needs the amount,
    // order, title and printer after this coroutine has finished.
    m_lastSale = SaleRecord{cents, request.orderId, request.title, printer};
    try {
        const ZvtFrame authorisation = buildAuthorisationSale(cents);
        ZvtSocket* socket = m_socket.get();
        Q_EMIT progress(QStringLiteral("Zahlung wird an das Terminal gesendet..."));
        // Opens reportProgress() for the frames of this sale. It must be set before the command is
        // sent so that the terminal's acknowledgement already shows the prompt to present the
        // card.
        m_inTransaction = true;
        const ZvtTransactionResult result = co_await socket->runTransaction(authorisation);
        if (!self)
            co_return gone;
        m_inTransaction = false;
        const PaymentTerminalResult outcome = parseCompletion(result, name, cents);
        // Success without a final answer means that an approval had arrived before the end. The
        // late wait is dropped because the payment is already reported as approved here; otherwise
        // a late completion would reach onLateAnswer() and announce the same payment a second
        // time. Dropping it also lets the next sale start.
        if (!result.finalFrame && outcome.isSuccess()) {
            // Approved, then the connection ended or the completion did not
            // come in time: the payment stands and is booked as approved.
            if (m_socket)
                m_socket->forgetPendingTransaction();
            logKeptApproval(result);
        } else if (!result.finalFrame && m_socket && m_socket->hasPendingTransaction()) {
            // The terminal may still be working on it: ask it to break off.
            // Should it approve all the same, onLateAnswer() reports it.
            try {
                m_socket->post(buildAbort());
                log(kLog, QStringLiteral("No answer to the sale in time; abort sent to the terminal"));
            } catch (const std::exception& e) {
                log(kLog, QStringLiteral("Abort could not be sent: ") + QString::fromUtf8(e.what()));
            }
        }
        // Slips are collected and printed whatever the outcome was, so a refused or aborted
        // payment still gets the slip that the terminal sent for it.
        ZvtReceiptCollector collector;
        for (const ZvtFrame& message : result.messages)
            collector.feed(message);
        const QList<QStringList> slips = collector.receipts();
        printCardSlips(printer, slips);
        co_return outcome.withCardSlips(slips);
    } catch (const std::exception& e) {
        // The exception may arrive after the service is gone, so the member is reset only while it
        // exists. What follows uses locals and static functions.
        if (self)
            m_inTransaction = false;
        log(kLog, QStringLiteral("Sale failed: ") + errorText(e));
        co_return PaymentTerminalResult::failed(name + QStringLiteral(" Fehler: ")
                                                + ErrorHandler::userMessage(std::current_exception()));
    }
}

// Leaves a trace in the log for a payment booked without a completion. The last status information
// wins, and values it lacks appear as "-"; 1250 cents are logged as 12.50.
void ZvtTerminalService::logKeptApproval(const ZvtTransactionResult& result) const
{
    std::optional<ZvtStatusInformation> info;
    for (const ZvtFrame& message : result.messages) {
        if (message.isStatusInformation())
            info = readStatusInformation(message);
    }
    const auto amount = info && info->amountCents ? QString::number(double(*info->amountCents) / 100.0, 'f', 2)
                                                  : QStringLiteral("-");
    log(kLog, QStringLiteral("⚠️ %1; the approval stands: %2 EUR, receipt %3, trace %4, card %5")
                  .arg(result.connectionLost ? QStringLiteral("Connection ended before the terminal's completion")
                                             : QStringLiteral("No completion from the terminal in time"),
                       amount,
                       info ? info->receiptNumber.value_or(QStringLiteral("-")) : QStringLiteral("-"),
                       info ? info->traceNumber.value_or(QStringLiteral("-")) : QStringLiteral("-"),
                       info ? info->cardName.value_or(QStringLiteral("-")) : QStringLiteral("-")));
}

// Runs for each frame the socket passes on, but stays silent outside a sale's transaction. After a
// time-out m_inTransaction is false again, so late messages do not bring back progress texts for a
// sale that the till has already ended.
void ZvtTerminalService::reportProgress(const ZvtFrame& frame)
{
    if (!m_inTransaction)
        return;
    if (frame.isAck())
        Q_EMIT progress(QStringLiteral("Bitte Karte am Terminal vorlegen"));
    else if (frame.is(0x04, 0xFF))
        Q_EMIT progress(QStringLiteral("Zahlung wird am Terminal bearbeitet..."));
    else if (frame.isStatusInformation())
        Q_EMIT progress(QStringLiteral("Zahlung wird abgeschlossen..."));
}

// Does nothing without a printer, since the terminal was then registered to print its own slips.
void ZvtTerminalService::printCardSlips(const std::optional<PrinterService>& printer, const QList<QStringList>& slips) const
{
    if (!printer || slips.isEmpty())
        return;
    // After the sale and without holding it up: a printer that is off must
    // not keep the checkout waiting.
    const PrinterService service = *printer;
    // The lambda captures nothing and receives its data as parameters: parameters are copied into
    // the coroutine frame, whereas captures would vanish with the temporary lambda while the
    // printing is still waiting.
    spawn(
        [](PrinterService service, QList<QStringList> slips) -> QCoro::Task<> {
            const bool printed = co_await service.printCardSlips(std::move(slips));
            if (!printed)
                log(kLog, QStringLiteral("Card slip could not be printed"));
        }(service, slips),
        kLog);
}

// Handles the end of a sale whose result the till has already returned as failed. It cannot change
// that result, so an approval goes out as lateApproval, while a refusal or abort is only logged.
// Slips are printed in both cases.
void ZvtTerminalService::onLateAnswer(const ZvtTransactionResult& result)
{
    const std::optional<SaleRecord> sale = m_lastSale;
    if (!result.finalFrame) {
        log(kLog, QStringLiteral("No late answer from the terminal for the sale that timed out"));
        // A terminal this quiet gets a fresh connection for the next sale.
        if (m_socket && m_socket->isConnected())
            m_initialized = false;
        return;
    }
    ZvtReceiptCollector collector;
    for (const ZvtFrame& message : result.messages)
        collector.feed(message);
    const QList<QStringList> slips = collector.receipts();
    if (sale)
        printCardSlips(sale->printer, slips);

    // No requested amount is passed: it is compared only when the final answer is missing, and
    // that case has returned above.
    const PaymentTerminalResult outcome = parseCompletion(result, m_displayName);
    if (!outcome.isSuccess()) {
        log(kLog, QStringLiteral("The sale that timed out ended on the terminal: ")
                      + outcome.message().value_or(toText(outcome.status())));
        return;
    }
    LateTerminalApproval approval;
    approval.providerId = m_id;
    approval.displayName = m_displayName;
    approval.cardSlips = slips;
    // Starts with the amount requested and is overwritten by the amount that the terminal reports.
    // If 1250 cents were requested and the terminal names none, the approval carries 12.50.
    qint64 cents = sale ? sale->amountCents : 0;
    for (const ZvtFrame& message : result.messages) {
        if (!message.isStatusInformation())
            continue;
        if (const auto info = readStatusInformation(message)) {
            if (info->amountCents)
                cents = *info->amountCents;
            // Each readable status information replaces both numbers, so the last one sent
            // decides.
            approval.receiptNumber = info->receiptNumber;
            approval.traceNumber = info->traceNumber;
        }
    }
    approval.amount = double(cents) / 100.0;
    if (sale) {
        approval.orderId = sale->orderId;
        approval.title = sale->title;
    }
    log(kLog, QStringLiteral("⚠️ Late approval of a sale that had timed out: %1 EUR, receipt %2, trace %3, order %4 - "
                             "book it or reverse it on the terminal")
                  .arg(QString::number(approval.amount, 'f', 2), approval.receiptNumber.value_or(QStringLiteral("-")),
                       approval.traceNumber.value_or(QStringLiteral("-")), approval.orderId));
    Q_EMIT lateApproval(approval);
}

// Judges the status messages first and the final answer second. A refusal code ends the check at
// once; an approval seen on the way matters when the final answer is missing. Then it counts as
// success if the amount fits or cannot be compared: with 1250 requested, an approval of 1250 or
// one without an amount succeeds, while 1000 gives a failure that names the approved 10.00 and
// asks to check the slip.
PaymentTerminalResult ZvtTerminalService::parseCompletion(const ZvtTransactionResult& result, const QString& displayName,
                                                          std::optional<qint64> requestedCents)
{
    // A result code other than 00 in a status information means the
    // payment was refused, whatever final answer follows; one that cannot be
    // read means it was not confirmed.
    bool unreadable = false;
    std::optional<ZvtStatusInformation> approval;
    for (const ZvtFrame& message : result.messages) {
        if (!message.isStatusInformation())
            continue;
        const auto code = statusResultCode(message);
        // An unreadable code does not stop the loop, because a later message may still carry a
        // refusal.
        if (!code) {
            unreadable = true;
            continue;
        }
        // A refusal also overrides an approval that came before it: codes 00 and then 6c return a
        // failure with "6c".
        if (*code != 0x00)
            return PaymentTerminalResult::failed(QStringLiteral("Zahlung vom Terminal abgelehnt (Ergebniscode %1)").arg(hexByte(*code)));
        approval = readStatusInformation(message);
    }
    if (!result.finalFrame) {
        // An approval the terminal sent is kept, whatever became of the
        // connection or the time afterwards: the card is charged.
        const QString checkSlip = QStringLiteral(" Bitte vor einem neuen Versuch den Terminalbeleg prüfen.");
        // One unreadable status is enough to distrust the approval, and the result falls through
        // to the failures below.
        if (approval && !unreadable) {
            if (!requestedCents || !approval->amountCents || *approval->amountCents == *requestedCents)
                return PaymentTerminalResult::success();
            return PaymentTerminalResult::failed(
                QStringLiteral("Das Terminal hat eine Zahlung über %1 genehmigt (Beleg %2), %3")
                    .arg(layout::euroText(double(*approval->amountCents) / 100.0),
                         approval->receiptNumber.value_or(QStringLiteral("-")),
                         result.connectionLost ? QStringLiteral("danach brach die Verbindung ab.")
                                               : QStringLiteral("danach kam keine Antwort mehr."))
                + checkSlip);
        }
        // The connection ended after the terminal had taken the command, so the message warns of a
        // possible approval instead of merely reporting that no answer came.
        if (result.connectionLost)
            return PaymentTerminalResult::failed(
                QStringLiteral("Die Verbindung zum Terminal brach während der Zahlung ab. Die Zahlung wurde möglicherweise "
                               "genehmigt.")
                + checkSlip);
        return PaymentTerminalResult::failed(QStringLiteral("Keine Antwort vom ") + displayName + QStringLiteral(" erhalten"));
    }
    const ZvtFrame& answer = *result.finalFrame;
    if (answer.isAbort())
        return PaymentTerminalResult::cancelled(QStringLiteral("Zahlung am Terminal abgebrochen"));
    if (answer.isCompletion()) {
        if (unreadable)
            return PaymentTerminalResult::failed(
                QStringLiteral("Ergebnis des Terminals nicht lesbar - Zahlung nicht bestätigt. Bitte den Terminalbeleg prüfen."));
        return PaymentTerminalResult::success();
    }
    // What remains is neither completion nor abort, such as a negative acknowledgement of the
    // command; its control bytes go into the message.
    return PaymentTerminalResult::failed(QStringLiteral("Unerwartete Terminal-Antwort: ") + answer.controlText());
}

}  // namespace vpos
