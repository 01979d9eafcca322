/*
 * Works out what the table map shows: occupied seats and their age, tile colours, the room groups
 * and sections on offer, the corrected selection, and the landing and header choices. The current
 * time is passed in where it matters, so results depend on the arguments alone. ActiveCarts
 * indexes the carts once, and tiles, ages and occupancy counts look seats up there. A selection
 * runs from roomGroupEntries and visibleSections into correctSelection, which settledSelection
 * repeats until nothing changes. Returned pointers to carts, seats and sections point into the
 * MapData, which must outlive them unchanged.
 */
#include "features/map/models/table_map_rules.h"

#include "core/models/date_time.h"

#include <QSet>

#include <algorithm>

namespace vpos::tablemap {

namespace {

const QString kSeatPrefix = QStringLiteral("/seat/");
const QString kStaffPrefix = QStringLiteral("/staff/");
const QLatin1String kPreOrdersMark("pre-orders-bookings");
const QLatin1String kCustomersMark("customers-bookings");
const QLatin1String kSpecialMark("special-bookings");

// A stamp up to five minutes ahead of now is still accepted, which absorbs small differences
// between clocks.
constexpr qint64 kFutureToleranceSecs = 300;

// Removes the first occurrence wherever it stands, not just at the start, and leaves text without
// it unchanged. Both sides of the staff comparison go through it, so prefixed and bare ids match.
QString withoutFirst(const QString& text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at < 0)
        return text;
    QString out = text;
    out.remove(at, part.size());
    return out;
}

// QColor::fromRgb ignores the alpha bits, so the six-digit literals below come out opaque.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

}  // namespace

// --- seats and carts -------------------------------------------------------

QString seatKey(const QString& seatId)
{
    // "/seat/12" and "12" both give "12", so a cart finds its seat whichever form either of them
    // uses.
    return seatId.startsWith(kSeatPrefix) ? seatId.mid(kSeatPrefix.size()) : seatId;
}

// A cart without items is not open, so it leaves its seat free whatever its status.
bool isOpenCart(const Cart& cart)
{
    return (cart.status == QLatin1String("active") || cart.status == QLatin1String("checkout")) && !cart.items.empty();
}

// Scans the carts for one seat and picks the first open one in map order, the same choice
// ActiveCarts makes. For many seats the index saves repeating this scan.
const Cart* activeCartForSeat(const QString& seatId, const MapData& map)
{
    const QString key = seatKey(seatId);
    for (const Cart& cart : map.carts) {
        // Carts without a seat are passed over, so an empty seat id finds nothing.
        if (cart.seatId.isEmpty() || seatKey(cart.seatId) != key)
            continue;
        if (isOpenCart(cart))
            return &cart;
    }
    return nullptr;
}

bool isSeatOccupied(const QString& seatId, const MapData& map)
{
    return activeCartForSeat(seatId, map) != nullptr;
}

// The index holds pointers into map.carts and not copies; changing or destroying that vector
// invalidates it.
ActiveCarts::ActiveCarts(const MapData& map)
{
    m_bySeatKey.reserve(qsizetype(map.carts.size()));
    for (const Cart& cart : map.carts) {
        if (cart.seatId.isEmpty() || !isOpenCart(cart))
            continue;
        // The first open cart of a seat wins; later ones stay unseen.
        const QString key = seatKey(cart.seatId);
        if (!m_bySeatKey.contains(key))
            m_bySeatKey.insert(key, &cart);
    }
}

const Cart* ActiveCarts::forSeat(const QString& seatId) const
{
    return m_bySeatKey.value(seatKey(seatId), nullptr);
}

// --- ages --------------------------------------------------------------------

