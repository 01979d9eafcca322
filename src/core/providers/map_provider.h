#pragma once
#include "core/models/map_data.h"
#include "core/services/map_service.h"
#include "core/state/provider.h"

#include <QString>

#include <memory>

namespace vpos {

// One MapService over the shared client.
extern const state::Provider<std::shared_ptr<MapService>> mapServiceProvider;
// The map data of a branch, keyed by the branch id as the screens have it.
// Loaded on first use and kept for the application's life; screens
// invalidate an entry to read the tables again (the last data stays
// visible meanwhile).
extern const state::FutureProviderFamily<MapData, QString> mapDataProvider;

}  // namespace vpos
