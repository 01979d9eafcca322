#pragma once
// What the booking-log screen shows of a seat's log, as plain functions: which
// entries make cards, how kitchen sends are numbered, and each action's label,
// colour and icon.
#include "core/models/bonier_protokoll.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <vector>

namespace vpos::bonier {

// The entries worth a card: of the cart with the most entries (the first of
// equal ones) when the log holds several carts, and only removals, kitchen
// sends, clearings, transfers and payments, in log order.
std::vector<BonierEntry> relevantEntries(const std::vector<BonierEntry>& entries);

// The number of each kitchen send, counted from the end of the list (the last
// send is #1); 0 for every other entry. One number per entry, in list order.
std::vector<int> kitchenSendNumbers(const std::vector<BonierEntry>& entries);

// "Hinzugefügt", "Entfernt", "An Küche", ...
QString actionLabel(BonierAction action);
// The card's title: "Bestellung #<n>" for a kitchen send, the label otherwise.
QString cardTitle(const BonierEntry& entry, int kitchenNumber);
// Shade 400 in the dark theme and 600 in the light one (paid: 300 and 700).
QColor actionColor(BonierAction action, bool dark);
// One icon per group: kitchen send, paid, transfer, removal, other.
const char* actionIcon(BonierAction action);
bool isTransfer(BonierAction action);

// The seat's loaded name, else the last "/"-separated segment of its id.
QString seatName(const QString& seatId, const QHash<QString, QString>& names);

// "€12.50": two decimals and a decimal point, as the log prints amounts.
QString euroAmount(double amount);

}  // namespace vpos::bonier
