/*
 * Decides which seats may take over a cart and carries a split of that cart from the choice of
 * units to the lines sent away, the lines that stay and the checkout record. The results of a
 * split rest on SplitSelection::positions, which pairs the stored copies of the chosen lines with
 * the lines passed in, so a remembered index counts for nothing unless an equal line stands there.
 * The selection's entries are the one state kept between calls; results that belong together need
 * the same line list. keepChangesSince afterwards replays edits made during a move onto the lines
 * the move left.
 */
#include "features/order/models/table_moves.h"

#include "core/json/json_writer.h"
#include "features/order/models/seat_kind.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vpos::order {

namespace {

const QString kSeatPrefix = QStringLiteral("/seat/");

// "/seat/pre-order-7" becomes "pre-order-7"; an id without the prefix comes back unchanged.
QString withoutSeatPrefix(const QString& id) { return id.startsWith(kSeatPrefix) ? id.mid(kSeatPrefix.size()) : id; }

// "/section/3" gives "3" and a text without a slash comes back whole. A text ending in a slash
// gives an empty string, which splitSectionKey has to catch.
QString lastSegment(const QString& id) { return id.section(QLatin1Char('/'), -1); }

// Rounds instead of cutting, because a price such as 1.15 times 100 lands just below 115 in a
// double and would lose a cent.
qint64 cents(double euros) { return std::llround(euros * 100); }

}  // namespace

bool isBlockedTransferTarget(const QString& seatId)
{
    const QString key = withoutSeatPrefix(seatId);
    for (const char* prefix : {"special-voucher-", "special-deposit-return-", "pre-order-", "customer-"})
        if (key.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

std::vector<Seat> offeredTargets(const QString& screenSeatId, const MapData& map)
{
    // The prefix is put in front without a test, so the screen's seat id must come without it;
    // otherwise the own seat would not be recognised and would be offered.
    const QString own = kSeatPrefix + screenSeatId;
    std::vector<Seat> out;
    for (const Seat& seat : map.seats)
        if (seat.id != own && seat.active && !isBlockedTransferTarget(seat.id))
            out.push_back(seat);
    return out;
}

bool isOccupiedTarget(const Seat& seat, const MapData& map)
{
    // A cart whose items are gone, or one in a status other than these two, leaves the seat free.
    return std::any_of(map.carts.begin(), map.carts.end(), [&](const Cart& cart) {
        return backendSeatId(cart.seatId) == seat.id &&
               (cart.status == QLatin1String("active") || cart.status == QLatin1String("checkout")) && !cart.items.empty();
    });
}

// --- the split selection ---------------------------------------------------------------

std::vector<int> SplitSelection::positions(const OrderLines& lines) const
{
    // Marks the lines already given to an entry, so that two equal lines serve two entries and no
    // line is counted twice.
    std::vector<bool> taken(lines.size(), false);
    std::vector<int> out(m_entries.size(), -1);
    // An entry keeps the place where its line was last seen while an equal
    // line stands there; otherwise it takes the first free equal line.
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        const int at = m_entries[e].at;
        if (at >= 0 && at < int(lines.size()) && !taken[std::size_t(at)] && lines[std::size_t(at)] == m_entries[e].line) {
            out[e] = at;
            taken[std::size_t(at)] = true;
        }
    }
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        if (out[e] >= 0)
            continue;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!taken[i] && lines[i] == m_entries[e].line) {
                out[e] = int(i);
                taken[i] = true;
                break;
            }
    }
    return out;
}

std::vector<int> SplitSelection::unitsPerLine(const OrderLines& lines) const
{
    std::vector<int> units(lines.size(), 0);
    const std::vector<int> at = positions(lines);
    // Plain assignment is enough, because positions gives a line to one entry at most.
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (at[e] >= 0)
            units[std::size_t(at[e])] = m_entries[e].units;
    return units;
}

std::vector<SplitSelection::Match> SplitSelection::matches(const OrderLines& lines) const
{
    std::vector<Match> out;
    const std::vector<int> at = positions(lines);
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (at[e] >= 0)
            out.push_back({at[e], m_entries[e].units});
    return out;
}

void SplitSelection::add(const OrderLines& lines, int index)
{
    // An index outside the lines is ignored, since the accesses below are unchecked.
    if (index < 0 || index >= int(lines.size()))
        return;
    const std::vector<int> at = positions(lines);
    // The entry is found by its matched position, not by equality, so of two equal lines the one
    // at the index is counted.
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (at[e] == index) {
            // With 3 of 3 units chosen the call changes nothing, but it still returns, so the line
            // does not get a second entry.
            if (m_entries[e].units < lines[std::size_t(index)].quantity)
                ++m_entries[e].units;
            return;
        }
    // A line without units gets no entry, as an entry stands for at least one unit. The copy
    // stored here is what later calls compare with.
    if (lines[std::size_t(index)].quantity > 0)
        m_entries.push_back({lines[std::size_t(index)], 1, index});
}

