/*
 * The toggle methods edit ordered lists of ids, and the queries, checks and prices are worked out
 * from those lists on each call, so no total can go stale. Order matters: a side's position in its
 * group's list decides whether it is free. resultSides joins the ids with the catalogue's sides to
 * price and name them, and totalPrice sums what it returns. The toggles enforce single choice but
 * no other limit, so callers ask isSideEnabled and isSubOptionEnabled beforehand and canConfirm at
 * the end.
 */
#include "features/order/models/side_group_selection.h"

namespace vpos::order {

namespace {

// The group id is part of the key so that a side offered in two groups keeps separate sub-options
// and a separate panel in each.
QString sideKey(const QString& groupId, const QString& sideId) { return groupId + QLatin1Char('_') + sideId; }

// A linear search over a vector of pairs, which keeps the insertion order that resultSides relies
// on. As a template it serves const and non-const callers.
template <class Map>
auto findKey(Map& map, const QString& key)
{
    return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == key; });
}

}  // namespace

std::optional<QString> trimmedNote(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// The groups are read from m_product, since the parameter has been moved from by then. This needs
// m_product to stay declared before m_groups.
SideGroupSelection::SideGroupSelection(Product product, std::vector<Side> allSides)
    : m_product(std::move(product)), m_allSides(std::move(allSides)), m_groups(m_product.sideGroups.value_or(std::vector<SideGroup>{}))
{
}

const Side* SideGroupSelection::side(const QString& sideId) const
{
    for (const Side& s : m_allSides) {
        if (s.id == sideId)
            return &s;
    }
    return nullptr;
}

const SideGroup* SideGroupSelection::group(const QString& groupId) const
{
    for (const SideGroup& g : m_groups) {
        if (g.id == groupId)
            return &g;
    }
    return nullptr;
}

std::vector<const Side*> SideGroupSelection::sidesOf(const SideGroup& group) const
{
    std::vector<const Side*> sides;
    for (const Side& s : m_allSides) {
        if (group.sides.contains(s.id))
            sides.push_back(&s);
    }
    return sides;
}

// Null for a group in which nothing was ever ticked. The pointer is good only until m_selected
// gains another entry.
QStringList* SideGroupSelection::chosenList(const QString& groupId)
{
    auto it = findKey(m_selected, groupId);
    return it == m_selected.end() ? nullptr : &it->second;
}

QStringList SideGroupSelection::chosen(const QString& groupId) const
{
    auto it = findKey(m_selected, groupId);
    return it == m_selected.end() ? QStringList() : it->second;
}

QStringList SideGroupSelection::chosenSubOptions(const QString& groupId, const QString& sideId) const
{
    auto it = findKey(m_subOptions, sideKey(groupId, sideId));
    return it == m_subOptions.end() ? QStringList() : it->second;
}

void SideGroupSelection::toggleSide(const QString& groupId, const QString& sideId)
{
    const SideGroup* g = group(groupId);
    if (!g)
        return;
    QStringList list = chosen(groupId);
    bool ticked = false;
    if (list.contains(sideId)) {
        list.removeAll(sideId);
        auto sub = findKey(m_subOptions, sideKey(groupId, sideId));
        if (sub != m_subOptions.end())
            m_subOptions.erase(sub);
        m_expandedSides.removeAll(sideKey(groupId, sideId));
    } else {
        if (g->maxSelect == 1)
            list.clear();
        list.append(sideId);
        ticked = true;
    }
    // A list emptied by unticking is stored too, so the group keeps its place in the result order
    // when it is ticked again.
    if (QStringList* stored = chosenList(groupId))
        *stored = list;
    else
        m_selected.emplace_back(groupId, list);
    const Side* s = side(sideId);
    if (ticked && s && s->hasSubOptions() && !m_expandedSides.contains(sideKey(groupId, sideId)))
        m_expandedSides.append(sideKey(groupId, sideId));
}

void SideGroupSelection::toggleSubOption(const QString& groupId, const QString& sideId, const QString& subOptionId)
{
    const Side* s = side(sideId);
    if (!s)
        return;
    const QString key = sideKey(groupId, sideId);
    auto it = findKey(m_subOptions, key);
    if (it == m_subOptions.end()) {
        m_subOptions.emplace_back(key, QStringList());
        // emplace_back may move the vector's storage and leave the old iterator invalid; the new
        // entry is the last one.
        it = std::prev(m_subOptions.end());
    }
    // Choosing the same option again keeps it, so a single-select side cannot be cleared this way;
    // unticking the side does that.
    if (s->isSingleSelect()) {
        it->second = QStringList{subOptionId};
    } else if (it->second.contains(subOptionId)) {
        it->second.removeAll(subOptionId);
    } else {
        it->second.append(subOptionId);
    }
}

// Groups are remembered when collapsed but sides when expanded, so groups start open and side
// panels start closed.
void SideGroupSelection::toggleGroupExpanded(const QString& groupId)
{
    if (m_collapsedGroups.contains(groupId))
        m_collapsedGroups.removeAll(groupId);
    else
        m_collapsedGroups.append(groupId);
}

void SideGroupSelection::toggleSideExpanded(const QString& groupId, const QString& sideId)
{
    const QString key = sideKey(groupId, sideId);
    if (m_expandedSides.contains(key))
        m_expandedSides.removeAll(key);
    else
        m_expandedSides.append(key);
}

bool SideGroupSelection::isGroupExpanded(const QString& groupId) const { return !m_collapsedGroups.contains(groupId); }

bool SideGroupSelection::isSideExpanded(const QString& groupId, const QString& sideId) const
{
    return m_expandedSides.contains(sideKey(groupId, sideId));
}

bool SideGroupSelection::isSideEnabled(const SideGroup& group, const QString& sideId) const
{
    const QStringList list = chosen(group.id);
    // A ticked side stays enabled at the maximum so that it can be unticked: with a maximum of 2
    // and two ticked, only those two are enabled.
    return list.contains(sideId) || list.size() < group.maxSelect;
}

bool SideGroupSelection::isSubOptionEnabled(const QString& groupId, const Side& side, const QString& subOptionId) const
{
    const QStringList list = chosenSubOptions(groupId, side.id);
    // subOptionsFreeQuantity acts as a cap on the number of choices here, not as a discount;
    // without it there is no cap. A single-select side needs none, as a new choice replaces the
    // old one.
    return list.contains(subOptionId) || side.isSingleSelect() || !side.subOptionsFreeQuantity ||
           list.size() < *side.subOptionsFreeQuantity;
}

bool SideGroupSelection::isDisplayValid(const SideGroup& group, int chosenCount)
{
    return chosenCount >= group.minSelect && (group.hasNoUpperLimit() || chosenCount <= group.maxSelect);
}

bool SideGroupSelection::canConfirm() const
{
    for (const SideGroup& g : m_groups) {
        const int n = int(chosen(g.id).size());
        // Tested apart from the minimum, because a required group with a minimum of 0 still needs
        // one side. A minimum also binds a group that is not required.
        if (g.required && n == 0)
            return false;
        if (n < g.minSelect)
            return false;
        if (!g.hasNoUpperLimit() && n > g.maxSelect)
            return false;
    }
    return true;
}

bool SideGroupSelection::isFree(const SideGroup& group, int position) const
{
    // Positions count from 0, so a free quantity of 2 covers positions 0 and 1.
    return group.freeQuantity && *group.freeQuantity >= 1 && *group.freeQuantity > position;
}

// Free places follow the current list: with one free side and ticks A, B, C, A is free; once A is
// unticked, B moves to position 0 and becomes free.
std::vector<Side> SideGroupSelection::resultSides() const
{
    std::vector<Side> result;
    for (const auto& [groupId, sideIds] : m_selected) {
        const SideGroup* g = group(groupId);
        if (!g)
            continue;
        for (int i = 0; i < int(sideIds.size()); ++i) {
            const Side* s = side(sideIds[i]);
            if (!s)
                continue;
            // Only the side's own price is waived; modifiers are still added, so a free side with
            // an option of 0.50 costs 0.50.
            double price = isFree(*g, i) ? 0 : s->price;
            QStringList names;
            for (const QString& optionId : chosenSubOptions(groupId, s->id)) {
                for (const SideSubOption& option : s->subOptions.value_or(std::vector<SideSubOption>{})) {
                    if (option.id == optionId) {
                        price += option.priceModifier.value_or(0);
                        names << option.name;
                    }
                }
            }
            // The sub-options themselves are not copied; they survive only in the price and in the
            // name, in the order they were chosen, as in "Salat (Essig, Öl)".
            Side out;
            out.id = s->id;
            out.name = names.isEmpty() ? s->name : s->name + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
            out.price = price;
            out.tax = s->tax;
            out.groupName = g->name;
            result.push_back(std::move(out));
        }
    }
    return result;
}

// A product of 8.90 with one free side and one of 1.50 adds up as 890 + 0 + 150 cents and gives
// 10.40.
double SideGroupSelection::totalPrice() const
{
    // Summed in cents so that the total and the result's prices agree to the cent.
    qint64 cents = qRound64(m_product.price * 100);
    for (const Side& s : resultSides())
        cents += qRound64(s.price * 100);
    return double(cents) / 100.0;
}

QString SideGroupSelection::groupDescription(const SideGroup& group)
{
    QStringList parts;
    if (group.required)
        parts << QStringLiteral("Pflichtauswahl");
    if (group.minSelect == group.maxSelect)
        parts << QStringLiteral("Wähle ") + QString::number(group.minSelect);
    else
        parts << QString::number(group.minSelect) + QStringLiteral("–") +
                     (group.hasNoUpperLimit() ? QStringLiteral("∞") : QString::number(group.maxSelect)) +
                     QStringLiteral(" Auswahl");
    if (group.freeQuantity && *group.freeQuantity > 0)
        parts << QString::number(*group.freeQuantity) + QStringLiteral(" gratis");
    return parts.join(QStringLiteral(" · "));
}

QString SideGroupSelection::groupTag(const SideGroup& group)
{
    // Required is tested first, so a required group with free sides is tagged "Pflicht", not
    // "Gratis".
    if (group.required)
        return QStringLiteral("Pflicht");
    if (group.freeQuantity && *group.freeQuantity >= 1)
        return QStringLiteral("Gratis");
    return QStringLiteral("Optional");
}

// No free quantity applies here, so each listed side counts at its own price: 8.00 with sides of
// 1.20 and 0.30 gives 9.50.
double simpleSidesTotal(const Product& product, const std::vector<Side>& ticked)
{
    qint64 cents = qRound64(product.price * 100);
    for (const Side& s : ticked)
        cents += qRound64(s.price * 100);
    return double(cents) / 100.0;
}

}  // namespace vpos::order
