/*
 * Builds the kitchen ticket as a block of ESC/POS bytes. One Builder passes through the head, the
 * items and the closing rule in paper order, and its bytes are taken out after the cut. Setup has
 * to come before the first text.
 */
#include "core/services/printing/layouts.h"

namespace vpos::layout {

using namespace escpos;

namespace {

void headSection(Builder& out, const QString& staffName, const QString& tableName, const QDateTime& dateTime, const QString& title,
                 const KitchenTicketOptions& options, const PrinterProfile& profile)
{
    // The title itself is only for the log; a cancellation is marked.
    if (title.toUpper().contains(QLatin1String("STORNO")))
        out.text(u"STORNO", style::leftBold);
    if (options.showTableName && !tableName.isEmpty())
        out.text(QStringLiteral("Tisch: ") + tableName, style::leftBoldDouble);
    out.text(QStringLiteral("Mitarbeiter: ") + staffName, style::left);
    out.text(formatDate(dateTime) + QLatin1Char(' ') + formatTime(dateTime), style::left);
    out.rule(profile);
    out.feed(1);
}

void itemSection(Builder& out, const ReceiptItem& item)
{
    out.text(QString::number(item.quantity) + QStringLiteral("x ") + item.productName, style::leftBold);
    if (item.notes && !item.notes->isEmpty())
        out.text(QStringLiteral("  → ") + *item.notes, style::left);
    if (item.modifiers) {
        for (const ReceiptSide& side : *item.modifiers)
            out.text(QStringLiteral("  + ") + side.name, style::left);
    }
    // ESC d 1 prints the buffer and feeds one line, which sets the items apart.
    out.raw("\x1B\x64\x01");
}

}  // namespace

QByteArray buildKitchenTicket(const std::vector<ReceiptItem>& items, const QString& staffName, const QString& tableName,
                              const QDateTime& dateTime, const QString& title, const KitchenTicketOptions& options,
                              const PrinterProfile& profile)
{
    Builder out;
    out.initialize();
    // Comes after initialize(), because a printer reset also puts the code page back; the other
    // way round the selection would be lost before any text.
    out.selectCodePage858();
    headSection(out, staffName, tableName, dateTime, title, options, profile);
    for (const ReceiptItem& item : items)
        itemSection(out, item);
    out.rule(profile);
    // ESC d 3 feeds three lines, so the closing rule is past the cutter before the cut.
    out.raw("\x1B\x64\x03");
    out.cut();
    return out.take();
}

}  // namespace vpos::layout
