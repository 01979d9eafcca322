#include "core/providers/catalog_provider.h"

#include "core/config/api_config.h"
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
        .autoDispose();

}  // namespace vpos
