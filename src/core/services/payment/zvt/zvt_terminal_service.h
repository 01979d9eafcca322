#pragma once
// The card-terminal integration for terminals that speak ZVT over TCP. One
// instance per terminal set-up the back end can hold (generic, hobex,
// Global Payments). An instance reads its settings from the back end, opens
// and registers one connection on its first sale, keeps it for the later
// sales, and runs each sale as one authorisation for the amount in cents.
//
// Card slips: while the till knows a receipt printer (setCardSlipPrinter), the
// terminal is registered so that the till prints its receipts, and the lines
// it sends during a sale are printed there after the sale; without one, the
// registration leaves printing to the terminal. Either way the lines come
// with the sale's result.
//
// A sale the till gave up on (no answer in time) is aborted on the terminal;
// should the terminal approve it all the same, lateApproval() reports it and
// the next sale waits until the terminal has answered.
#include "core/json/json.h"
#include "core/network/api_client.h"
#include "core/services/payment/payment_terminal_provider.h"
#include "core/services/payment/zvt/zvt_socket.h"
#include "core/services/printer_service.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vpos {

// Finds the network receipt printer that prints the terminal's card slips,
// or none when the till has none (the terminal then prints them).
using CardSlipPrinterLookup = std::function<QCoro::Task<std::optional<PrinterService>>()>;

// The settings of one terminal as the back end holds them. The password is a
// secret: it is sent in the registration and nowhere else.
struct ZvtSettings {
    bool isActive = false;
    QString host;
    int port = 22000;
    QString password;

    // A host is set and the port is a TCP port (1 to 65535).
    bool hasEndpoint() const;

    // Strict: "isActive" a truth value, "host", "password", "vendor",
    // "currency" and "mode" texts, "port" a number (cut to a whole number)
    // when present. Without "password", `defaultPassword` is used (the
    // installation's, see platform::zvtDefaultPassword).
    static ZvtSettings fromJson(const json::Value& value, const QString& defaultPassword);
};

enum class ZvtSettingsStatus { unreachable, notConfigured, inactive, active };

struct ZvtSettingsSnapshot {
    ZvtSettingsStatus status = ZvtSettingsStatus::unreachable;
    std::optional<ZvtSettings> settings;  // none when unreachable
};

class ZvtTerminalService : public PaymentTerminalProvider {
    Q_OBJECT
public:
    // The generic terminal: id "zvt", "ZVT Terminal", "/api/zvt/settings".
    explicit ZvtTerminalService(std::shared_ptr<ApiClient> client, QString id = QStringLiteral("zvt"),
                                QString displayName = QStringLiteral("ZVT Terminal"),
                                QString settingsPath = QStringLiteral("/api/zvt/settings"), QObject* parent = nullptr);
    ~ZvtTerminalService() override;

    // id "zvt-hobex", "hobex (ZVT)", "/api/zvt/settings?vendor=hobex"
    static std::shared_ptr<ZvtTerminalService> hobex(std::shared_ptr<ApiClient> client);
    // id "zvt-global", "Global Payments (ZVT)", "/api/zvt/settings?vendor=global-payments"
    static std::shared_ptr<ZvtTerminalService> globalPayments(std::shared_ptr<ApiClient> client);

    QString id() const override { return m_id; }
    QString displayName() const override { return m_displayName; }
    const QString& settingsPath() const { return m_settingsPath; }

    // The settings with their status. Without `force`, cached settings are
    // used without a request. Never throws: a failed request, an unexpected
    // status or unreadable settings give an unreachable snapshot and leave the
    // cache as it was.
    QCoro::Task<ZvtSettingsSnapshot> loadSettingsSnapshot(bool force = false);
    // The settings of an unforced snapshot.
    QCoro::Task<std::optional<ZvtSettings>> loadSettings();

    QCoro::Task<bool> isSupported() override;
    // Active settings with a host and a port.
    QCoro::Task<bool> isConfigured() override;
    // Connects and registers once; true when the terminal acknowledged the
    // registration. After the terminal has closed the registered connection
    // it connects and registers again.
    QCoro::Task<bool> initialize() override;
    // Runs one authorisation for the request's amount in cents. Refuses an
    // amount that is not above 0 before anything is sent, a second sale while
    // one runs, and a sale while the terminal has not yet answered one that
    // timed out; connects and registers again when the terminal has closed
    // the connection, its address or password changed, or who prints the
    // card slips changed.
    QCoro::Task<PaymentTerminalResult> startSale(PaymentRequest request) override;

    bool isInitialized() const { return m_initialized; }
    // Connect, registration and sale time-outs of the connections made from now on.
    void setTimeouts(zvt::ZvtTimeouts timeouts) { m_timeouts = timeouts; }
    // Where the till prints card slips; none (the default) leaves it to the terminal.
    void setCardSlipPrinter(CardSlipPrinterLookup lookup) { m_cardSlipPrinter = std::move(lookup); }

    static ZvtSettingsStatus classify(const std::optional<ZvtSettings>& settings);
    // The outcome of a sale from what the terminal sent for it. A status
    // information that refuses the payment, or whose result code cannot be
    // read, never lets a completion count as an approval. An approval (result
    // code 00) counts without the completion when the connection ended or the
    // time ran out after it, unless it is for another amount than
    // `requestedCents`; then, and when the connection ended without one, the
    // cashier is asked to check the terminal's slip before trying again.
    static PaymentTerminalResult parseCompletion(const zvt::ZvtTransactionResult& result, const QString& displayName,
                                                 std::optional<qint64> requestedCents = std::nullopt);

private:
    // The sale a late answer of the terminal belongs to.
    struct SaleRecord {
        qint64 amountCents = 0;
        QString orderId;
        QString title;
        std::optional<PrinterService> printer;
    };
    // What the open connection was registered with.
    struct Registration {
        QString host;
        int port = 0;
        QString password;
        zvt::ZvtReceiptPrinting receipts = zvt::ZvtReceiptPrinting::byTill;
    };

    // Registered, on a connection that is still open, with the settings now in force.
    bool isReady() const;
    QCoro::Task<std::optional<PrinterService>> findCardSlipPrinter();
    QCoro::Task<bool> connectAndRegister(zvt::ZvtReceiptPrinting receipts);
    // Drops the connection when the settings no longer match it.
    void dropIfSettingsChanged(const ZvtSettings& settings);
    void closeConnection();
    void onLateAnswer(const zvt::ZvtTransactionResult& result);
    void reportProgress(const zvt::ZvtFrame& frame);
    void logKeptApproval(const zvt::ZvtTransactionResult& result) const;
    void printCardSlips(const std::optional<PrinterService>& printer, const QList<QStringList>& slips) const;

    std::shared_ptr<ApiClient> m_client;
    QString m_id;
    QString m_displayName;
    QString m_settingsPath;
    zvt::ZvtTimeouts m_timeouts;
    std::unique_ptr<zvt::ZvtSocket, platform::LaterDeleter> m_socket;
    std::optional<ZvtSettings> m_cached;
    std::optional<Registration> m_registration;
    std::optional<SaleRecord> m_lastSale;
    CardSlipPrinterLookup m_cardSlipPrinter;
    bool m_initialized = false;
    bool m_saleRunning = false;
    bool m_inTransaction = false;   // the authorisation is out, its answer not yet in
};

}  // namespace vpos
