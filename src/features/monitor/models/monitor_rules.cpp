/*
 * Works out from plain map data what the monitor displays, with a line's pending quantity as the
 * starting point. isShown applies it to one cart and one tab, and both filteredCarts and
 * countByFilter go through isShown, so a tab's count and its cards agree for the same set of
 * completing ids. Carts are passed on as pointers into the caller's vector, and SeatIndex points
 * into the map, so those containers must stay alive and unchanged while the results are in use.
 * Only ChimeMemory carries state from one call to the next.
 */
#include "features/monitor/models/monitor_rules.h"

#include "core/models/date_time.h"

#include <QStringList>

#include <algorithm>

namespace vpos::monitor {

QString filterLabel(MonitorFilter filter)
{
    // Without a default branch a compiler can warn about a filter that is not listed; `all` leaves
    // the switch for the return below.
    switch (filter) {
    case MonitorFilter::kitchen:
        return QStringLiteral("Küche");
    case MonitorFilter::bar:
        return QStringLiteral("Bar");
    case MonitorFilter::all:
        break;
    }
    return QStringLiteral("Alle");
}

// With 3 ordered, 1 accepted leaves 2 and no accepted quantity leaves 3. More accepted than
// ordered gives a negative number, which isPending treats as done.
int pendingQuantity(const CartItem& item) { return item.quantity - item.acceptedQuantity.value_or(0); }

bool isPending(const CartItem& item) { return pendingQuantity(item) > 0; }

bool isBarLine(const CartItem& item) { return item.tax == 20.0; }

// The quantity is part of the key, so a line whose pending quantity changes counts as new to the
// chime: "c1:p1:2" becoming "c1:p1:3" is an unknown key. Two lines of a cart with the same product
// and pending quantity share one key.
QString pendingKey(const Cart& cart, const CartItem& item)
{
    // Written into one string of the right size: a busy kitchen's refresh
    // makes a key for every pending line.
    const QString quantity = QString::number(pendingQuantity(item));
    QString key;
    // The 2 is for the two colons.
    key.reserve(cart.id.size() + item.productId.size() + quantity.size() + 2);
    key.append(cart.id).append(QLatin1Char(':')).append(item.productId).append(QLatin1Char(':')).append(quantity);
    return key;
}

bool isShown(const Cart& cart, MonitorFilter filter, const QSet<QString>& completingIds)
{
    if (cart.status != QLatin1String("checkout") || cart.items.empty() || completingIds.contains(cart.id))
        return false;
    bool kitchen = false;
    bool bar = false;
    // A mixed cart sets both flags and so shows under both area tabs.
    for (const CartItem& item : cart.items) {
        if (!isPending(item))
            continue;
        (isBarLine(item) ? bar : kitchen) = true;
    }
    switch (filter) {
    case MonitorFilter::kitchen:
        return kitchen;
    case MonitorFilter::bar:
        return bar;
    case MonitorFilter::all:
        break;
    }
    // With neither flag set every line is already accepted, and the cart stays hidden under `all`
    // too.
    return kitchen || bar;
}

std::vector<const Cart*> filteredCarts(const std::vector<Cart>& carts, MonitorFilter filter,
                                       const QSet<QString>& completingIds)
{
    std::vector<const Cart*> shown;
    for (const Cart& cart : carts)
        if (isShown(cart, filter, completingIds))
            shown.push_back(&cart);
    return shown;
}

int countByFilter(const std::vector<Cart>& carts, MonitorFilter filter, const QSet<QString>& completingIds)
{
    return int(std::count_if(carts.begin(), carts.end(),
                             [&](const Cart& cart) { return isShown(cart, filter, completingIds); }));
}

QSet<QString> pendingKeys(const std::vector<const Cart*>& carts)
{
    QSet<QString> keys;
    // The number of all lines is an upper bound for the keys, so the set need not grow while it is
    // filled.
    qsizetype lines = 0;
    for (const Cart* cart : carts)
        lines += qsizetype(cart->items.size());
    keys.reserve(lines);
    for (const Cart* cart : carts)
        for (const CartItem& item : cart->items)
            if (isPending(item))
                keys.insert(pendingKey(*cart, item));
    return keys;
}

void sortByCreatedAt(std::vector<const Cart*>& carts)
{
    // Comparing texts gives the order in time as long as the stamps share one format and time
    // zone.
    std::stable_sort(carts.begin(), carts.end(),
                     [](const Cart* a, const Cart* b) { return a->createdAt < b->createdAt; });
}

// The keys replace the remembered ones and are not added to them. After {a, b}, a build with {b}
// is silent, and {a, b} after that chimes again because a had gone.
bool ChimeMemory::update(QSet<QString> keys)
{
    bool chime = false;
    if (m_seenData) {
        for (const QString& key : std::as_const(keys)) {
            if (!m_last.contains(key)) {
                chime = true;
                break;
            }
        }
    }
    m_seenData = true;
    m_last = std::move(keys);
    return chime;
}

namespace {
// Each item of `items` by its id; of items with one id, the first.
template <class T>
void indexFirstById(QHash<QString, const T*>& index, const std::vector<T>& items)
{
    index.reserve(qsizetype(items.size()));
    // Backwards, so that the first of one id is the one kept.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        index.insert(it->id, &*it);
}
}  // namespace

SeatIndex::SeatIndex(const MapData& map)
{
    indexFirstById(m_seats, map.seats);
    indexFirstById(m_sections, map.sections);
}

std::optional<QString> SeatIndex::sectionNameOf(const Seat* seat) const
{
    if (!seat)
        return std::nullopt;
    if (const Section* section = m_sections.value(seat->section, nullptr))
        return section->name;
    return std::nullopt;
}

MonitorWork categorizeItems(const Cart& cart)
{
    MonitorWork work;
    for (const CartItem& item : cart.items) {
        // The cart itself stays as it is: only the copy gets the pending quantity, so 3 ordered
        // with 1 accepted becomes a line of 2.
        const int pending = pendingQuantity(item);
        if (pending <= 0)
            continue;
        CartItem copy = item;
        copy.quantity = pending;
        (isBarLine(item) ? work.bar : work.kitchen).push_back(std::move(copy));
    }
    return work;
}

QString cardTitle(const std::optional<QString>& seatName, const std::optional<QString>& sectionName)
{
    QString title = seatName.value_or(QStringLiteral("Unbekannt"));
    if (sectionName)
        title += QStringLiteral(" • ") + *sectionName;
    return title;
}

std::optional<int> ageMinutes(const QString& createdAt, const QDateTime& now)
{
    const std::optional<QDateTime> at = parseIsoDateTime(createdAt);
    if (!at)
        return std::nullopt;
    // 119 seconds give 1, and a stamp 30 seconds ahead of now gives 0.
    return int(at->msecsTo(now) / 60000);  // integer division cuts toward zero
}

AgeTone ageTone(std::optional<int> minutes)
{
    if (!minutes)
        return AgeTone::none;
    if (*minutes < 10)
        return AgeTone::fresh;
    if (*minutes < 20)
        return AgeTone::waiting;
    return AgeTone::late;
}

QString elapsedText(std::optional<int> minutes)
{
    if (!minutes)
        return QString();
    // A negative age falls under the first case as well; 60 gives "1h 0m" and 125 gives "2h 5m".
    const int m = *minutes;
    if (m < 1)
        return QStringLiteral("Gerade eben");
    if (m < 60)
        return QString::number(m) + QStringLiteral(" Min");
    return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
}

QString sidesText(const CartItem& item)
{
    if (!item.sides)
        return QString();
    QStringList names;
    for (const CartItemSide& side : *item.sides)
        names << side.name;
    return names.join(QStringLiteral(", "));
}

QString modifiersText(const CartItem& item)
{
    if (!item.modifiers)
        return QString();
    QStringList parts;
    for (const CartItemModifier& m : *item.modifiers)
        parts << (m.type == QLatin1String("addition") ? QStringLiteral("+") : QStringLiteral("-")) + m.name;
    return parts.join(QStringLiteral(", "));
}

QString emptyNoticeText(MonitorFilter filter)
{
    switch (filter) {
    case MonitorFilter::kitchen:
        return QStringLiteral("Keine offenen Bestellungen für die Küche");
    case MonitorFilter::bar:
        return QStringLiteral("Keine offenen Bestellungen für die Bar");
    case MonitorFilter::all:
        break;
    }
    return QStringLiteral("Keine offenen Bestellungen für alle Bereiche");
}

int gridColumns(double width)
{
    // Tested from the widest down, so the first limit reached decides: 1100 gives 4, 1099.5 gives
    // 3.
    if (width >= 1400)
        return 5;
    if (width >= 1100)
        return 4;
    if (width >= 800)
        return 3;
    if (width >= 500)
        return 2;
    return 1;
}

}  // namespace vpos::monitor
