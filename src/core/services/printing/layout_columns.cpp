/*
 * Builds column lines by counting characters, padding texts and cutting labels and names where
 * room runs out. For the article table, ArticleColumns::fit measures all items first, using the
 * same quantity and price texts that rows prints later. header and rows then only apply the stored
 * widths, so both must come from the same fitted object, and an item that was not measured may
 * break the alignment.
 */
#include "core/services/printing/layout_columns.h"

#include "core/services/printing/escpos.h"

#include <algorithm>

namespace vpos::layout {

using escpos::cutWithEllipsis;
using escpos::padLeft;
using escpos::padRight;

namespace {

// Below this the article name is unreadable beside its prices.
constexpr int kMinNameWidth = 8;

QString quantityText(const ReceiptItem& item)
{
    return QString::number(item.quantity) + QLatin1Char('x');
}

}  // namespace

QString amountText(double amount, LayoutForm form)
{
    QString text = escpos::formatPrice(amount);
    if (form == LayoutForm::windowsQueue)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

QString euroText(double amount, LayoutForm form)
{
    return QStringLiteral("€ ") + amountText(amount, form);
}

QString labelValueLine(const QString& label, const QString& value, int width, int valueWidth)
{
    // A value exactly as wide as its column also gets the extra blank, or it would touch the
    // label. With width 42, valueWidth 10 and a value of 10 characters, the column is 11 and the
    // label has 31.
    const int column = value.size() < valueWidth ? valueWidth : int(value.size()) + 1;
    // When the value alone is wider than the line, the label shrinks to nothing and the line runs
    // over the width.
    const int room = std::max(0, width - column);
    return padRight(cutWithEllipsis(label, room), room) + padLeft(value, column);
}

QString doubleWidthLine(const QString& label, const QString& value, int doubleWidthChars)
{
    // Nothing is cut here: in 21 columns a label of 5 and a value of 8 leave 8 blanks, while a
    // label of 13 leaves none and gives the empty result.
    const int blanks = doubleWidthChars - int(label.size()) - int(value.size());
    if (blanks < 1)
        return {};
    return label + QString(blanks, QLatin1Char(' ')) + value;
}

ArticleColumns ArticleColumns::fit(const std::vector<ReceiptItem>& items, const PrinterProfile& profile, LayoutForm form)
{
    ArticleColumns c;
    c.m_form = form;
    c.m_width = profile.charsPerLine;
    c.m_unitPrice = profile.priceWidth;
    c.m_total = profile.priceWidth;
    int longestQuantity = 0;
    for (const ReceiptItem& item : items) {
        longestQuantity = std::max(longestQuantity, int(quantityText(item).size()));
        // The width is measured on the finished text, currency sign included, so the columns can
        // only grow beyond the profile's price width.
        c.m_unitPrice = std::max(c.m_unitPrice, int(euroText(item.unitPrice, form).size()));
        c.m_total = std::max(c.m_total, int(euroText(item.totalPrice, form).size()));
    }
    // "12x " fits the head's "Anz "; a longer count keeps a blank before the name.
    c.m_quantity = std::max(4, longestQuantity + 1);
    // Each 1 is the blank before a price column. On 42 columns with quantity 4 and both prices 7
    // wide, the name gets 22.
    c.m_name = c.m_width - c.m_quantity - 1 - c.m_unitPrice - 1 - c.m_total;
    if (c.m_name < kMinNameWidth) {
        c.m_stacked = true;
        // The prices move to their own line, so the name gets all that follows the quantity. The
        // price widths stay as measured and still line up between articles.
        c.m_name = c.m_width - c.m_quantity;
    }
    return c;
}

QString ArticleColumns::prices(const QString& unitPrice, const QString& total) const
{
    return padLeft(unitPrice, m_unitPrice) + QLatin1Char(' ') + padLeft(total, m_total);
}

QStringList ArticleColumns::header() const
{
    const QString names = padRight(QStringLiteral("Anz"), m_quantity) + QStringLiteral("Artikel");
    const QString priceHeads = prices(QStringLiteral("EP"), QStringLiteral("Betrag"));
    if (m_stacked)
        return {names, padLeft(priceHeads, m_width)};
    // The first cell spans quantity and name together, which puts the price heads at the same
    // position as the prices in rows.
    return {padRight(names, m_quantity + m_name) + QLatin1Char(' ') + priceHeads};
}

QStringList ArticleColumns::rows(const ReceiptItem& item) const
{
    // Padding short names to the full width is what keeps the prices in place; the stacked form
    // has nothing to the right and trims the padding again.
    const QString name = padRight(quantityText(item), m_quantity) + padRight(cutWithEllipsis(item.productName, m_name), m_name);
    const QString itemPrices = prices(euroText(item.unitPrice, m_form), euroText(item.totalPrice, m_form));
    if (m_stacked)
        return {name.trimmed(), padLeft(itemPrices, m_width)};
    return {name + QLatin1Char(' ') + itemPrices};
}

}  // namespace vpos::layout
