#pragma once
// The open-tables view of the table map as a plain function of the map data:
// every open cart of the branch with its table, section, last activity,
// amount and number of items, newest activity first, narrowed by a section
// filter, with the count and total of what is shown.
#include "core/models/map_data.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::opentables {

inline const QString kAllSections = QStringLiteral("all");

struct Entry {
    QString cartId;
    QString seatKey;             // the cart's seat id without its first "/seat/"
    QString title;               // the seat's name, or "Tisch <seat key>"
    std::optional<QString> sectionId;
    QString sectionName;         // "" without a section
    double amount = 0;
    int positions = 0;           // the sum of the lines' quantities
    QDateTime lastActivity;      // local time; the epoch when no line has a readable time
    bool operator==(const Entry&) const = default;
};

struct Chip {
    QString id;
    QString name;
    bool operator==(const Chip&) const = default;
};

struct View {
    std::vector<Entry> shown;    // newest activity first
    std::vector<Chip> chips;     // the sections of all entries, by name
    QString filter;              // the filter in force ("all" when the chosen one has nothing left)
    double total = 0;
    int count = 0;
};

// The latest `addedAt` of the cart's lines, read as local time; the epoch
// when none is readable.
QDateTime cartLastActivity(const Cart& cart);

// The view for a section filter. A filter whose section has no open table
// left falls back to "all", so the chips stay and the list is never empty
// while tables are open.
View openTablesView(const MapData& map, const QString& filter);

}  // namespace vpos::opentables
