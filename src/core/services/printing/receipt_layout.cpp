/*
 * Turns one receipt into the ESC/POS byte stream for a printer or a print queue. buildReceipt
 * creates a single Builder, sets up the printer, lets the section functions append their lines in
 * print order and takes the bytes after the cut; nothing is kept between receipts. The sections
 * share the line geometry and, where amounts or fallbacks differ, the layout form. Their order is
 * fixed for more than looks: some end by selecting the alignment the next one starts with, and the
 * company head has to know whether a logo was printed.
 */
#include "core/services/printing/layout_columns.h"
#include "core/services/printing/layouts.h"

#include "core/utils/log.h"

#include <cmath>
#include <exception>

namespace vpos::layout {

using namespace escpos;

namespace {

constexpr LogCategory lcPrinter("PrinterService");

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool hasNonBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

// Label padded right, amount "€ x" right-aligned in pw + 2: one full line.
QString amountLine(const QString& label, double amount, const PrinterProfile& p, LayoutForm form)
{
    return labelValueLine(label, euroText(amount, form), p.charsPerLine, p.priceWidth + 2);
}

// "GESAMT:" and the amount in double size across the line; an amount too
// long for that prints in normal size rather than wrap.
void totalLine(Builder& out, const QString& amount, const PrinterProfile& p)
{
    const QString label = QStringLiteral("GESAMT:");
    const QString line = doubleWidthLine(label, amount, p.charsAt());
    if (!line.isEmpty())
        out.text(line, style::leftBoldDouble);
    else
        out.text(labelValueLine(label, amount, p.charsPerLine, 0), style::leftBold);
}

// The receipt's sections, in print order. Each writes its own lines and the
// feeds and raw alignment bytes that follow it.

bool logoSection(Builder& out, const QImage* logo)
{
    if (!logo || logo->isNull())
        return false;
    try {
        out.rasterImage(*logo);   // checks the image before it writes a byte
        out.feed(1);
        return true;
    } catch (const std::exception& e) {
        // The caller gets false and continues without a logo; since nothing was written, no half
        // image is left in the stream.
        lcPrinter(QStringLiteral("Failed to load logo: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void companyHeadSection(Builder& out, const ReceiptData& d, const PrinterProfile& p, bool logoPrinted)
{
    out.raw("\x1B\x61\x01");
    if (d.options.isDepositReturn) {
        out.text(u"*** PFANDRETOURE ***", style::centerBoldDouble);
        out.feed(1);
    }
    const QString companyName = d.companyName.value_or(QStringLiteral("VASKORINE"));
    // A double-width character takes two columns, so at 48 columns a name of 24 characters still
    // fits and one of 25 prints in normal width. Under a printed logo the name stays small.
    const bool bigName = !logoPrinted && companyName.size() <= p.charsPerLine / 2;
    out.text(companyName, bigName ? style::centerBoldDouble : style::centerBold);
    out.feed(1);
    if (hasText(d.address))
        out.text(*d.address, style::center);
    if (!d.cityLine.isEmpty())
        out.text(d.cityLine, style::center);
    if (hasText(d.vatNumber))
        out.text(QStringLiteral("UID: ") + *d.vatNumber, style::center);
    if (hasText(d.phone))
        out.text(QStringLiteral("Tel: ") + *d.phone, style::center);
    out.feed(1);
    out.raw("\x1B\x61\x00");
    out.rule(p);
    out.raw("\x1B\x61\x01");
}

void receiptHeadSection(Builder& out, const ReceiptData& d)
{
    out.text(QStringLiteral("Beleg Nr.: ") + d.receiptNumber, style::center);
    out.text(QStringLiteral("Datum: ") + formatDate(d.dateTime), style::center);
    out.text(QStringLiteral("Zeit: ") + formatTime(d.dateTime), style::center);
    if (d.options.showTableName && !d.tableName.isEmpty())
        out.text(QStringLiteral("Tisch: ") + d.tableName, style::center);
    out.text(QStringLiteral("Bedienung: ") + d.staffName, style::center);
    out.feed(1);
    out.raw("\x1B\x61\x00");
}

void billingAddressSection(Builder& out, const ReceiptOptions& o, const PrinterProfile& p)
{
    // A name or a company brings the section up; street, city or VAT number alone do not.
    if (!hasNonBlank(o.customerName) && !hasNonBlank(o.customerCompany))
        return;
    out.rule(p);
    out.text(u"Rechnungsadresse:", style::leftBold);
    for (const auto* field : {&o.customerCompany, &o.customerName, &o.customerStreet, &o.customerCity}) {
        if (hasNonBlank(*field))
            out.text(field->value().trimmed(), style::left);
    }
    if (hasNonBlank(o.customerVatNumber))
        out.text(QStringLiteral("UID: ") + o.customerVatNumber->trimmed(), style::left);
    out.feed(1);
}

void sideLines(Builder& out, const std::vector<ReceiptSide>& sides, LayoutForm form)
{
    for (const ReceiptSide& side : sides) {
        // The sign is written here and the amount made positive, so -1.5 shows one minus before
        // the amount; a zero price gets a plus and no brackets.
        const QChar sign = side.price >= 0 ? QLatin1Char('+') : QLatin1Char('-');
        QString line = QStringLiteral("  ") + sign + QLatin1Char(' ') + side.name;
        if (side.price != 0)
            line += QStringLiteral(" (") + sign + euroText(std::fabs(side.price), form) + QLatin1Char(')');
        out.text(line, style::left);
    }
}

void articleSection(Builder& out, const std::vector<ReceiptItem>& items, const PrinterProfile& p, LayoutForm form)
{
    // Fitted once over all items, so the heading and the rows share the same column widths.
    const ArticleColumns columns = ArticleColumns::fit(items, p, form);
    out.rule(p);
    for (const QString& head : columns.header())
        out.text(head, style::leftBold);
    out.rule(p);
    for (const ReceiptItem& item : items) {
        for (const QString& row : columns.rows(item))
            out.text(row, style::left);
        if (hasText(item.notes))
            out.text(QStringLiteral("  * ") + *item.notes, style::left);
        if (item.modifiers)
            sideLines(out, *item.modifiers, form);
    }
    out.rule(p);
}

void totalsSection(Builder& out, const ReceiptData& d, const PrinterProfile& p, LayoutForm form)
{
    out.text(amountLine(QStringLiteral("Zwischensumme:"), d.subtotal, p, form), style::left);
    const auto split = vatSplit(d.items);
    const auto rateLine = [&](double rate, double amount) {
        out.text(amountLine(QStringLiteral("MwSt ") + formatTaxRateLabel(rate) + QStringLiteral("%:"), amount, p, form),
                 style::left);
    };
    // Without any rated item the split is empty, and the stored tax amount stands alone. One rate
    // prints just its computed share; several print the stored total first, then the shares in
    // ascending order of rate, as the map sorts them.
    if (split.empty()) {
        out.text(amountLine(QStringLiteral("MwSt:"), d.taxAmount, p, form), style::left);
    } else if (split.size() == 1) {
        rateLine(split.begin()->first, split.begin()->second);
    } else {
        out.text(amountLine(QStringLiteral("MwSt gesamt:"), d.taxAmount, p, form), style::left);
        for (const auto& [rate, amount] : split)
            rateLine(rate, amount);
    }
    out.feed(1);

    // A deposit return pays money out, so its total is shown without a sign here and in the
    // payment section.
    if (d.options.isDepositReturn) {
        const QString amount = euroText(std::fabs(d.total), form);
        // A queue's line keeps the amount in the price column of the sums.
        const int valueWidth = form == LayoutForm::windowsQueue ? p.priceWidth + 2 : 0;
        out.text(labelValueLine(QStringLiteral("Retoure-Betrag:"), amount, p.charsPerLine, valueWidth), style::leftBold);
        totalLine(out, amount, p);
    } else {
        totalLine(out, euroText(d.total, form), p);
    }
    out.feed(1);
    out.rule(p);
    out.raw("\x1B\x61\x01");
}

void paymentSection(Builder& out, const ReceiptData& d, LayoutForm form)
{
    if (d.options.isDepositReturn) {
        out.text(QStringLiteral("Auszahlung: ") + euroText(std::fabs(d.total), form), style::centerBold);
    } else {
        out.text(QStringLiteral("Zahlungsart: ") + d.paymentMethod, style::center);
        out.text(QStringLiteral("Bezahlt: ") + euroText(d.total, form), style::center);
    }
    out.feed(1);
}

void signatureSection(Builder& out, const ReceiptOptions& o, const PrinterProfile& p, LayoutForm form)
{
    if (!hasText(o.qrCodeData))
        return;
    out.rule(p);
    out.text(u"RKSV Signatur:", style::centerBold);
    out.feed(1);
    try {
        out.qrCode(*o.qrCodeData);
    } catch (const std::exception& e) {
        // When the code cannot be built, its content is printed as text so the signature data
        // still reaches the paper; only the network form logs the reason.
        if (form == LayoutForm::networkPrinter)
            lcPrinter(QStringLiteral("QR Code error: ") + QString::fromUtf8(e.what()));
        out.text(*o.qrCodeData, style::center);
    }
}

void footerSection(Builder& out, const ReceiptOptions& o, const PrinterProfile& p)
{
    out.rule(p);
    out.text(o.receiptFooterText.value_or(QStringLiteral("Vielen Dank für Ihren Besuch!")), style::centerBold);
    if (hasText(o.companyWebsite))
        out.text(*o.companyWebsite, style::center);
}

}  // namespace

// Takes the VAT out of gross prices and sums it per rate, unrounded: 12.00 and 6.00 at 20 % give
// 12 - 12 / 1.2 = 2.00 and 1.00, so 3.00 under key 20. Items without a rate are left out.
std::map<double, double> vatSplit(const std::vector<ReceiptItem>& items)
{
    std::map<double, double> split;
    for (const ReceiptItem& item : items) {
        const auto rate = item.effectiveTaxRate();
        if (!rate)
            continue;
        split[*rate] += item.totalPrice - item.totalPrice / (1.0 + *rate / 100.0);
    }
    return split;
}

QString formatTaxRateLabel(double rate)
{
    // Caught first, as infinity equals its own trunc() and would pass for a whole number below.
    // 20.0 gives "20"; 5.5 goes through formatPrice.
    if (!std::isfinite(rate))
        return QStringLiteral("?");
    if (rate == std::trunc(rate))
        return QString::number(rate, 'f', 0);
    return formatPrice(rate);
}

QByteArray buildReceipt(const ReceiptData& d, const PrinterProfile& p, const QImage* logo, LayoutForm form)
{
    // A queue gets no logo; clearing the pointer first keeps it out of the size estimate as well
    // and lets a short company name print large.
    if (form == LayoutForm::windowsQueue)
        logo = nullptr;
    // Size estimate with one bit per pixel and rows rounded up to bytes: a 384 x 100 logo gives 48
    // * 100 + 4096 = 8896. The cast makes the multiplication run in qsizetype instead of int.
    Builder out(4096 + (logo ? qsizetype((logo->width() + 7) / 8) * logo->height() : 0));
    // Initialising resets the printer's settings, so the code page has to be chosen after it and
    // before the first text.
    out.initialize();
    out.selectCodePage858();
    const bool logoPrinted = logoSection(out, logo);
    companyHeadSection(out, d, p, logoPrinted);
    receiptHeadSection(out, d);
    billingAddressSection(out, d.options, p);
    articleSection(out, d.items, p, form);
    totalsSection(out, d, p, form);
    paymentSection(out, d, form);
    signatureSection(out, d.options, p, form);
    footerSection(out, d.options, p);
    out.cut();
    return out.take();
}

}  // namespace vpos::layout
