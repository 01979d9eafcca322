#pragma once
// The kitchen monitor's rules, as plain functions of the map data and the
// current time: which lines are pending and where they are made (kitchen or
// bar), which carts show under which tab and in which order, when the chime
// sounds, and what a card shows (its work, its age and the age's colour).
// The screen and its cards derive everything they show from these.
#include "core/models/cart.h"
#include "core/models/map_data.h"
#include "core/models/seat.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::monitor {

// The monitor's tabs: "Alle", "Küche", "Bar".
enum class MonitorFilter { all, kitchen, bar };
QString filterLabel(MonitorFilter filter);

// --- lines ---------------------------------------------------------------------

// `quantity` less `acceptedQuantity` (absent: 0); the line is pending while it is above 0.
int pendingQuantity(const CartItem& item);
bool isPending(const CartItem& item);
// A bar line has a VAT rate of exactly 20; every other line is made in the kitchen.
bool isBarLine(const CartItem& item);
// Cart id + ":" + product id + ":" + pending quantity.
QString pendingKey(const Cart& cart, const CartItem& item);

// --- carts -----------------------------------------------------------------------

// Whether the cart shows under the filter: not being completed, status exactly
// "checkout", at least one line, at least one pending line, and under
// `kitchen` (`bar`) at least one pending kitchen (bar) line.
bool isShown(const Cart& cart, MonitorFilter filter, const QSet<QString>& completingIds);
// The carts that show, in the order of the map data.
std::vector<const Cart*> filteredCarts(const std::vector<Cart>& carts, MonitorFilter filter,
                                       const QSet<QString>& completingIds);
int countByFilter(const std::vector<Cart>& carts, MonitorFilter filter, const QSet<QString>& completingIds);
// The pending keys of every line of the carts (all lines, whatever the tab).
QSet<QString> pendingKeys(const std::vector<const Cart*>& carts);
// Oldest first by `createdAt`, compared as texts; equal ones keep their order.
void sortByCreatedAt(std::vector<const Cart*>& carts);

// The chime: the first keys the monitor sees after it opened are silent (the
// work was there before); after that every build whose keys hold one that the
// last build lacked chimes, also when the last build showed nothing.
class ChimeMemory {
public:
    // Whether these keys chime; remembers them for the next build.
    bool update(QSet<QString> keys);
    bool hasSeenData() const { return m_seenData; }

private:
    QSet<QString> m_last;
    bool m_seenData = false;
};

// --- seats ---------------------------------------------------------------------

// The seats and sections of one map by id, made once for all its carts.
// The map must outlive it.
class SeatIndex {
public:
    explicit SeatIndex(const MapData& map);
    // The first seat of the map whose id equals the cart's seat id; null when none.
    const Seat* seatOf(const Cart& cart) const { return m_seats.value(cart.seatId, nullptr); }
    // The name of the first section whose id equals the seat's section; none without seat or match.
    std::optional<QString> sectionNameOf(const Seat* seat) const;

private:
    QHash<QString, const Seat*> m_seats;
    QHash<QString, const Section*> m_sections;
};

// --- a card ----------------------------------------------------------------------

// What the kitchen and the bar still have to make: for every pending line, in
// order, a copy that differs only in its quantity, which is the pending one.
struct MonitorWork {
    std::vector<CartItem> kitchen;
    std::vector<CartItem> bar;
};
MonitorWork categorizeItems(const Cart& cart);

// The seat's name ("Unbekannt" without seat), followed by " • " and the
// section's name when there is one.
QString cardTitle(const std::optional<QString>& seatName, const std::optional<QString>& sectionName);

// Whole minutes from `createdAt` to now, cut toward zero (negative for a stamp
// ahead of now); none when the text is no ISO-8601 time stamp.
std::optional<int> ageMinutes(const QString& createdAt, const QDateTime& now);

// Grey without age, green below 10 minutes, orange from 10, red from 20.
enum class AgeTone { none, fresh, waiting, late };
AgeTone ageTone(std::optional<int> minutes);
// "" without age; "Gerade eben" below a minute; "1 Min", "59 Min"; "2h 5m".
QString elapsedText(std::optional<int> minutes);

// The side names joined by ", "; "" without sides.
QString sidesText(const CartItem& item);
// "+Name" for a modifier of type "addition", "-Name" for any other, joined by ", ".
QString modifiersText(const CartItem& item);

// "Keine offenen Bestellungen für alle Bereiche" / "die Küche" / "die Bar".
QString emptyNoticeText(MonitorFilter filter);

// Columns of the card grid by the available width: 1 below 500, 2 from 500,
// 3 from 800, 4 from 1100, 5 from 1400.
int gridColumns(double width);
// Cards keep a width-to-height ratio of 1.1.
inline constexpr double kCardAspect = 1.1;

}  // namespace vpos::monitor
