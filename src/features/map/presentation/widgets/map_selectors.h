#pragma once
// The room groups and sections a waiter picks from: entries of the side bar
// (wide window, grid view), chips of the narrow layout, and the wrapping
// choice chips of the plan view. Each is a tile that is kept across refreshes
// and repaints only when what it shows changed; the rows and columns that
// hold them reuse their tiles (syncTiles).
#include "features/map/models/table_map_rules.h"

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;

namespace vpos {

enum class SelectorLook {
    SidebarRoomGroup,  // bordered entry with the group's icon
    SidebarSection,    // entry with the section's icon and its occupancy badge
    NarrowRoomGroup,   // chip of the narrow layout's room-group row
    NarrowSection,     // chip of the narrow layout's section row, with badge
    PlanChoice,        // choice chip above the floor plan
};

struct SelectorItem {
    QString id;
    QString name;
    const char* icon = nullptr;                   // entries of the side bar
    std::optional<tablemap::Occupancy> badge;     // sections
    bool selected = false;
    bool operator==(const SelectorItem& o) const
    {
        return id == o.id && name == o.name && icon == o.icon && badge == o.badge && selected == o.selected;
    }
};

// The icon of a section's kind and of a room group (real or pseudo).
const char* sectionKindIcon(tablemap::SectionKind kind);
const char* roomGroupIcon(const QString& roomGroupId);

class MapSelector : public QAbstractButton {
    Q_OBJECT
public:
    MapSelector(SelectorLook look, QWidget* parent = nullptr);

    const SelectorItem& item() const { return m_item; }
    // Repaints only when the item differs; the object name follows the id
    // ("roomGroup-<id>" or "section-<id>").
    void setItem(const SelectorItem& item);

    QSize sizeHint() const override;
    // A chip of the narrow strips keeps its whole name (the strip scrolls);
    // a tile of the side bar gives way to the bar's width and its name is cut.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QFont nameFont() const;
    QFont badgeFont() const;
    QSize badgeSize() const;
    QMargins margins() const;
    QMargins padding() const;

    SelectorLook m_look;
    SelectorItem m_item;
};

// A column or row of selectors in a box layout: keeps its tiles, makes tiles
// for new places, drops those of places that went, hands each its item.
class SelectorList {
public:
    SelectorList(SelectorLook look, QBoxLayout* layout, std::function<void(const QString& id)> onTap);
    void setItems(const std::vector<SelectorItem>& items);
    const std::vector<MapSelector*>& tiles() const { return m_tiles; }

private:
    SelectorLook m_look;
    QBoxLayout* m_layout;
    std::function<void(const QString&)> m_onTap;
    std::vector<MapSelector*> m_tiles;
};

// Chips that wrap onto further rows when the width runs out; as tall as its rows.
class ChipFlow : public QWidget {
    Q_OBJECT
public:
    explicit ChipFlow(std::function<void(const QString& id)> onTap, QWidget* parent = nullptr);
    void setItems(const std::vector<SelectorItem>& items);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;
    std::function<void(const QString&)> m_onTap;
    std::vector<MapSelector*> m_tiles;
};

}  // namespace vpos
