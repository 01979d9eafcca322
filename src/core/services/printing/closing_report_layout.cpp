/*
 * Builds the paper report of a closing as ESC/POS bytes. buildClosingReport passes one Builder
 * through the sections in print order: head, totals, four summaries, then the cut. The Builder
 * carries the printer's text style from line to line, so initialize has to run before the first
 * section. Amounts get their text from closingEuro in the caller's LayoutForm and their columns
 * from formatLine. An unreadable period date throws out of the whole build, so a partial report is
 * never returned.
 */
#include "core/services/printing/layout_columns.h"
#include "core/services/printing/layouts.h"

#include <cmath>
#include <stdexcept>

namespace vpos::layout {

using namespace escpos;

namespace {

// Label column of totalsLabelWidth, value right-aligned in pw + 2; a longer
// value takes its room from the label.
QString formatLine(const QString& label, const QString& value, const PrinterProfile& p)
{
    return labelValueLine(label, value, p.charsPerLine, p.priceWidth + 2);
}

QString closingEuro(double amount, LayoutForm form)
{
    return QStringLiteral("€") + amountText(amount, form);
}

// A rate as a whole percent, halves away from zero.
QString wholePercent(double rate)
{
    // NaN and infinity print as "?", so a broken rate stays visible on paper without stopping the
    // report.
    return std::isfinite(rate) ? QString::number(std::round(rate), 'f', 0) : QStringLiteral("?");
}

// Unlike the closing date, a period date has no fallback: unreadable text throws, and `which`
// ("from" or "to") tells the caller which end was wrong.
QDateTime periodDate(const QString& text, const char* which)
{
    const QDateTime parsed = parseIsoDateTime(text);
    if (!parsed.isValid())
        throw std::invalid_argument(std::string("invalid ") + which + " date: " + text.toStdString());
    return parsed;
}

void headSection(Builder& out, const ClosingReportData& d, const PrinterProfile& p, const QDateTime& today)
{
    out.text(d.title, style::centerBoldDouble);
    if (d.branchName && !d.branchName->isEmpty())
        out.text(*d.branchName, style::center);
    out.feed(1);
    out.rule(p);

    // An empty or unreadable closing date falls back to `today`, so the "Datum:" line is printed
    // in either case.
    const QDateTime closingDate = parseIsoDateTime(d.closingDate);
    out.text(QStringLiteral("Datum: ") + formatDate(closingDate.isValid() ? closingDate : today), style::left);
    // The period needs both ends. With just one of them the line is left out and that date is not
    // parsed, so it cannot throw either.
    if (d.fromDate && d.toDate) {
        const QDateTime from = periodDate(*d.fromDate, "from");
        const QDateTime to = periodDate(*d.toDate, "to");
        out.text(QStringLiteral("Zeitraum: ") + formatDate(from) + QStringLiteral(" - ") + formatDate(to), style::left);
    }
    out.rule(p);
}

void totalsSection(Builder& out, const ClosingTotals& t, const PrinterProfile& p, LayoutForm form)
{
    const auto euro = [form](double amount) { return closingEuro(amount, form); };
    out.text(formatLine(QStringLiteral("Umsatz:"), euro(t.revenue), p), style::leftBold);
    out.text(formatLine(QStringLiteral("MwSt:"), euro(t.tax), p), style::left);
    // Tips and both cancellation lines appear only above zero; revenue, tax and the order count
    // are printed even when they are 0.
    if (t.tips > 0)
        out.text(formatLine(QStringLiteral("Trinkgeld:"), euro(t.tips), p), style::left);
    if (t.cancelledAmount > 0)
        out.text(formatLine(QStringLiteral("Storno:"), euro(t.cancelledAmount), p), style::left);
    out.text(formatLine(QStringLiteral("Bestellungen:"), QString::number(t.orderCount), p), style::left);
    if (t.cancelledCount > 0)
        out.text(formatLine(QStringLiteral("Storniert:"), QString::number(t.cancelledCount), p), style::left);
    out.rule(p);
}

// A heading, one line per row and a rule; nothing for no rows.
template <typename Row, typename LineOf>
void summarySection(Builder& out, const char16_t* heading, const std::vector<Row>& rows, const PrinterProfile& p, LineOf lineOf)
{
    if (rows.empty())
        return;
    out.text(heading, style::leftBold);
    for (const Row& row : rows) {
        // `lineOf` returns a pair of label and value, which lets four different row types share
        // this one layout.
        const auto [label, value] = lineOf(row);
        out.text(formatLine(label, value, p), style::left);
    }
    out.rule(p);
}

// "Bar" with a count of 3 becomes "Bar (3)".
QString countedLabel(const QString& name, std::int64_t count)
{
    return name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

}  // namespace

QByteArray buildClosingReport(const ClosingReportData& d, const PrinterProfile& p, const QDateTime& today, LayoutForm form)
{
    const auto euro = [form](double amount) { return closingEuro(amount, form); };
    Builder out;
    out.initialize();
    out.selectCodePage858();
    headSection(out, d, p, today);
    totalsSection(out, d.totals, p, form);
    // Formatting the magnitude keeps the minus in front of the euro sign: -3.2 becomes 3.2, then
    // "3,20", then "-€3,20". closingEuro would put the sign behind the "€".
    summarySection(out, u"ZAHLUNGSARTEN", d.paymentSummaries, p, [&](const ClosingPaymentSummary& r) {
        // A network printer writes "-€3,20", a queue "€-3.20" as in the other sections.
        const QString value = r.amount < 0 && form == LayoutForm::networkPrinter
                                  ? QStringLiteral("-€") + formatPrice(std::fabs(r.amount))
                                  : euro(r.amount);
        return std::pair{countedLabel(r.paymentMethod, r.count), value};
    });
    summarySection(out, u"STEUER", d.taxSummaries, p, [&](const ClosingTaxSummary& r) {
        return std::pair{QStringLiteral("MwSt ") + wholePercent(r.rate) + QStringLiteral("%:"), euro(r.amount)};
    });
    summarySection(out, u"MITARBEITER", d.staffSummaries, p, [&](const ClosingStaffSummary& r) {
        return std::pair{countedLabel(r.staffName, r.orderCount), euro(r.amount)};
    });
    summarySection(out, u"ARTIKELGRUPPEN", d.categorySummaries, p, [&](const ClosingCategorySummary& r) {
        return std::pair{countedLabel(r.categoryName, r.totalQuantity), euro(r.amount)};
    });
    out.cut();
    return out.take();
}

}  // namespace vpos::layout
