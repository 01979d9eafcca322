#pragma once
// The three ESC/POS layouts of a network receipt printer, as pure functions
// from what the caller passed to the job's complete byte string. The
// PrinterService loads the logo, calls these and sends the bytes.
#include "core/services/printing/escpos.h"
#include "core/services/printing/layout_columns.h"
#include "core/services/printing/receipt_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vpos {

// The named arguments of PrinterService::printReceipt, in alphabetical order
// so that designated initialisers read naturally:
//   printer.printReceipt(..., {.logoUrl = url, .qrCodeData = signature});
struct ReceiptOptions {
    std::optional<QString> companyWebsite;
    std::optional<QString> customerCity;
    std::optional<QString> customerCompany;
    std::optional<QString> customerName;
    std::optional<QString> customerStreet;
    std::optional<QString> customerVatNumber;
    bool isDepositReturn = false;
    // Server address + "/api/pos/company-logo", or "dev" for the logo shipped
    // with the till; none or empty prints no logo.
    std::optional<QString> logoUrl;
    // The signature text of the checkout answer; none or empty prints no code.
    std::optional<QString> qrCodeData;
    // None prints "Vielen Dank für Ihren Besuch!"; an empty text an empty line.
    std::optional<QString> receiptFooterText;
    bool showTableName = true;
};

// Everything a customer receipt prints.
struct ReceiptData {
    std::optional<QString> address;       // street line of the branch
    QString cityLine;                     // postcode and city; may be empty
    std::optional<QString> companyName;   // none prints "VASKORINE"
    std::optional<QString> phone;
    std::optional<QString> vatNumber;
    double subtotal = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
    QString receiptNumber;
    std::vector<ReceiptItem> items;
    QString paymentMethod;
    QString staffName;
    QString tableName;
    QDateTime dateTime;
    ReceiptOptions options;
};

struct KitchenTicketOptions {
    bool showTableName = true;   // false in kiosk mode
};

struct ClosingReportData {
    std::optional<QString> branchName;
    std::vector<ClosingCategorySummary> categorySummaries;
    QString closingDate;                 // ISO-8601 date or date-time
    std::optional<QString> fromDate;     // ISO-8601
    std::vector<ClosingPaymentSummary> paymentSummaries;
    std::vector<ClosingStaffSummary> staffSummaries;
    std::vector<ClosingTaxSummary> taxSummaries;
    QString title;                       // "TAGESABSCHLUSS", "ZWISCHENABSCHLUSS"
    std::optional<QString> toDate;       // ISO-8601
    ClosingTotals totals;
};

namespace layout {

// VAT contained in each line total, per effective rate (ascending).
std::map<double, double> vatSplit(const std::vector<ReceiptItem>& items);
// 7.5 -> "7,50", 10 -> "10".
QString formatTaxRateLabel(double rate);

// `logo`: the prepared greyscale logo (at most 384 dots wide), or null for
// none. Never throws for what the caller passed.
QByteArray buildReceipt(const ReceiptData& data, const PrinterProfile& profile, const QImage* logo,
                        LayoutForm form = LayoutForm::networkPrinter);

QByteArray buildKitchenTicket(const std::vector<ReceiptItem>& items, const QString& staffName, const QString& tableName,
                              const QDateTime& dateTime, const QString& title, const KitchenTicketOptions& options,
                              const PrinterProfile& profile);

// The card slips of a terminal payment as the terminal worded them, each
// slip cut off on its own. Lines wider than the paper wrap on the printer.
QByteArray buildCardSlips(const QList<QStringList>& slips, const PrinterProfile& profile);

// `today` stands in for a closing date that cannot be read. Throws
// std::invalid_argument when a period date (from/to) cannot be read.
QByteArray buildClosingReport(const ClosingReportData& data, const PrinterProfile& profile, const QDateTime& today,
                              LayoutForm form = LayoutForm::networkPrinter);

}  // namespace layout
}  // namespace vpos