bool isReasonableCartTimestamp(const QDateTime& timestamp, const QDateTime& now)
{
    // A stamp without a zone is judged by its year as written; one with a zone
    // by the year of its UTC form.
    const int year = timestamp.timeSpec() == Qt::LocalTime ? timestamp.date().year() : timestamp.toUTC().date().year();
    // An invalid date has year 0 and is refused here as well.
    if (year < 2024)
        return false;
    return timestamp <= now.addSecs(kFutureToleranceSecs);
}

std::optional<QDateTime> plausibleTimestamp(const QString& text, const QDateTime& now)
{
    // Empty, unreadable and implausible text all end as "no time", so callers have one case to
    // handle.
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed || !isReasonableCartTimestamp(*parsed, now))
        return std::nullopt;
    return parsed;
}

// Finds the newest plausible item stamp and returns it as originally written, not reformatted.
// Without one it falls back to the cart's creation time, then to its last update, each under the
// same plausibility test.
std::optional<QString> cartLastItemAt(const Cart* cart, const QDateTime& now)
{
    if (!cart)
        return std::nullopt;
    std::optional<QString> latestText;
    QDateTime latest;
    for (const CartItem& item : cart->items) {
        if (!item.addedAt)
            continue;
        const std::optional<QDateTime> at = plausibleTimestamp(*item.addedAt, now);
        if (!at)
            continue;
        // The first hit is taken without a comparison because latest is still invalid then. On
        // equal times the earlier item stays.
        if (!latestText || *at > latest) {
            latest = *at;
            latestText = *item.addedAt;
        }
    }
    if (latestText)
        return latestText;
    if (plausibleTimestamp(cart->createdAt, now))
        return cart->createdAt;
    if (plausibleTimestamp(cart->updatedAt, now))
        return cart->updatedAt;
    return std::nullopt;
}

std::optional<int> minutesSince(const std::optional<QString>& timestamp, const QDateTime& now)
{
    if (!timestamp)
        return std::nullopt;
    const std::optional<QDateTime> at = plausibleTimestamp(*timestamp, now);
    if (!at)
        return std::nullopt;
    const qint64 minutes = at->msecsTo(now) / 60000;  // integer division cuts towards zero
    // A stamp accepted within the tolerance may lie ahead of now: three minutes ahead gives -3,
    // which is raised to 0.
    return int(std::max<qint64>(minutes, 0));
}

QString formatOccupiedDuration(const std::optional<QString>& timestamp, const QDateTime& now)
{
    if (!timestamp)
        return QString();
    const std::optional<QDateTime> at = plausibleTimestamp(*timestamp, now);
    if (!at)
        return QString();
    const qint64 ms = at->msecsTo(now);
    // Reached by stamps slightly ahead of now, which the plausibility test lets through.
    if (ms < 0)
        return QStringLiteral("<1m");
    const qint64 minutes = ms / 60000;
    if (minutes < 1)
        return QStringLiteral("<1m");
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    // 3,900,000 ms are 65 minutes, hence 1 hour and a rest of 5, shown as "1h 05m"; exactly 120
    // minutes become "2h".
    const qint64 hours = ms / 3600000;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QLatin1Char('h');
    return QStringLiteral("%1h %2m").arg(hours).arg(rest, 2, 10, QLatin1Char('0'));
}

// --- tile colours --------------------------------------------------------------

TileColors occupiedColors(int minutes)
{
    // The same limits of 30 and 60 minutes as floorPlanMarkerColors, so tiles and plan markers
    // change step together. The values are positional and must follow the field order of
    // TileColors.
    if (minutes < 30)
        return {rgb(0xE3F2FD), rgb(0x90CAF9), rgb(0x0D47A1), rgb(0x1976D2), rgb(0x1565C0), rgb(0xBBDEFB), rgb(0x64B5F6)};
    if (minutes < 60)
        return {rgb(0xFFF8E1), rgb(0xFFE082), rgb(0xFF6F00), rgb(0xFF8F00), rgb(0xFF6F00), rgb(0xFFECB3), rgb(0xFFD54F)};
    return {rgb(0xFFEBEE), rgb(0xEF9A9A), rgb(0xB71C1C), rgb(0xD32F2F), rgb(0xC62828), rgb(0xFFCDD2), rgb(0xE57373)};
}

