/*
 * Turns a seat's log into what its cards say, in functions without state of their own.
 * relevantEntries() comes first, as it picks the cart and drops the actions without a card;
 * kitchenSendNumbers() then numbers the list it returned, and cardTitle() takes the number that
 * belongs to its entry. The remaining functions map an action, a seat id or an amount to its
 * label, colour, icon or text.
 */
#include "features/bonier_protokoll/presentation/bonier_protokoll_view.h"

#include "features/map/presentation/amount_text.h"
#include "shared/theme/material_colors.h"

#include <QHash>

namespace vpos::bonier {

namespace {

// Lists the actions one by one without a default, so a compiler that checks enum switches can
// point out a newly added action. A value outside the list gets no card.
bool isShown(BonierAction action)
{
    switch (action) {
    case BonierAction::itemRemoved:
    case BonierAction::itemSentToKitchen:
    case BonierAction::cartCleared:
    case BonierAction::cartTransferred:
    case BonierAction::cartTransferredOut:
    case BonierAction::cartTransferredIn:
    case BonierAction::cartPaid:
        return true;
    case BonierAction::itemAdded:
    case BonierAction::itemQuantityChanged:
    case BonierAction::cartCreated:
        return false;
    }
    return false;
}

}  // namespace

std::vector<BonierEntry> relevantEntries(const std::vector<BonierEntry>& entries)
{
    // The carts in order of their first entry, with their counts.
    std::vector<QString> carts;
    // The hash has no order of its own, so the vector keeps the order of first appearance, which
    // settles ties below.
    QHash<QString, int> counts;
    for (const BonierEntry& entry : entries) {
        if (!counts.contains(entry.cartId))
            carts.push_back(entry.cartId);
        ++counts[entry.cartId];
    }
    std::optional<QString> only;
    // Hidden actions count too: a cart with three additions wins over one with two payments,
    // although the additions make no cards. With one cart or an empty log no choice is made and
    // the action alone decides.
    if (carts.size() >= 2) {
        QString best = carts.front();
        // Strictly greater, so on equal counts the cart that appeared first stays.
        for (const QString& cart : carts)
            if (counts.value(cart) > counts.value(best))
                best = cart;
        only = best;
    }
    std::vector<BonierEntry> out;
    for (const BonierEntry& entry : entries)
        if ((!only || entry.cartId == *only) && isShown(entry.action))
            out.push_back(entry);
    return out;
}

std::vector<int> kitchenSendNumbers(const std::vector<BonierEntry>& entries)
{
    std::vector<int> numbers(entries.size(), 0);
    int next = 1;
    // Runs backwards; the test comes before the decrement, so the unsigned index ends at 0 without
    // wrapping and an empty list is skipped. Send, payment, send gives 2, 0, 1.
    for (std::size_t i = entries.size(); i-- > 0;)
        if (entries[i].action == BonierAction::itemSentToKitchen)
            numbers[i] = next++;
    return numbers;
}

QString actionLabel(BonierAction action)
{
    // Covers the actions that relevantEntries() drops as well; a value outside the enum's names
    // gives an empty text.
    switch (action) {
    case BonierAction::itemAdded: return QStringLiteral("Hinzugefügt");
    case BonierAction::itemRemoved: return QStringLiteral("Entfernt");
    case BonierAction::itemQuantityChanged: return QStringLiteral("Menge geändert");
    case BonierAction::itemSentToKitchen: return QStringLiteral("An Küche");
    case BonierAction::cartCreated: return QStringLiteral("Erstellt");
    case BonierAction::cartCleared: return QStringLiteral("Geleert");
    case BonierAction::cartTransferred: return QStringLiteral("Transferiert");
    case BonierAction::cartTransferredOut: return QStringLiteral("Umgebucht");
    case BonierAction::cartTransferredIn: return QStringLiteral("Erhalten");
    case BonierAction::cartPaid: return QStringLiteral("Bezahlt");
    }
    return {};
}

QString cardTitle(const BonierEntry& entry, int kitchenNumber)
{
    // The number matters for a kitchen send alone; the 0 that other entries carry does not reach
    // the title.
    if (entry.action == BonierAction::itemSentToKitchen)
        return QStringLiteral("Bestellung #") + QString::number(kitchenNumber);
    return actionLabel(entry.action);
}

QColor actionColor(BonierAction action, bool dark)
{
    using material::Hue;
    const int shade = dark ? 400 : 600;
    switch (action) {
    case BonierAction::itemAdded: return material::color(Hue::Green, shade);
    case BonierAction::itemRemoved: return material::color(Hue::Red, shade);
    case BonierAction::itemQuantityChanged: return material::color(Hue::Orange, shade);
    case BonierAction::itemSentToKitchen: return material::color(Hue::Blue, shade);
    case BonierAction::cartCreated: return material::color(Hue::Purple, shade);
    case BonierAction::cartCleared: return material::color(Hue::Grey, shade);
    case BonierAction::cartTransferred: return material::color(Hue::Teal, shade);
    case BonierAction::cartTransferredOut: return material::color(Hue::Orange, shade);
    case BonierAction::cartTransferredIn: return material::color(Hue::Cyan, shade);
    // Payment and addition share green, so payment takes a shade of its own to stay distinct.
    case BonierAction::cartPaid: return material::color(Hue::Green, dark ? 300 : 700);
    }
    return material::grey(shade);
}

bool isTransfer(BonierAction action)
{
    return action == BonierAction::cartTransferred || action == BonierAction::cartTransferredOut ||
           action == BonierAction::cartTransferredIn;
}

const char* actionIcon(BonierAction action)
{
    // The groups do not overlap, so the order of the tests does not affect the result; what
    // matches none of them gets the receipt.
    if (action == BonierAction::itemSentToKitchen)
        return "restaurant";
    if (action == BonierAction::cartPaid)
        return "payments";
    if (isTransfer(action))
        return "swap_horiz";
    if (action == BonierAction::itemRemoved || action == BonierAction::cartCleared)
        return "remove_circle_outline";
    return "receipt_long";
}

QString seatName(const QString& seatId, const QHash<QString, QString>& names)
{
    // The id must match a key exactly. A name that was loaded empty is returned as it is and does
    // not fall back to the id.
    const auto it = names.constFind(seatId);
    if (it != names.constEnd())
        return *it;
    // "branch/seats/T4" gives "T4"; an id without a slash comes back whole.
    return seatId.section(QLatin1Char('/'), -1);
}

QString euroAmount(double amount) { return QStringLiteral("€") + formatPointAmount(amount); }

}  // namespace vpos::bonier