void SplitSelection::takeBack(const OrderLines& lines, int index)
{
    const std::vector<int> at = positions(lines);
    // Entries whose line is gone have position -1, so without the test for index >= 0 an index of
    // -1 would take a unit from one of them.
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (at[e] == index && index >= 0) {
            // The erase shifts the entries behind this one, which is harmless because the loop is
            // left right after it.
            if (--m_entries[e].units <= 0)
                m_entries.erase(m_entries.begin() + std::ptrdiff_t(e));
            return;
        }
}

bool SplitSelection::keepOnly(const OrderLines& lines)
{
    const std::vector<int> at = positions(lines);
    std::vector<SplitEntry> kept;
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (at[e] >= 0) {
            kept.push_back(m_entries[e]);
            // Renewing the place lets the next match try this very line first, even when an equal
            // line stands before it.
            kept.back().at = at[e];
        }
    // Has to be read before kept is moved from on the next line.
    const bool dropped = kept.size() != m_entries.size();
    m_entries = std::move(kept);
    return dropped;
}

// Sides count once per unit: a price of 8.00 with sides of 1.00 and 0.50 gives 9.50.
double unitPrice(const OrderScreenCartItem& line)
{
    double price = line.price;
    for (const Side& side : line.selectedSides)
        price += side.price;
    return price;
}

SplitTotals splitTotals(const OrderLines& lines, const SplitSelection& selection)
{
    const std::vector<int> units = selection.unitsPerLine(lines);
    qint64 split = 0, remaining = 0;
    SplitTotals t;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The unit is rounded to cents before it is multiplied, and the sums run in whole cents,
        // so no fractions pile up. With 3 units at 2.50 and 1 chosen, 250 goes to the split and
        // 500 stays.
        const qint64 unit = cents(unitPrice(lines[i]));
        // The lower bound keeps a line with a negative quantity from reducing what remains.
        const int stays = std::max(0, lines[i].quantity - units[i]);
        split += unit * units[i];
        remaining += unit * stays;
        t.splitUnits += units[i];
        t.remainingUnits += stays;
    }
    t.splitAmount = double(split) / 100;
    t.remainingAmount = double(remaining) / 100;
    return t;
}

std::vector<CartItem> splitItems(const OrderLines& lines, const SplitSelection& selection)
{
    std::vector<CartItem> out;
    for (const SplitSelection::Match& m : selection.matches(lines)) {
        const OrderScreenCartItem& line = lines[std::size_t(m.index)];
        CartItem item;
        item.productId = line.productId;
        item.productName = line.name;
        item.quantity = m.units;
        // The price without sides; they travel below with prices of their own.
        item.price = line.price;
        item.tax = line.tax;
        item.notes = line.notes;
        std::vector<CartItemSide> sides;
        for (const Side& side : line.selectedSides)
            sides.push_back(CartItemSide{.id = side.id, .name = side.name, .price = side.price});
        item.sides = std::move(sides);
        item.printedQuantity = std::min(m.units, line.printed());
        out.push_back(std::move(item));
    }
    return out;
}

OrderLines linesAfterSplit(const OrderLines& lines, const SplitSelection& selection)
{
    const std::vector<int> units = selection.unitsPerLine(lines);
    OrderLines out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (units[i] <= 0) {
            // A line with no chosen unit passes through untouched, printed count included.
            out.push_back(lines[i]);
            continue;
        }
        // 4 units with 1 chosen leave 3; with 4 chosen nothing stays and the line is left out.
        const int stays = lines[i].quantity - units[i];
        if (stays < 1)
            continue;
        out.push_back(lines[i].copyWith(stays, std::min(stays, lines[i].printed())));
    }
    return out;
}

namespace {

// Two lines are the same goods when these texts are equal. The side ids are sorted so that the
// order of picking does not matter, the price is fixed to four decimals so that tiny differences
// between doubles vanish, and a missing note equals an empty one.
QString goodsKey(const OrderScreenCartItem& line)
{
    QStringList sides;
    for (const Side& side : line.selectedSides)
        sides << side.id;
    sides.sort();
    return line.productId + QLatin1Char('|') + line.name + QLatin1Char('|') + QString::number(line.price, 'f', 4) +
           QLatin1Char('|') + sides.join(QLatin1Char(',')) + QLatin1Char('|') + line.notes.value_or(QString());
}

QHash<QString, int> unitsByGoods(const OrderLines& lines)
{
    QHash<QString, int> units;
    // A goods key met for the first time starts at 0, and lines of the same goods add up.
    for (const OrderScreenCartItem& line : lines)
        units[goodsKey(line)] += line.quantity;
    return units;
}

}  // namespace