TileColors freeColors()
{
    return {rgb(0xE8F5E9), rgb(0xA5D6A7), rgb(0x1B5E20), rgb(0x388E3C), rgb(0x2E7D32), rgb(0xC8E6C9), rgb(0x81C784)};
}

std::optional<QString> staffInitials(const std::optional<QString>& staffId, const MapData& map)
{
    // No staff id and an id that matches nobody both give no initials.
    if (!staffId || staffId->isEmpty())
        return std::nullopt;
    const QString wanted = withoutFirst(*staffId, kStaffPrefix);
    for (const Staff& member : map.staff)
        if (withoutFirst(member.id, kStaffPrefix) == wanted)
            return member.initials();
    return std::nullopt;
}

SeatTileState seatTileState(const Seat& seat, const ActiveCarts& carts, const MapData& map, const QDateTime& now)
{
    SeatTileState state;
    const Cart* cart = carts.forSeat(seat.id);
    state.occupied = cart != nullptr;
    // A free seat gets its colours and nothing else; minutes, age text and initials keep their
    // defaults.
    if (!cart) {
        state.colors = freeColors();
        return state;
    }
    const std::optional<QString> last = cartLastItemAt(cart, now);
    state.minutes = minutesSince(last, now);
    state.ageText = formatOccupiedDuration(last, now);
    state.initials = staffInitials(cart->staffId, map);
    // An occupied seat without a plausible stamp has no minutes and an empty age text, and is
    // coloured as if just occupied.
    state.colors = occupiedColors(state.minutes.value_or(0));
    return state;
}

// Gives 0 for a free seat and also for an occupied one without a plausible stamp, so 0 does not
// tell whether the seat is free.
int seatMinutes(const QString& seatId, const ActiveCarts& carts, const QDateTime& now)
{
    const Cart* cart = carts.forSeat(seatId);
    if (!cart)
        return 0;
    return minutesSince(cartLastItemAt(cart, now), now).value_or(0);
}

// --- grid geometry -------------------------------------------------------------

GridGeometry gridGeometry(double width)
{
    // Tested from the widest down, so each limit is the lower end of its band: 1100 falls into the
    // second, 799 into the fourth.
    if (width >= 1400)
        return {5, 16, 28, 12};
    if (width >= 1100)
        return {4, 16, 28, 12};
    if (width >= 800)
        return {4, 12, 22, 11};
    if (width >= 620)
        return {3, 16, 28, 12};
    return {2, 16, 28, 12};
}

// --- sections and room groups ----------------------------------------------------

SectionKind sectionKind(const QString& sectionId)
{
    // The marks may stand anywhere in the id, and the order decides when it holds several: with
    // both the pre-orders and the special mark it counts as pre-orders here.
    if (sectionId.contains(kPreOrdersMark))
        return SectionKind::PreOrders;
    if (sectionId.contains(kCustomersMark))
        return SectionKind::Customers;
    if (sectionId.contains(kSpecialMark))
        return SectionKind::SpecialBookings;
    return SectionKind::Table;
}

SectionKind sectionContentKind(const QString& sectionId)
{
    // The special mark is tested first, unlike in sectionKind, so an id holding it and another
    // mark can get a different kind from each function. mapLanding relies on this order.
    if (sectionId.contains(kSpecialMark))
        return SectionKind::SpecialBookings;
    if (sectionId.contains(kPreOrdersMark))
        return SectionKind::PreOrders;
    if (sectionId.contains(kCustomersMark))
        return SectionKind::Customers;
    return SectionKind::Table;
}

std::optional<QString> roomGroupOf(const Section& section)
{
    // An empty group text counts as no group, so it does not produce an entry of its own.
    if (!section.roomGroup || section.roomGroup->isEmpty())
        return std::nullopt;
    return section.roomGroup;
}

