#pragma once
// Lines laid out in columns that stay within the printer's width. A value
// column (a price, a count) is never cut: when a value is wider than its
// column, the column grows and the text column beside it (an article name,
// a label) gives up the room and is cut with "…". Every layout of the till
// (network printer, Windows queue) builds its column lines with these, so a
// price of 100,00 € on a 42-column printer never wraps on paper.
#include "core/services/printing/printer_model.h"
#include "core/services/printing/receipt_records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vpos::layout {

// Which printer a layout is for. The layouts of a Windows printer queue are
// those of a network printer except that amounts have a decimal point
// (18.90; rate labels keep their comma), no logo is printed, a closing's
// negative payment amount reads "€-3.20", and nothing is logged.
enum class LayoutForm { networkPrinter, windowsQueue };

// 18.9 -> "18,90", or "18.90" for a Windows queue.
QString amountText(double amount, LayoutForm form = LayoutForm::networkPrinter);
// "€ 18,90": the price form of the customer receipt.
QString euroText(double amount, LayoutForm form = LayoutForm::networkPrinter);

// The label left, the value right-aligned in a column of `valueWidth`, or as
// wide as the value and one blank when it is wider; the label is padded or
// cut ("…") to the room left. The line is `width` characters long as long as
// the value and its blank fit into `width`.
QString labelValueLine(const QString& label, const QString& value, int width, int valueWidth);

// A text of double-width characters and an amount at its right, in
// `doubleWidthChars` columns (blanks between, at least one). Empty when even
// that one blank does not leave room: the caller then prints the line in
// normal size.
QString doubleWidthLine(const QString& label, const QString& value, int doubleWidthChars);

// The article table of a customer receipt: quantity, name, unit price and
// line total. The widths are chosen once for all lines of a receipt, so the
// columns line up under the head: the price columns are as wide as the
// printer's price width or the longest price, the quantity column holds the
// longest quantity with a blank after it, and the name column takes the rest.
// When that leaves the name fewer than eight characters, each article prints
// its name on one line and its prices right-aligned on the next.
class ArticleColumns {
public:
    static ArticleColumns fit(const std::vector<ReceiptItem>& items, const PrinterProfile& profile,
                              LayoutForm form = LayoutForm::networkPrinter);

    // The bold column head: one line, or two in the stacked form.
    QStringList header() const;
    // One line per article, or two in the stacked form.
    QStringList rows(const ReceiptItem& item) const;

    int quantityWidth() const { return m_quantity; }
    int nameWidth() const { return m_name; }
    bool stacked() const { return m_stacked; }

private:
    QString prices(const QString& unitPrice, const QString& total) const;

    int m_width = 0;
    int m_quantity = 4;
    int m_name = 0;
    int m_unitPrice = 0;
    int m_total = 0;
    bool m_stacked = false;
    LayoutForm m_form = LayoutForm::networkPrinter;
};

}  // namespace vpos::layout
