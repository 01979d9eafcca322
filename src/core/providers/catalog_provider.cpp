#include "core/providers/catalog_provider.h"

#include "core/config/api_config.h"
#include "core/json/read_off_thread.h"
#include "core/providers/server_config_provider.h"

namespace vpos {

const state::Provider<std::shared_ptr<CatalogService>> catalogServiceProvider(
    [](state::Ref& ref) {
        ref.watch(serverUrlProvider);
        return std::make_shared<CatalogService>(ApiConfig::baseUrl());
    },
    "catalogServiceProvider");

const state::FutureProvider<CatalogData> catalogDataProvider =
    state::FutureProvider<CatalogData>(
        [](state::Ref ref) -> QCoro::Task<CatalogData> {
            const auto service = ref.watch(catalogServiceProvider);
            co_return co_await service->getCatalog();
        },
        "catalogDataProvider")
        .autoDispose()
        // The catalogue is read again on each visit to an order or checkout
        // screen and mostly comes back the same: the screens keep the one
        // they have indexed, and no second copy stays beside it.
        .keepEqualValue()
        .retireWith(json::releaseOnReader<CatalogData>);

}  // namespace vpos
