#pragma once
#include "core/models/catalog_data.h"
#include "core/services/catalog_service.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

// The catalogue service of the configured server, made anew when the server changes.
extern const state::Provider<std::shared_ptr<CatalogService>> catalogServiceProvider;
// The catalogue, loaded when first watched and dropped when nobody watches it,
// so each new watcher after that loads it again.
extern const state::FutureProvider<CatalogData> catalogDataProvider;

}  // namespace vpos
