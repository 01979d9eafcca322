#pragma once
// The choices of the side-group picker, without widgets: which sides of which
// group are ticked (in tick order), their sub-options, the group rules
// (required, minimum, maximum with 99 and above for no limit, free sides by
// tick order, sub-option caps), the running total and the result.
#include "core/models/product.h"
#include "core/models/side.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vpos::order {

// What a side picker hands back: the chosen sides, priced and named for the
// cart line, and the note (none when only blanks were typed).
struct SidePickerResult {
    std::vector<Side> sides;
    std::optional<QString> notes;
};

// The note as a picker hands it back: trimmed, none when nothing remains.
std::optional<QString> trimmedNote(const QString& text);

class SideGroupSelection {
public:
    SideGroupSelection(Product product, std::vector<Side> allSides);

    const Product& product() const { return m_product; }
    const std::vector<SideGroup>& groups() const { return m_groups; }
    // The catalogue's sides of a group, in catalogue order; unknown ids left out.
    std::vector<const Side*> sidesOf(const SideGroup& group) const;

    // Ticks or unticks a side. With a maximum of exactly 1 a new tick replaces
    // the ticked side. Unticking forgets the side's sub-options and closes its
    // panel; ticking a side with sub-options opens it.
    void toggleSide(const QString& groupId, const QString& sideId);
    void toggleSubOption(const QString& groupId, const QString& sideId, const QString& subOptionId);
    void toggleGroupExpanded(const QString& groupId);
    void toggleSideExpanded(const QString& groupId, const QString& sideId);

    QStringList chosen(const QString& groupId) const;
    QStringList chosenSubOptions(const QString& groupId, const QString& sideId) const;
    bool isChosen(const QString& groupId, const QString& sideId) const { return chosen(groupId).contains(sideId); }
    bool isSideEnabled(const SideGroup& group, const QString& sideId) const;
    bool isSubOptionEnabled(const QString& groupId, const Side& side, const QString& subOptionId) const;
    bool isGroupExpanded(const QString& groupId) const;
    bool isSideExpanded(const QString& groupId, const QString& sideId) const;

    // The card's border and badge: enough ticked, and not too many. The
    // required flag does not enter here.
    static bool isDisplayValid(const SideGroup& group, int chosenCount);
    bool isDisplayValid(const SideGroup& group) const { return isDisplayValid(group, int(chosen(group.id).size())); }
    // "Hinzufügen" is enabled: no required group without a side, none below
    // its minimum, none above a maximum under 99.
    bool canConfirm() const;
    // The product's price plus every chosen side's price (except the free
    // ones: the first freeQuantity sides ticked in their group) plus every
    // chosen sub-option's modifier.
    double totalPrice() const;
    // The chosen sides for the cart line, group by group in order of their
    // first tick, each priced so that they add up to totalPrice().
    std::vector<Side> resultSides() const;

    // "Pflichtauswahl · Wähle 2 · 1 gratis", "0–1 Auswahl", "1–∞ Auswahl".
    static QString groupDescription(const SideGroup& group);
    // "Pflicht", "Gratis" or "Optional".
    static QString groupTag(const SideGroup& group);

private:
    const Side* side(const QString& sideId) const;
    const SideGroup* group(const QString& groupId) const;
    QStringList* chosenList(const QString& groupId);
    bool isFree(const SideGroup& group, int position) const;

    Product m_product;
    std::vector<Side> m_allSides;
    std::vector<SideGroup> m_groups;
    std::vector<std::pair<QString, QStringList>> m_selected;  // in order of each group's first tick
    std::vector<std::pair<QString, QStringList>> m_subOptions;  // key: group id + "_" + side id
    QStringList m_collapsedGroups;
    QStringList m_expandedSides;
};

// The total of the simple sides picker: the product's price and the ticked sides' prices.
double simpleSidesTotal(const Product& product, const std::vector<Side>& ticked);

}  // namespace vpos::order