int duePreOrderCount(const MapData& map, const QDateTime& now)
{
    // Both ends are excluded: at 12:00 a pre-order counts when it is due after 11:45 and before
    // 13:00.
    const QDateTime from = now.addSecs(-15 * 60);
    const QDateTime until = now.addSecs(60 * 60);
    int count = 0;
    for (const Seat& seat : map.seats) {
        if (!seat.section.contains(kPreOrdersMark) || !seat.preOrderId || !seat.preOrderScheduledFor)
            continue;
        const std::optional<QDateTime> at = parseIsoDateTime(*seat.preOrderScheduledFor);
        // An unreadable time is not counted.
        if (at && *at > from && *at < until)
            ++count;
    }
    return count;
}

// Real room groups come first, in the order their first sections appear. The three special groups
// follow in a fixed order, each present when at least one section of its kind exists.
std::vector<RoomGroupEntry> roomGroupEntries(const MapData& map, const QDateTime& now)
{
    std::vector<RoomGroupEntry> entries;
    QSet<QString> seen;
    bool preOrders = false, customers = false, special = false;
    for (const Section& section : map.sections) {
        switch (sectionKind(section.id)) {
        case SectionKind::PreOrders: preOrders = true; break;
        case SectionKind::Customers: customers = true; break;
        case SectionKind::SpecialBookings: special = true; break;
        case SectionKind::Table:
            // The first section of a group supplies the displayed name, with the group id as
            // fallback; later sections of the group add nothing.
            if (const std::optional<QString> group = roomGroupOf(section); group && !seen.contains(*group)) {
                seen.insert(*group);
                entries.push_back({*group, section.roomGroupName.value_or(*group)});
            }
            break;
        }
    }
    if (preOrders) {
        const int due = duePreOrderCount(map, now);
        QString name = QStringLiteral("Vorbestellungen");
        // With nothing due the name stays plain, without a "(0)".
        if (due >= 1)
            name += QStringLiteral(" (%1)").arg(due);
        entries.push_back({kPreOrdersGroupId, name});
    }
    if (customers)
        entries.push_back({kCustomersGroupId, QStringLiteral("Kunden")});
    if (special)
        entries.push_back({kSpecialBookingsGroupId, QStringLiteral("Sonderbuchungen")});
    return entries;
}

// A special group shows the sections of its kind alone. For other choices the list depends on the
// table sections, and an unknown group id leaves just those without a group.
std::vector<const Section*> visibleSections(const MapData& map, const std::optional<QString>& selectedRoomGroupId)
{
    std::vector<const Section*> out;
    auto sectionsOfKind = [&](SectionKind kind) {
        for (const Section& section : map.sections)
            if (sectionKind(section.id) == kind)
                out.push_back(&section);
    };
    if (selectedRoomGroupId == kPreOrdersGroupId) {
        sectionsOfKind(SectionKind::PreOrders);
        return out;
    }
    if (selectedRoomGroupId == kCustomersGroupId) {
        sectionsOfKind(SectionKind::Customers);
        return out;
    }
    if (selectedRoomGroupId == kSpecialBookingsGroupId) {
        sectionsOfKind(SectionKind::SpecialBookings);
        return out;
    }
    // Sections without a room group belong to every room group, before the group's own.
    for (const Section& section : map.sections)
        if (isTableSection(section) && !roomGroupOf(section))
            out.push_back(&section);
    // Without this test an empty selection would equal the missing group of ungrouped sections and
    // list them a second time.
    if (selectedRoomGroupId) {
        for (const Section& section : map.sections)
            if (isTableSection(section) && roomGroupOf(section) == selectedRoomGroupId)
                out.push_back(&section);
    }
    return out;
}

