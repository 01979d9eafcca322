#pragma once
// The table map's rules, as plain functions of the map data and the current
// time: which seat is occupied and since when, the tile colours, the room
// groups and sections a waiter can pick, how a stored choice is corrected
// when the map changed, and where a branch lands (map, kiosk, special
// bookings). The screen derives everything it shows from these on every
// refresh; nothing here keeps state.
#include "core/models/cart.h"
#include "core/models/map_data.h"
#include "core/models/seat.h"
#include "core/models/section.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::tablemap {

// --- seats and carts -------------------------------------------------------

// The seat id with one leading "/seat/" removed; any other id is its own key.
QString seatKey(const QString& seatId);

// Whether a cart keeps its seat occupied: status "active" or "checkout" and at
// least one line.
bool isOpenCart(const Cart& cart);

// The first cart of the map, in list order, that is open and whose seat has
// the seat's key; null when the seat is free.
const Cart* activeCartForSeat(const QString& seatId, const MapData& map);
bool isSeatOccupied(const QString& seatId, const MapData& map);

// The first open cart of every seat key, built once per map data. Gives the
// same answers as activeCartForSeat without walking all carts per seat.
class ActiveCarts {
public:
    ActiveCarts() = default;
    explicit ActiveCarts(const MapData& map);
    const Cart* forSeat(const QString& seatId) const;
    bool isOccupied(const QString& seatId) const { return forSeat(seatId) != nullptr; }

private:
    QHash<QString, const Cart*> m_bySeatKey;
};

// --- ages --------------------------------------------------------------------

// The time stamp of the text when it parses as ISO 8601 and is plausible:
// year 2024 or later (of its UTC form when the text carries a zone), and no
// more than 300 seconds after now.
std::optional<QDateTime> plausibleTimestamp(const QString& text, const QDateTime& now);
bool isReasonableCartTimestamp(const QDateTime& timestamp, const QDateTime& now);

// The cart's last activity, as stored: the latest plausible `addedAt` of its
// lines (the first of equal ones), else a plausible `createdAt`, else a
// plausible `updatedAt`; none without cart or without any.
std::optional<QString> cartLastItemAt(const Cart* cart, const QDateTime& now);

// Whole minutes from the stamp to now (cut towards zero, 0 for a stamp a
// little ahead); none when the stamp is missing, unreadable or implausible.
std::optional<int> minutesSince(const std::optional<QString>& timestamp, const QDateTime& now);

// "<1m", "45m", "2h", "1h 05m"; "" when the stamp is missing, unreadable or
// implausible.
QString formatOccupiedDuration(const std::optional<QString>& timestamp, const QDateTime& now);

// --- tile colours --------------------------------------------------------------

struct TileColors {
    QColor fill;
    QColor border;
    QColor text;
    QColor status;
    QColor accent;
    QColor badgeFill;
    QColor badgeBorder;
    bool operator==(const TileColors&) const = default;
};

// Blue below 30 minutes, amber from 30 to 59, red from 60.
TileColors occupiedColors(int minutes);
TileColors freeColors();

// The initials of the staff member (ids compared without their first
// "/staff/"); none for no or an unknown staff id.
std::optional<QString> staffInitials(const std::optional<QString>& staffId, const MapData& map);

// Everything a seat tile shows, for one seat at one moment.
struct SeatTileState {
    bool occupied = false;
    QString ageText;            // "" when free or without a plausible stamp
    std::optional<int> minutes; // only for an occupied seat with a plausible stamp
    std::optional<QString> initials;
    TileColors colors;
    bool operator==(const SeatTileState&) const = default;
};
SeatTileState seatTileState(const Seat& seat, const ActiveCarts& carts, const MapData& map, const QDateTime& now);

// Minutes for the floor plan: 0 for a free seat or one without a plausible stamp.
int seatMinutes(const QString& seatId, const ActiveCarts& carts, const QDateTime& now);

// --- grid geometry -------------------------------------------------------------

struct GridGeometry {
    int columns = 2;
    int spacing = 16;
    int nameSize = 28;
    int statusSize = 12;
    bool operator==(const GridGeometry&) const = default;
};
// By the width of the grid area (not the window). Tiles are 4:3.
GridGeometry gridGeometry(double width);

// --- sections and room groups ----------------------------------------------------

enum class SectionKind { Table, PreOrders, Customers, SpecialBookings };

// The kind by substring of the section id, tested pre-orders, customers,
// special bookings (the order that picks a section's icon and list).
SectionKind sectionKind(const QString& sectionId);
// The kind that picks what a section shows: special bookings are tested first,
// then pre-orders, then customers.
SectionKind sectionContentKind(const QString& sectionId);
inline bool isTableSection(const Section& section) { return sectionKind(section.id) == SectionKind::Table; }

