#pragma once
// The interface of a card-terminal integration (ZVT terminals, Viva), the
// sale request it takes and the result it gives. The checkout's terminal
// flow and the settings screen's test sale use it through
// PaymentProviderRegistry.
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vpos {

// One cart line of a sale; no provider reads it beyond the count.
struct PaymentLineItem {
    int quantity = 0;
};

struct PaymentRequest {
    double amount = 0.0;   // euro
    QString currency = QStringLiteral("EUR");
    QString orderId;       // the caller's reference ("order-<ms since epoch>" at checkout)
    QString title;         // short description ("Bestellung <seat>")
    std::vector<PaymentLineItem> items;
    bool preferTapToPay = false;

    // amount × 100 rounded to the nearest whole number, halves away from
    // zero (0.125 gives 13, 19.99 gives 1999). 0 for an amount that is not a
    // finite number; beyond ±9.2e16 euro the value saturates.
    qint64 amountCents() const;
};

enum class PaymentTerminalStatus { success, cancelled, failed, notConfigured, unsupported };

// "PaymentTerminalStatus.success", ...
QString toText(PaymentTerminalStatus status);

// The outcome of one sale; made only through the named constructors.
class PaymentTerminalResult {
public:
    static PaymentTerminalResult success(std::optional<QString> transactionCode = std::nullopt,
                                         std::optional<double> tipAmount = std::nullopt);
    // The message may be missing (a terminal that gave none).
    static PaymentTerminalResult cancelled(std::optional<QString> message);
    static PaymentTerminalResult failed(std::optional<QString> message);
    static PaymentTerminalResult notConfigured(std::optional<QString> message);
    static PaymentTerminalResult unsupported(std::optional<QString> message);

    PaymentTerminalStatus status() const { return m_status; }
    bool isSuccess() const { return m_status == PaymentTerminalStatus::success; }
    // A German text for the cashier when the sale did not succeed.
    const std::optional<QString>& message() const { return m_message; }
    // The terminal's reference of a successful sale.
    const std::optional<QString>& transactionCode() const { return m_transactionCode; }
    // A tip the guest added on the terminal, in euro.
    const std::optional<double>& tipAmount() const { return m_tipAmount; }
    // The receipts (card slips) the terminal sent for the till to print, each
    // a list of lines, whatever the outcome; empty when the terminal prints
    // them itself.
    const QList<QStringList>& cardSlips() const { return m_cardSlips; }
    PaymentTerminalResult withCardSlips(QList<QStringList> slips) const;

    bool operator==(const PaymentTerminalResult&) const = default;

private:
    PaymentTerminalResult(PaymentTerminalStatus status, std::optional<QString> message,
                          std::optional<QString> transactionCode, std::optional<double> tipAmount);

    PaymentTerminalStatus m_status;
    std::optional<QString> m_message;
    std::optional<QString> m_transactionCode;
    std::optional<double> m_tipAmount;
    QList<QStringList> m_cardSlips;
};

// A terminal approved a sale after the till had given up on it (time-out):
// the guest has paid, nothing is booked. The cashier must book the payment
// or reverse it on the terminal.
struct LateTerminalApproval {
    QString providerId;
    QString displayName;
    QString orderId;         // the request's reference
    QString title;
    double amount = 0.0;     // euro, as the terminal approved it
    std::optional<QString> receiptNumber;  // the terminal's receipt number ("Beleg-Nr.")
    std::optional<QString> traceNumber;    // the terminal's trace number
    QList<QStringList> cardSlips;
};

// A card-terminal integration. The checkout calls isSupported(), then
// isConfigured(), then startSale(); startSale() initialises the integration
// itself when needed. None of the operations throws: every outcome of a sale,
// failures included, is a PaymentTerminalResult.
class PaymentTerminalProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PaymentTerminalProvider() override = default;

    // The registry key ("zvt", "zvt-hobex", "viva", ...).
    virtual QString id() const = 0;
    // The name shown to the cashier ("ZVT Terminal", "hobex (ZVT)", ...).
    virtual QString displayName() const = 0;

    // The integration can run on this platform at all.
    virtual QCoro::Task<bool> isSupported() = 0;
    // The back end holds usable settings for it.
    virtual QCoro::Task<bool> isConfigured() = 0;
    // Prepares the integration (connection, registration); true when ready,
    // true at once when already prepared.
    virtual QCoro::Task<bool> initialize() = 0;
    // Runs one sale and reports how it ended.
    virtual QCoro::Task<PaymentTerminalResult> startSale(PaymentRequest request) = 0;

Q_SIGNALS:
    // A sale that ended without an answer was approved on the terminal later.
    void lateApproval(const vpos::LateTerminalApproval& approval);
    // What the running sale is doing, as a German text for the cashier
    // ("Bitte Karte am Terminal vorlegen").
    void progress(const QString& text);
};

}  // namespace vpos