// An unknown or missing choice falls back to the first visible section; null is returned when
// nothing is visible.
const Section* currentSection(const std::vector<const Section*>& visible, const std::optional<QString>& selectedSectionId)
{
    if (visible.empty())
        return nullptr;
    if (selectedSectionId) {
        for (const Section* section : visible)
            if (section->id == *selectedSectionId)
                return section;
    }
    return visible.front();
}

std::vector<const Seat*> activeSeatsOfSection(const MapData& map, const QString& sectionId)
{
    std::vector<const Seat*> out;
    for (const Seat& seat : map.seats)
        if (seat.active && seat.section == sectionId)
            out.push_back(&seat);
    return out;
}

Occupancy sectionOccupancy(const MapData& map, const QString& sectionId, const ActiveCarts& carts)
{
    Occupancy o;
    for (const Seat& seat : map.seats) {
        // Inactive seats count neither as total nor as occupied, so occupied cannot exceed total.
        if (!seat.active || seat.section != sectionId)
            continue;
        ++o.total;
        if (carts.isOccupied(seat.id))
            ++o.occupied;
    }
    return o;
}

// Fills in just the parts that must change; an empty correction means the selection stands. With
// no entries or no visible sections there is nothing to choose from, and that part is left alone.
SelectionCorrection correctSelection(const std::vector<RoomGroupEntry>& entries,
                                     const std::vector<const Section*>& visible,
                                     const std::optional<QString>& selectedRoomGroupId,
                                     const std::optional<QString>& selectedSectionId)
{
    SelectionCorrection correction;
    if (!entries.empty()) {
        const bool known = selectedRoomGroupId && std::any_of(entries.begin(), entries.end(), [&](const RoomGroupEntry& e) {
                               return e.id == *selectedRoomGroupId;
                           });
        if (!known)
            correction.roomGroupId = entries.front().id;
    }
    if (!visible.empty()) {
        const bool known = selectedSectionId && std::any_of(visible.begin(), visible.end(), [&](const Section* s) {
                               return s->id == *selectedSectionId;
                           });
        // visible was built for the group passed in, not for one corrected above, so the section
        // may need another check after a group change.
        if (!known)
            correction.sectionId = visible.front()->id;
    }
    return correction;
}

MapSelection settledSelection(const MapData& map, const std::vector<RoomGroupEntry>& entries, MapSelection selection)
{
    // Each round is one build with its queued correction; the second round
    // settles the section of a room group the first round chose.
    for (int round = 0; round < 3; ++round) {
        // Starting with no choice and one group whose sections are the sole ones, round one sets
        // the group while no section is visible. Round two sees its sections and picks the first,
        // and round three finds nothing to correct.
        const SelectionCorrection c =
            correctSelection(entries, visibleSections(map, selection.roomGroupId), selection.roomGroupId, selection.sectionId);
        if (c.isEmpty())
            break;
        if (c.roomGroupId)
            selection.roomGroupId = c.roomGroupId;
        if (c.sectionId)
            selection.sectionId = c.sectionId;
    }
    return selection;
}

namespace {
// No value means the id is not one of the three special groups and should be treated as a real
// room group.
std::optional<SectionKind> pseudoGroupKind(const QString& roomGroupId)
{
    if (roomGroupId == kPreOrdersGroupId)
        return SectionKind::PreOrders;
    if (roomGroupId == kCustomersGroupId)
        return SectionKind::Customers;
    if (roomGroupId == kSpecialBookingsGroupId)
        return SectionKind::SpecialBookings;
    return std::nullopt;
}
}  // namespace

// Looks at table sections alone and has no lookup by kind for the special groups, unlike the
// narrow variant below.
std::optional<QString> sectionForSidebarRoomGroup(const MapData& map, const QString& roomGroupId)
{
    for (const Section& section : map.sections)
        if (isTableSection(section) && roomGroupOf(section) == roomGroupId)
            return section.id;
    return std::nullopt;
}