inline const QString kPreOrdersGroupId = QStringLiteral("__pre-orders__");
inline const QString kCustomersGroupId = QStringLiteral("__customers__");
inline const QString kSpecialBookingsGroupId = QStringLiteral("__special-bookings__");

struct RoomGroupEntry {
    QString id;
    QString name;
    bool operator==(const RoomGroupEntry&) const = default;
};

// The room group of a section, none when it has none (an empty text counts as none).
std::optional<QString> roomGroupOf(const Section& section);

// Pre-orders due around now: scheduled strictly after now - 15 min and strictly
// before now + 60 min.
int duePreOrderCount(const MapData& map, const QDateTime& now);

// The real room groups in order of first appearance among the table sections,
// then the pseudo groups of the booking sections that exist.
std::vector<RoomGroupEntry> roomGroupEntries(const MapData& map, const QDateTime& now);

// The sections listed for the selected room group, in map order.
std::vector<const Section*> visibleSections(const MapData& map, const std::optional<QString>& selectedRoomGroupId);

// The visible section with the selected id, else the first visible one; null
// when none is visible.
const Section* currentSection(const std::vector<const Section*>& visible, const std::optional<QString>& selectedSectionId);

// The map's active seats of a section, in map order.
std::vector<const Seat*> activeSeatsOfSection(const MapData& map, const QString& sectionId);

struct Occupancy {
    int occupied = 0;
    int total = 0;
    bool operator==(const Occupancy&) const = default;
};
Occupancy sectionOccupancy(const MapData& map, const QString& sectionId, const ActiveCarts& carts);

// What the screen changes after a build whose stored choice no longer fits:
// a room group that is not among the entries becomes the first entry, a
// section that is not visible becomes the first visible section. Nothing set
// means nothing to change.
struct SelectionCorrection {
    std::optional<QString> roomGroupId;
    std::optional<QString> sectionId;
    bool isEmpty() const { return !roomGroupId && !sectionId; }
};
SelectionCorrection correctSelection(const std::vector<RoomGroupEntry>& entries,
                                     const std::vector<const Section*>& visible,
                                     const std::optional<QString>& selectedRoomGroupId,
                                     const std::optional<QString>& selectedSectionId);

// The selection after every correction a build would queue: a stored room
// group that vanished gives way to the first entry, and then a section that is
// not visible in the (new) group to the group's first section.
struct MapSelection {
    std::optional<QString> roomGroupId;
    std::optional<QString> sectionId;
    bool operator==(const MapSelection&) const = default;
};
MapSelection settledSelection(const MapData& map, const std::vector<RoomGroupEntry>& entries, MapSelection selection);

// The section chosen with a room group from the sidebar: the first table
// section of that group (none for a pseudo group).
std::optional<QString> sectionForSidebarRoomGroup(const MapData& map, const QString& roomGroupId);
// The section chosen with a room-group chip of the narrow layout: the first
// section of a pseudo group's kind, or the first section of any kind in the group.
std::optional<QString> sectionForNarrowRoomGroup(const MapData& map, const QString& roomGroupId);

// Whether the floor plan has something to show for the selected room group.
bool hasFloorPlan(const MapData& map, const std::optional<QString>& selectedRoomGroupId);

// --- landing and stored choices ---------------------------------------------------

enum class MapLanding {
    Map,              // the ordinary map
    Kiosk,            // kiosk branch, or a map without sections or seats
    SpecialBookings,  // every section is a special-bookings section
};
MapLanding mapLanding(const MapData& map);

// "grid", "plan" or "open"; anything else stored reads as "grid".
QString viewModeFromStored(const std::optional<QString>& stored);

// Which parts of the header the window width allows.
struct HeaderLayout {
    bool showStaffName = false;   // at least 800 pixels
    bool showLogo = false;        // wider than 600 pixels
    bool showViewSwitch = false;  // at least 360 pixels
    bool offerPlan = false;       // at least 800 pixels
    bool operator==(const HeaderLayout&) const = default;
};
HeaderLayout headerLayout(int windowWidth);
// The body's wide layout (side bar or room-group chips) from 800 pixels of body width.
inline bool isWideBody(int bodyWidth) { return bodyWidth >= 800; }

// What the header says of a map whose last answer from the server is older
// than a minute: "Stand: vor 2 Min. – keine Antwort vom Server", from an hour
// on the time of that answer ("Stand: 14:05 Uhr – …", with the day when it
// was not today). None while the map is younger (or the clock went back).
std::optional<QString> staleMapNote(const QDateTime& lastAnswerAt, const QDateTime& now);

}  // namespace vpos::tablemap
