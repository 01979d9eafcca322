/*
 * Builds the open-tables view from one snapshot of the map data, keeping nothing between calls.
 * Seats and sections are first indexed by id, each open cart then becomes an entry, and the chips
 * are collected from the full list before the filter takes entries out of it. Only after the
 * filter is settled are the entries narrowed, sorted and summed, so the order of these steps
 * matters. The two indexes hold pointers into the caller's map, which must stay unchanged during
 * the call.
 */
#include "features/map/presentation/open_tables_rules.h"

#include "core/models/date_time.h"
#include "features/map/models/table_map_rules.h"
#include "features/map/presentation/seat_actions.h"

#include <QHash>

#include <algorithm>

namespace vpos::opentables {

QDateTime cartLastActivity(const Cart& cart)
{
    // The epoch is both the start value and the answer for "no time", so a line counts only when
    // its time is later than that.
    QDateTime latest = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime();
    for (const CartItem& line : cart.items) {
        if (!line.addedAt || line.addedAt->isEmpty())
            continue;
        if (const std::optional<QDateTime> at = parseIsoDateTime(*line.addedAt); at && *at > latest)
            latest = at->toLocalTime();
    }
    return latest;
}

View openTablesView(const MapData& map, const QString& filter)
{
    QHash<QString, const Seat*> seats;
    for (const Seat& seat : map.seats)
        seats.insert(seat.id, &seat);
    QHash<QString, const Section*> sections;
    for (const Section& section : map.sections)
        sections.insert(section.id, &section);

    std::vector<Entry> entries;
    for (const Cart& cart : map.carts) {
        if (!tablemap::isOpenCart(cart))
            continue;
        const QString key = tablemap::seatKey(cart.seatId);
        // The seat is looked up by the cart's id as it stands, then in the long form: a cart with
        // "12" still finds the seat "/seat/12".
        const Seat* seat = seats.value(cart.seatId);
        if (!seat)
            seat = seats.value(QStringLiteral("/seat/") + key);
        const Section* section = seat ? sections.value(seat->section) : nullptr;
        Entry e;
        e.cartId = cart.id;
        e.seatKey = key;
        e.title = seat ? seat->name : QStringLiteral("Tisch ") + key;
        if (section) {
            e.sectionId = section->id;
            e.sectionName = section->name;
        }
        e.amount = cartItemsTotal(cart.items);
        for (const CartItem& line : cart.items)
            e.positions += line.quantity;
        e.lastActivity = cartLastActivity(cart);
        entries.push_back(std::move(e));
    }

    View view;
    for (const Entry& e : entries)
        if (e.sectionId && std::none_of(view.chips.begin(), view.chips.end(), [&](const Chip& c) { return c.id == *e.sectionId; }))
            view.chips.push_back({*e.sectionId, e.sectionName});
    std::stable_sort(view.chips.begin(), view.chips.end(), [](const Chip& a, const Chip& b) { return a.name < b.name; });

    // An entry without a section has no value here and so equals no section id; it appears only
    // under "all".
    const bool chosenHasTables =
        filter == kAllSections || std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.sectionId == filter; });
    view.filter = chosenHasTables ? filter : kAllSections;
    // Entries are moved out here, so `entries` must not be read below this loop.
    for (Entry& e : entries)
        if (view.filter == kAllSections || e.sectionId == view.filter)
            view.shown.push_back(std::move(e));
    std::stable_sort(view.shown.begin(), view.shown.end(),
                     [](const Entry& a, const Entry& b) { return a.lastActivity > b.lastActivity; });
    for (const Entry& e : view.shown)
        view.total += e.amount;
    view.count = int(view.shown.size());
    return view;
}

}  // namespace vpos::opentables