std::optional<QString> sectionForNarrowRoomGroup(const MapData& map, const QString& roomGroupId)
{
    // Special groups are found by the kind of section, since their ids are compared with constants
    // and not with a section's room group. If no section of that kind exists, the search ends
    // here.
    if (const std::optional<SectionKind> kind = pseudoGroupKind(roomGroupId)) {
        for (const Section& section : map.sections)
            if (sectionKind(section.id) == *kind)
                return section.id;
        return std::nullopt;
    }
    for (const Section& section : map.sections)
        if (roomGroupOf(section) == roomGroupId)
            return section.id;
    return std::nullopt;
}

bool hasFloorPlan(const MapData& map, const std::optional<QString>& selectedRoomGroupId)
{
    // A seat whose section is not in the map looks up as "no group". It counts when no group is
    // selected, but does not match a selected one.
    QHash<QString, std::optional<QString>> groupOfSection;
    for (const Section& section : map.sections)
        groupOfSection.insert(section.id, roomGroupOf(section));
    for (const Seat& seat : map.seats) {
        // The same conditions a seat must meet in buildFloorPlanScene: active, with both
        // coordinates.
        if (!seat.active || !seat.x || !seat.y)
            continue;
        if (!selectedRoomGroupId || groupOfSection.value(seat.section) == selectedRoomGroupId)
            return true;
    }
    return false;
}

// --- landing and stored choices ---------------------------------------------------

MapLanding mapLanding(const MapData& map)
{
    // The test for empty sections also matters below, where all_of would be true for an empty list
    // and lead to the special bookings.
    if (map.branch.isKioskMode || map.sections.empty() || map.seats.empty())
        return MapLanding::Kiosk;
    const bool allSpecial = std::all_of(map.sections.begin(), map.sections.end(), [](const Section& s) {
        return sectionContentKind(s.id) == SectionKind::SpecialBookings;
    });
    return allSpecial ? MapLanding::SpecialBookings : MapLanding::Map;
}

QString viewModeFromStored(const std::optional<QString>& stored)
{
    // Missing or unknown stored text falls back to the grid, so callers get one of three known
    // modes.
    if (stored && (*stored == QLatin1String("grid") || *stored == QLatin1String("plan") || *stored == QLatin1String("open")))
        return *stored;
    return QStringLiteral("grid");
}

HeaderLayout headerLayout(int windowWidth)
{
    // The limit for the logo is exclusive and the others are inclusive: 600 shows no logo and 601
    // does, while 800 already shows the staff name and offers the plan.
    return {.showStaffName = windowWidth >= 800,
            .showLogo = windowWidth > 600,
            .showViewSwitch = windowWidth >= 360,
            .offerPlan = windowWidth >= 800};
}

std::optional<QString> staleMapNote(const QDateTime& lastAnswerAt, const QDateTime& now)
{
    if (!lastAnswerAt.isValid() || !now.isValid())
        return std::nullopt;
    const qint64 seconds = lastAnswerAt.secsTo(now);
    // A last answer later than now gives a negative difference and ends here too, without a note.
    if (seconds < 60)
        return std::nullopt;
    const QString reason = QStringLiteral(" – keine Antwort vom Server");
    // Whole minutes, cut off: 150 seconds read "vor 2 Min.", and 59 is the highest number shown
    // before a clock time takes over.
    if (seconds < 60 * 60)
        return QStringLiteral("Stand: vor %1 Min.").arg(seconds / 60) + reason;
    const QDateTime at = lastAnswerAt.toLocalTime();
    // Both dates are compared in local time, so the day changes at local midnight. An answer from
    // 23:30 seen at 00:45 therefore gets its date in front.
    const QString format = at.date() == now.toLocalTime().date() ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM. HH:mm");
    return QStringLiteral("Stand: ") + at.toString(format) + QStringLiteral(" Uhr") + reason;
}

}  // namespace vpos::tablemap
