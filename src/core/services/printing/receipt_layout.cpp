#include "core/services/printing/layouts.h"

#include "core/utils/log.h"

#include <cmath>
#include <exception>

namespace vpos::layout {

using namespace escpos;

namespace {

const char* const kComponent = "PrinterService";

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool hasNonBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

QString euro(double amount)
{
    return QStringLiteral("€ ") + formatPrice(amount);
}

// Label padded right, amount "€ x" padded left to pw + 2: one full line.
QString amountLine(const QString& label, double amount, const PrinterProfile& p)
{
    return padRight(label, p.charsPerLine - p.priceWidth - 2) + padLeft(euro(amount), p.priceWidth + 2);
}

QString blanks(int count)
{
    return QString(std::max(1, count), QLatin1Char(' '));
}

}  // namespace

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
    if (rate == std::trunc(rate))
        return QString::number(static_cast<long long>(rate));
    return formatPrice(rate);
}

QByteArray buildReceipt(const ReceiptData& d, const PrinterProfile& p, const QImage* logo)
{
    const ReceiptOptions& o = d.options;
    const int cpl = p.charsPerLine;
    const int pw = p.priceWidth;
    const int nw = p.nameWidth();

    Builder out(4096 + (logo ? qsizetype((logo->width() + 7) / 8) * logo->height() : 0));
    out.initialize();
    out.selectCodePage858();

    // Logo
    bool logoPrinted = false;
    if (logo && !logo->isNull()) {
        try {
            out.rasterImage(*logo);   // checks the image before it writes a byte
            out.feed(1);
            logoPrinted = true;
        } catch (const std::exception& e) {
            log(kComponent, QStringLiteral("Failed to load logo: ") + QString::fromUtf8(e.what()));
        }
    }

    out.raw("\x1B\x61\x01");

    if (o.isDepositReturn) {
        out.text(u"*** PFANDRETOURE ***", style::centerBoldDouble);
        out.feed(1);
    }

    // Company head
    const QString companyName = d.companyName.value_or(QStringLiteral("VASKORINE"));
    const bool bigName = !logoPrinted && companyName.size() <= cpl / 2;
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

    // Receipt head
    out.text(QStringLiteral("Beleg Nr.: ") + d.receiptNumber, style::center);
    out.text(QStringLiteral("Datum: ") + formatDate(d.dateTime), style::center);
    out.text(QStringLiteral("Zeit: ") + formatTime(d.dateTime), style::center);
    if (o.showTableName && !d.tableName.isEmpty())
        out.text(QStringLiteral("Tisch: ") + d.tableName, style::center);
    out.text(QStringLiteral("Bedienung: ") + d.staffName, style::center);
    out.feed(1);
    out.raw("\x1B\x61\x00");

    // Billing address
    if (hasNonBlank(o.customerName) || hasNonBlank(o.customerCompany)) {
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

    // Article table
    out.rule(p);
    out.text(padRight(QStringLiteral("Anz"), 4) + padRight(QStringLiteral("Artikel"), nw) + QLatin1Char(' ')
                 + padLeft(QStringLiteral("EP"), pw) + QLatin1Char(' ') + padLeft(QStringLiteral("Betrag"), pw),
             style::leftBold);
    out.rule(p);
    for (const ReceiptItem& item : d.items) {
        out.text(padRight(QString::number(item.quantity) + QLatin1Char('x'), 4) + padRight(cutWithEllipsis(item.productName, nw), nw)
                     + QLatin1Char(' ') + padLeft(euro(item.unitPrice), pw) + QLatin1Char(' ') + padLeft(euro(item.totalPrice), pw),
                 style::left);
        if (hasText(item.notes))
            out.text(QStringLiteral("  * ") + *item.notes, style::left);
        if (item.modifiers) {
            for (const ReceiptSide& side : *item.modifiers) {
                const QChar sign = side.price >= 0 ? QLatin1Char('+') : QLatin1Char('-');
                QString line = QStringLiteral("  ") + sign + QLatin1Char(' ') + side.name;
                if (side.price != 0)
                    line += QStringLiteral(" (") + sign + euro(std::fabs(side.price)) + QLatin1Char(')');
                out.text(line, style::left);
            }
        }
    }
    out.rule(p);

    // Totals
    out.text(amountLine(QStringLiteral("Zwischensumme:"), d.subtotal, p), style::left);
    const auto split = vatSplit(d.items);
    if (split.empty()) {
        out.text(amountLine(QStringLiteral("MwSt:"), d.taxAmount, p), style::left);
    } else if (split.size() == 1) {
        const auto& [rate, amount] = *split.begin();
        out.text(amountLine(QStringLiteral("MwSt ") + formatTaxRateLabel(rate) + QStringLiteral("%:"), amount, p), style::left);
    } else {
        out.text(amountLine(QStringLiteral("MwSt gesamt:"), d.taxAmount, p), style::left);
        for (const auto& [rate, amount] : split)
            out.text(amountLine(QStringLiteral("MwSt ") + formatTaxRateLabel(rate) + QStringLiteral("%:"), amount, p), style::left);
    }
    out.feed(1);

    if (o.isDepositReturn) {
        const QString amount = euro(std::fabs(d.total));
        out.text(QStringLiteral("Retoure-Betrag:") + blanks(cpl - 15 - int(amount.size())) + amount, style::leftBold);
        out.text(QStringLiteral("GESAMT:") + blanks(p.charsAt() - 7 - int(amount.size())) + amount, style::leftBoldDouble);
    } else {
        const QString amount = euro(d.total);
        out.text(QStringLiteral("GESAMT:") + blanks(p.charsAt() - 7 - int(amount.size())) + amount, style::leftBoldDouble);
    }
    out.feed(1);
    out.rule(p);
    out.raw("\x1B\x61\x01");

    // Payment
    if (o.isDepositReturn) {
        out.text(QStringLiteral("Auszahlung: ") + euro(std::fabs(d.total)), style::centerBold);
    } else {
        out.text(QStringLiteral("Zahlungsart: ") + d.paymentMethod, style::center);
        out.text(QStringLiteral("Bezahlt: ") + euro(d.total), style::center);
    }
    out.feed(1);

    // Signature
    if (hasText(o.qrCodeData)) {
        out.rule(p);
        out.text(u"RKSV Signatur:", style::centerBold);
        out.feed(1);
        try {
            out.qrCode(*o.qrCodeData);
        } catch (const std::exception& e) {
            log(kComponent, QStringLiteral("QR Code error: ") + QString::fromUtf8(e.what()));
            out.text(*o.qrCodeData, style::center);
        }
    }

    // Footer
    out.rule(p);
    out.text(o.receiptFooterText.value_or(QStringLiteral("Vielen Dank für Ihren Besuch!")), style::centerBold);
    if (hasText(o.companyWebsite))
        out.text(*o.companyWebsite, style::center);
    out.cut();
    return out.take();
}

}  // namespace vpos::layout
