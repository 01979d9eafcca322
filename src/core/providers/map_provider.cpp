#include "core/providers/map_provider.h"

#include "core/json/read_off_thread.h"
#include "core/providers/server_config_provider.h"

namespace vpos {

const state::Provider<std::shared_ptr<MapService>> mapServiceProvider(
    [](state::Ref& ref) { return std::make_shared<MapService>(ref.watch(apiClientProvider)); }, "mapServiceProvider");

const state::FutureProviderFamily<MapData, QString> mapDataProvider =
    state::FutureProviderFamily<MapData, QString>(
        [](state::Ref ref, QString branchId) -> QCoro::Task<MapData> {
            // Tables and carts belong to the server they came from (branch keys
            // of another server may be the same).
            ref.watch(backendAddressProvider);
            const auto service = ref.watch(mapServiceProvider);
            co_return co_await service->getMapData(branchId);
        },
        "mapDataProvider")
        // A busy branch's records are megabytes, replaced at every refresh.
        .retireWith(json::releaseOnReader<MapData>);

}  // namespace vpos
