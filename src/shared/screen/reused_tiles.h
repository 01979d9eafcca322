#pragma once
// Tiles of a list that refreshes (staff, branches, tables, products): the
// tiles stay, only what they show changes. syncTiles() makes a tile only
// for a place the list did not have before, deletes the tiles of places it
// no longer has, and hands every tile its item; a tile's setter compares
// and repaints only when its item changed.
//
//     syncTiles(m_tiles, staff,
//               [this] { auto* t = new StaffTile(this); connect(...); t->show(); return t; },
//               [](StaffTile* t, const StaffMember& m, size_t i) { t->setMember(m, int(i)); });
//
// For long lists with scrolling of their own use an item model instead
// (KeyedListModel), which tells its view exactly which rows changed.
#include <QWidget>

#include <vector>

namespace vpos {

// Deletes the tiles beyond the first `count`.
template <class Tile>
void dropTilesBeyond(std::vector<Tile*>& tiles, size_t count)
{
    while (tiles.size() > count) {
        // Through the event loop: the tile may be the sender of the tap that led here.
        tiles.back()->hide();
        tiles.back()->deleteLater();
        tiles.pop_back();
    }
}

// Returns whether tiles were added or removed (the layout must be redone).
template <class Tile, class Item, class Make, class Set>
bool syncTiles(std::vector<Tile*>& tiles, const std::vector<Item>& items, Make&& make, Set&& set)
{
    const size_t before = tiles.size();
    dropTilesBeyond(tiles, items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == tiles.size())
            tiles.push_back(make());
        set(tiles[i], items[i], i);
    }
    return tiles.size() != before;
}

}  // namespace vpos