// Works on the difference per goods, now less before. With 3 units before, 5 now and 2 left by the
// move, the difference of +2 makes 4; with 2 now, the difference of -1 leaves 1.
OrderLines keepChangesSince(const OrderLines& before, const OrderLines& now, OrderLines after)
{
    const QHash<QString, int> was = unitsByGoods(before);
    QHash<QString, int> delta = unitsByGoods(now);
    // Goods that are missing from now get an entry here and end up with their whole former count
    // as a negative change.
    for (auto it = was.begin(); it != was.end(); ++it)
        delta[it.key()] -= it.value();
    // Taken away: from the last line of the goods, unprinted units first.
    for (auto line = after.rbegin(); line != after.rend(); ++line) {
        int& change = delta[goodsKey(*line)];
        if (change >= 0)
            continue;
        // A line gives up no more than it holds, and the rest of the change moves on to the line
        // before it. What is still open after the first line is dropped, because those units left
        // with the move.
        const int taken = std::min(-change, line->quantity);
        change += taken;
        // Lowering the quantity before capping the printed count is what spares printed units: 4
        // units with 2 printed, less 1, keep both printed; less 3, one printed unit is left.
        line->quantity -= taken;
        if (line->printedQuantity)
            line->printedQuantity = std::min(*line->printedQuantity, line->quantity);
    }
    // Emptied lines go after the loop, since erasing inside it would invalidate its iterators.
    after.erase(std::remove_if(after.begin(), after.end(), [](const OrderScreenCartItem& l) { return l.quantity < 1; }),
                after.end());
    // Added: onto the line of the same goods, else as the line typed.
    for (const OrderScreenCartItem& typed : now) {
        int& change = delta[goodsKey(typed)];
        if (change <= 0)
            continue;
        const auto same = std::find_if(after.begin(), after.end(),
                                       [&](const OrderScreenCartItem& l) { return goodsKey(l) == goodsKey(typed); });
        if (same != after.end()) {
            same->quantity += change;
            same->addedAt = typed.addedAt;
        } else {
            // The new line gets the added units, not the typed quantity: 1 before, 3 now and none
            // left by the move gives a line of 2.
            after.push_back(typed.copyWith(change, 0, 0));
        }
        // Goods may stand on several lines of now; without the reset the next of them would add
        // the same units again.
        change = 0;
    }
    return after;
}

// --- the hand-over to the checkout ---------------------------------------------------------

QString splitSeatKey(const QString& seatId)
{
    if (seatId.isEmpty() || seatId == QLatin1String("kiosk"))
        return QStringLiteral("kiosk");
    return lastSegment(seatId);
}

QString splitSectionKey(bool kioskMode, const std::optional<QString>& sectionId)
{
    QString key = kioskMode ? QStringLiteral("kiosk") : sectionId.value_or(QStringLiteral("unknown"));
    // The cut can leave an empty text, as for "/section/", so emptiness is tested once more below.
    if (!key.isEmpty() && key != QLatin1String("kiosk"))
        key = lastSegment(key);
    return key.isEmpty() ? QStringLiteral("kiosk") : key;
}

// The seat goes through splitSeatKey, so "/seat/12" and "12" lead to the same key. The branch id
// goes in as given.
QString splitHandOverKey(const QString& branchId, const QString& seatId)
{
    return QStringLiteral("split_cart_") + branchId + QLatin1Char('_') + splitSeatKey(seatId);
}

QString splitHandOverJson(const std::optional<QString>& cartId, const OrderLines& lines, const SplitSelection& selection)
{
    const std::vector<SplitSelection::Match> matched = selection.matches(lines);
    // matches leaves out entries without a line, so a shorter result means a lost choice. Throwing
    // before the record is begun keeps a partial split from reaching the checkout.
    if (matched.size() != selection.entries().size())
        throw std::runtime_error("a chosen line is no longer on the table");
    json::Object record = json::object();
    json::putOrNull(record, "cartId", cartId);
    json::Object items = json::Object::array();
    for (const SplitSelection::Match& m : matched) {
        const OrderScreenCartItem& line = lines[std::size_t(m.index)];
        json::Object item = json::object();
        item["productId"] = line.productId;
        item["name"] = line.name;
        item["price"] = line.price;
        item["quantity"] = m.units;
        item["printedQuantity"] = std::min(m.units, line.printed());
        item["tax"] = line.tax;
        json::Object sides = json::Object::array();
        for (const Side& side : line.selectedSides) {
            json::Object s = json::object();
            s["id"] = side.id;
            s["name"] = side.name;
            s["price"] = side.price;
            sides.push_back(std::move(s));
        }
        item["selectedSides"] = std::move(sides);
        json::putOrNull(item, "notes", line.notes);
        items.push_back(std::move(item));
    }
    record["items"] = std::move(items);
    return QString::fromUtf8(json::dump(record));
}

}  // namespace vpos::order
