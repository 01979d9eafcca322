#pragma once
// The closings as the screens read them. Each family member is loaded on
// its first read and kept for the application's life (also while no screen
// watches it) until it is invalidated; a reload keeps the last data on
// screen until the new ones arrive. Every member belongs to the server it
// was loaded from: a change of the server drops them all.
#include "core/state/provider.h"
#include "features/closing/models/closing_records.h"

#include <QHashFunctions>
#include <QString>

#include <vector>

namespace vpos {

// A business date of a branch: the route's branch key and "yyyy-MM-dd".
struct ClosingDateKey {
    QString branchId;
    QString date;
    bool operator==(const ClosingDateKey&) const = default;
};
inline size_t qHash(const ClosingDateKey& key, size_t seed = 0) { return qHashMulti(seed, key.branchId, key.date); }

// The figures of a date that are not yet taken into a closing.
extern const state::FutureProviderFamily<ClosingData, ClosingDateKey> closingDataProvider;
// One stored daily closing, by the id the history or the creation gave.
extern const state::FutureProviderFamily<ClosingData, QString> turnoverDetailProvider;
// The branch's recent daily closings (at most 20), in the answer's order.
extern const state::FutureProviderFamily<std::vector<TurnoverHistoryEntry>, QString> turnoverHistoryProvider;

// The branch's recent shift closures (at most 20), in the answer's order.
extern const state::FutureProviderFamily<std::vector<ShiftClosureHistoryEntry>, QString> shiftClosureHistoryProvider;
// The figures of one shift closure, by its id.
extern const state::FutureProviderFamily<ShiftClosureData, QString> shiftClosureDetailProvider;

}  // namespace vpos
