/*
 * Lays out a receipt, a kitchen ticket and a closing report as lists of printer commands. Each
 * builder fills its own Out from top to bottom, so the order of the calls is the order on paper,
 * and hands the list over with take() as its last step. Columns are made by padding with blanks to
 * 32 characters, while larger headings and totals rely on the alignment in the command. The VAT
 * lines come from layout::vatSplit(), the other sums are printed as the caller passed them.
 */
#include "core/services/printing/sunmi_layouts.h"

#include "core/services/printing/escpos.h"

#include <cmath>
#include <stdexcept>

namespace vpos::sunmi {

using platform::SunmiAlign;
using platform::SunmiCommand;
using platform::SunmiTextStyle;
using escpos::cutWithEllipsis;
using escpos::formatPrice;
using escpos::padLeft;
using escpos::padRight;

namespace {

// The few calls a layout makes, collected in order.
class Out {
public:
    void text(const QString& line, int fontSize = 24, SunmiAlign align = SunmiAlign::left, bool bold = false)
    {
        m_commands.push_back({.kind = SunmiCommand::Kind::text, .text = line,
                              .style = SunmiTextStyle{.fontSize = fontSize, .align = align, .bold = bold}});
    }
    void bold(const QString& line, int fontSize = 24, SunmiAlign align = SunmiAlign::left) { text(line, fontSize, align, true); }
    void centered(const QString& line) { text(line, 24, SunmiAlign::center); }
    void separator() { m_commands.push_back({.kind = SunmiCommand::Kind::separator}); }
    void wrap(int lines = 1) { m_commands.push_back({.kind = SunmiCommand::Kind::lineWrap, .count = lines}); }
    void qr(const QString& data)
    {
        // `count` has a different role here than in wrap(), where it is the number of lines to
        // feed.
        m_commands.push_back({.kind = SunmiCommand::Kind::qrCode, .text = data, .style = {.align = SunmiAlign::center},
                              .count = 4, .qrLevel = platform::SunmiQrErrorLevel::high});
    }
    void cut() { m_commands.push_back({.kind = SunmiCommand::Kind::cut}); }
    // Moves the list out, so the collector is spent afterwards; call it last.
    Commands take() { return std::move(m_commands); }

private:
    Commands m_commands;
};

// An absent text and an empty one count the same, and the line is left out. A text of blanks still
// counts as text here; trimmedText() is stricter.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Gives none for a text of blanks, so a customer field holding only spaces neither opens the
// billing address nor prints a blank line in it.
std::optional<QString> trimmedText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QString euro(double amount)
{
    return QStringLiteral("€ ") + formatPrice(amount);
}

QString dateTimeText(const QDateTime& dateTime)
{
    return escpos::formatDate(dateTime) + QLatin1Char(' ') + escpos::formatTime(dateTime);
}

}  // namespace

// The gap is what the two texts leave of the 32 characters: a label of 14 and a value of 7 get 11
// blanks. Texts that are too long together still get one blank, so the line grows past 32 rather
// than lose characters.
QString spread(const QString& label, const QString& value)
{
    const int gap = std::max(1, kCharsPerLine - int(label.size()) - int(value.size()));
    return label + QString(gap, QLatin1Char(' ')) + value;
}

Commands buildKitchenTicket(const std::vector<ReceiptItem>& items, const QString& staffName, const QString& tableName,
                            const QDateTime& dateTime, const QString& title, const KitchenTicketOptions& options)
{
    Out out;
    // The title is not printed. It is only searched for the word in either case, so a title such
    // as "Tisch-Storno" gets the mark too.
    if (title.toUpper().contains(QLatin1String("STORNO")))
        out.bold(QStringLiteral("STORNO"), 22);
    if (options.showTableName && !tableName.isEmpty())
        out.bold(QStringLiteral("Tisch: ") + tableName, 36);
    out.text(QStringLiteral("Mitarbeiter: ") + staffName);
    out.text(dateTimeText(dateTime));
    out.separator();
    out.wrap();
    for (const ReceiptItem& item : items) {
        // The name is not cut as it is on the receipt: there is no amount column to keep free, and
        // the kitchen sees all of it.
        out.bold(QString::number(item.quantity) + QStringLiteral("x ") + item.productName, 26);
        if (hasText(item.notes))
            out.text(QStringLiteral("  → ") + *item.notes);
        if (item.modifiers)
            for (const ReceiptSide& side : *item.modifiers)
                out.text(QStringLiteral("  + ") + side.name);
        out.wrap();
    }
    out.separator();
    // The feed brings the last lines past the cutter before the cut.
    out.wrap(4);
    out.cut();
    return out.take();
}

// A deposit return differs in three places: the banner on top, the payout shown with the total,
// and the payment block, which then names no payment method. Optional blocks bring their own
// separator, so they leave no stray rule when they are missing.
Commands buildReceipt(const ReceiptData& d)
{
    const ReceiptOptions& o = d.options;
    Out out;

    // Head
    if (o.isDepositReturn) {
        out.bold(QStringLiteral("*** PFANDRETOURE ***"), 36, SunmiAlign::center);
        out.wrap();
    }
    if (hasText(d.companyName))
        out.bold(*d.companyName, 32, SunmiAlign::center);
    if (hasText(d.address))
        out.centered(*d.address);
    if (!d.cityLine.isEmpty())
        out.centered(d.cityLine);
    if (hasText(d.vatNumber))
        out.centered(QStringLiteral("UID: ") + *d.vatNumber);
    if (hasText(d.phone))
        out.centered(QStringLiteral("Tel: ") + *d.phone);
    out.wrap();
    out.separator();

    out.text(QStringLiteral("Beleg Nr.: ") + d.receiptNumber);
    out.text(QStringLiteral("Datum: ") + escpos::formatDate(d.dateTime) + QStringLiteral("  Zeit: ") +
             escpos::formatTime(d.dateTime));
    if (o.showTableName && !d.tableName.isEmpty())
        out.text(QStringLiteral("Tisch: ") + d.tableName);
    out.text(QStringLiteral("Bedienung: ") + d.staffName);

    // Billing address
    const auto company = trimmedText(o.customerCompany);
    const auto name = trimmedText(o.customerName);
    // A company or a person opens the block; a street, city or VAT number without either is not
    // printed.
    if (company || name) {
        out.wrap();
        out.separator();
        out.bold(QStringLiteral("Rechnungsadresse:"));
        for (const auto& part : {company, name, trimmedText(o.customerStreet), trimmedText(o.customerCity)})
            if (part)
                out.text(*part);
        if (const auto vat = trimmedText(o.customerVatNumber))
            out.text(QStringLiteral("UID: ") + *vat);
    }

    // Articles
    out.wrap();
    out.separator();
    out.bold(QStringLiteral("Anz Artikel              Betrag"));
    out.separator();
    for (const ReceiptItem& item : d.items) {
        const QString amount = euro(item.totalPrice);
        // 27 is 32 less 4 for the quantity column and 1 for the blank before the amount. An amount
        // of 7 characters leaves 20 for the name: 4 + 20 + 1 + 7 = 32. The lower bound of 1 keeps
        // the width positive under a very long amount.
        const int nameWidth = std::max(1, 27 - int(amount.size()));
        out.text(padRight(QString::number(item.quantity) + QLatin1Char('x'), 4) +
                 padRight(cutWithEllipsis(item.productName, nameWidth), nameWidth) + QLatin1Char(' ') + amount);
        if (hasText(item.notes))
            out.text(QStringLiteral("  * ") + *item.notes);
        if (item.modifiers) {
            for (const ReceiptSide& side : *item.modifiers) {
                // The sign is written separately, so the amount goes through fabs() to avoid a
                // second minus. A side at -1 shows "-" before its name and again before the euro
                // amount; a side at 0 shows "+" and no amount.
                const QString sign = side.price >= 0 ? QStringLiteral("+") : QStringLiteral("-");
                QString line = QStringLiteral("  ") + sign + QLatin1Char(' ') + side.name;
                if (side.price != 0)
                    line += QStringLiteral(" (") + sign + euro(std::fabs(side.price)) + QLatin1Char(')');
                out.text(line);
            }
        }
    }

    // Sums
    out.separator();
    out.text(spread(QStringLiteral("Zwischensumme:"), euro(d.subtotal)));
    // Amounts by rate, in ascending order because std::map sorts its keys. With no rate in it the
    // caller's tax amount stands alone, with one rate the amount comes from the split, and with
    // several the caller's total is followed by a line for each rate.
    const std::map<double, double> split = layout::vatSplit(d.items);
    if (split.empty()) {
        out.text(spread(QStringLiteral("MwSt:"), euro(d.taxAmount)));
    } else if (split.size() == 1) {
        const auto& [rate, amount] = *split.begin();
        out.text(spread(QStringLiteral("MwSt ") + layout::formatTaxRateLabel(rate) + QStringLiteral("%:"), euro(amount)));
    } else {
        out.text(spread(QStringLiteral("MwSt gesamt:"), euro(d.taxAmount)));
        for (const auto& [rate, amount] : split)
            out.text(spread(QStringLiteral("MwSt ") + layout::formatTaxRateLabel(rate) + QStringLiteral("%:"), euro(amount)));
    }

    out.wrap();
    if (o.isDepositReturn) {
        // fabs() lets the payout print without a minus, whichever sign the caller gave the total
        // of a return.
        const QString payout = euro(std::fabs(d.total));
        out.bold(QStringLiteral("Retoure-Betrag:"), 24);
        out.bold(payout, 24, SunmiAlign::right);
        out.bold(QStringLiteral("GESAMT:"), 28);
        out.bold(payout, 28, SunmiAlign::right);
    } else {
        // Label and amount take two lines: spread() pads for 32 characters, and at this larger
        // size fewer fit, so the command's alignment places the amount.
        out.bold(QStringLiteral("GESAMT:"), 28);
        out.bold(euro(d.total), 28, SunmiAlign::right);
    }

    // Payment
    out.wrap();
    out.separator();
    if (o.isDepositReturn) {
        out.bold(QStringLiteral("Auszahlung: € ") + formatPrice(std::fabs(d.total)));
    } else {
        out.text(QStringLiteral("Zahlungsart: ") + d.paymentMethod);
        out.text(QStringLiteral("Bezahlt: € ") + formatPrice(d.total));
    }

    // Without data the heading and the separator go as well, so no empty signature block is
    // printed.
    if (hasText(o.qrCodeData)) {
        out.wrap();
        out.separator();
        out.bold(QStringLiteral("RKSV Signatur:"), 24, SunmiAlign::center);
        out.wrap();
        out.qr(*o.qrCodeData);
    }

    // Footer
    out.wrap();
    out.separator();
    // The default stands in only for an absent text. An empty text set by the caller is passed on
    // and does not bring the default back.
    out.bold(o.receiptFooterText.value_or(QStringLiteral("Vielen Dank für Ihren Besuch!")), 24, SunmiAlign::center);
    if (hasText(o.companyWebsite))
        out.centered(*o.companyWebsite);
    out.wrap(4);
    out.cut();
    return out.take();
}

namespace {

// 22 for the label and 10 for the value make the 32 characters. Only the label is cut, so a long
// name gives way and the amount keeps all its digits.
QString closingLine(const QString& label, const QString& value)
{
    return padRight(cutWithEllipsis(label, 22), 22) + padLeft(value, 10);
}

// No blank after the sign, unlike euro(): the value has just 10 characters here.
QString closingEuro(double amount)
{
    return QStringLiteral("€") + formatPrice(amount);
}

// `which` ("from" or "to") only names the bad date in the message. Stopping here keeps a report
// from going out with a wrong period.
QDateTime periodDate(const QString& text, const char* which)
{
    const QDateTime parsed = escpos::parseIsoDateTime(text);
    if (!parsed.isValid())
        throw std::invalid_argument(std::string("invalid ") + which + " date: " + text.toStdString());
    return parsed;
}

}  // namespace

Commands buildClosingReport(const ClosingReportData& d, const QDateTime& today)
{
    Out out;
    out.bold(d.title, 32, SunmiAlign::center);
    if (hasText(d.branchName))
        out.centered(*d.branchName);
    out.wrap();
    out.separator();

    const QDateTime closingDate = escpos::parseIsoDateTime(d.closingDate);
    out.text(QStringLiteral("Datum: ") + escpos::formatDate(closingDate.isValid() ? closingDate : today));
    // The period needs both ends. With one of them missing the line is left out, and the other
    // date is not even parsed.
    if (d.fromDate && d.toDate) {
        const QDateTime from = periodDate(*d.fromDate, "from");
        const QDateTime to = periodDate(*d.toDate, "to");
        out.text(QStringLiteral("Zeitraum: ") + escpos::formatDate(from) + QStringLiteral(" - ") + escpos::formatDate(to));
    }
    out.separator();

    const ClosingTotals& t = d.totals;
    out.bold(closingLine(QStringLiteral("Umsatz:"), closingEuro(t.revenue)));
    out.text(closingLine(QStringLiteral("MwSt:"), closingEuro(t.tax)));
    // Tips and cancellations appear only above 0, and each value is tested by itself: cancelled
    // orders worth 0 still show their count.
    if (t.tips > 0)
        out.text(closingLine(QStringLiteral("Trinkgeld:"), closingEuro(t.tips)));
    if (t.cancelledAmount > 0)
        out.text(closingLine(QStringLiteral("Storno:"), closingEuro(t.cancelledAmount)));
    out.text(closingLine(QStringLiteral("Bestellungen:"), QString::number(t.orderCount)));
    if (t.cancelledCount > 0)
        out.text(closingLine(QStringLiteral("Storniert:"), QString::number(t.cancelledCount)));
    out.separator();

    // Prints one block of heading, rows and separator, or nothing for an empty list. `lineOf`
    // turns a row into its label and value, so the column widths stay in closingLine() alone.
    auto section = [&](const char16_t* heading, const auto& rows, auto&& lineOf) {
        if (rows.empty())
            return;
        out.bold(QString::fromUtf16(heading));
        for (const auto& row : rows) {
            const auto [label, value] = lineOf(row);
            out.text(closingLine(label, value));
        }
        out.separator();
    };
    section(u"ZAHLUNGSARTEN", d.paymentSummaries, [](const ClosingPaymentSummary& r) {
        // For a negative sum the minus goes in front of the euro sign, and fabs() keeps it from
        // showing up again in the number.
        const QString value = r.amount < 0 ? QStringLiteral("-€") + formatPrice(std::fabs(r.amount)) : closingEuro(r.amount);
        return std::pair{r.paymentMethod + QStringLiteral(" (") + QString::number(r.count) + QLatin1Char(')'), value};
    });
    section(u"STEUER", d.taxSummaries, [](const ClosingTaxSummary& r) {
        // The rate has to be in percent already, as it does not pass through effectiveTaxRate():
        // 19 gives "MwSt 19%:".
        return std::pair{QStringLiteral("MwSt ") + QString::number(std::llround(r.rate)) + QStringLiteral("%:"),
                         closingEuro(r.amount)};
    });
    section(u"MITARBEITER", d.staffSummaries, [](const ClosingStaffSummary& r) {
        return std::pair{r.staffName + QStringLiteral(" (") + QString::number(r.orderCount) + QLatin1Char(')'),
                         closingEuro(r.amount)};
    });
    section(u"ARTIKELGRUPPEN", d.categorySummaries, [](const ClosingCategorySummary& r) {
        return std::pair{r.categoryName + QStringLiteral(" (") + QString::number(r.totalQuantity) + QLatin1Char(')'),
                         closingEuro(r.amount)};
    });

    out.wrap(3);
    out.cut();
    return out.take();
}

}  // namespace vpos::sunmi
