#pragma once
// One network receipt printer: lays out receipts, kitchen and bar tickets and
// closing reports and sends them. Callers make one per job (or keep one while
// a provider is watched); it holds no connection and no job state, so it can
// be copied freely and may be dropped while a job it started still runs.
//
//   PrinterService printer(ip, port, printerModelFromText(model));
//   const bool printed = co_await printer.printKitchenReceipt(items, staff, table, now, QStringLiteral("KÜCHE"));
//
// Every print completes with true when the printer took the bytes and false
// on any failure; none of them throws.
#include "core/services/printing/layouts.h"
#include "core/services/printing/printer_model.h"
#include "core/services/printing/receipt_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <vector>

namespace vpos {

// The drawer pulse ESC p m 25 250 (a 50 ms pulse, a 500 ms pause): m = 0
// for pin 0 (connector pin 2), 1 for any other value (pin 5).
QByteArray cashDrawerPulse(int pin);

class PrinterService {
public:
    // `ipAddress`: IPv4 address or host name; also the key of the availability
    // memory. `port`: raw TCP only (the TM-T88VII is reached over HTTPS).
    PrinterService(QString ipAddress, int port, PrinterModel printerModel = PrinterModel::tmM30);

    const QString& ipAddress() const { return m_ipAddress; }
    int port() const { return m_port; }
    PrinterModel printerModel() const { return m_printerModel; }
    const PrinterProfile& profile() const { return m_profile; }

    // The guest's receipt. Optional parts go in `options`:
    //   printer.printReceipt(..., now, {.logoUrl = logo, .qrCodeData = signature});
    QCoro::Task<bool> printReceipt(std::optional<QString> address, QString cityLine, std::optional<QString> companyName,
                                   std::optional<QString> phone, std::optional<QString> vatNumber, double subtotal,
                                   double taxAmount, double total, QString receiptNumber, std::vector<ReceiptItem> items,
                                   QString paymentMethod, QString staffName, QString tableName, QDateTime dateTime,
                                   ReceiptOptions options = {}) const;

    // A production ticket for kitchen or bar: no prices. A title containing
    // "STORNO" (any case) marks a cancellation; otherwise it is only logged.
    QCoro::Task<bool> printKitchenReceipt(std::vector<ReceiptItem> items, QString staffName, QString tableName,
                                          QDateTime dateTime, QString title, KitchenTicketOptions options = {}) const;

    // The paper form of a daily closing or shift closure.
    QCoro::Task<bool> printClosingReceipt(std::optional<QString> branchName, std::vector<ClosingCategorySummary> categorySummaries,
                                          QString closingDate, std::optional<QString> fromDate,
                                          std::vector<ClosingPaymentSummary> paymentSummaries,
                                          std::vector<ClosingStaffSummary> staffSummaries,
                                          std::vector<ClosingTaxSummary> taxSummaries, QString title,
                                          std::optional<QString> toDate, ClosingTotals totals) const;

    // The card slips of a terminal payment (each slip a list of lines).
    QCoro::Task<bool> printCardSlips(QList<QStringList> slips) const;

    // Opens the cash drawer on this printer: the pulse 1B 70 m 19 FA alone
    // (no ESC @), m = 0 for pin 0 (connector pin 2), 1 for any other value.
    QCoro::Task<bool> openCashDrawer(int pin) const;

    // The rule line of this printer's width.
    QString hr() const { return QString(m_profile.charsPerLine, QLatin1Char('-')); }

private:
    static QCoro::Task<bool> runReceipt(PrinterService self, ReceiptData data);
    static QCoro::Task<bool> runKitchenReceipt(PrinterService self, std::vector<ReceiptItem> items, QString staffName,
                                               QString tableName, QDateTime dateTime, QString title, KitchenTicketOptions options);
    static QCoro::Task<bool> runClosingReceipt(PrinterService self, ClosingReportData data);
    static QCoro::Task<bool> runCardSlips(PrinterService self, QList<QStringList> slips);
    static QCoro::Task<bool> runCashDrawer(PrinterService self, int pin);

    // The single way out: skips an address that failed a moment ago, picks the
    // transport for the model and stamps the outcome.
    static QCoro::Task<bool> sendToPrinter(PrinterService self, QByteArray bytes);
    bool shouldAttemptPrint() const;
    std::chrono::milliseconds effectiveTimeout() const;
    void markAvailability(bool success) const;

    QString m_ipAddress;
    int m_port;
    PrinterModel m_printerModel;
    PrinterProfile m_profile;
};

}  // namespace vpos
