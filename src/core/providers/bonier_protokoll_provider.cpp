/*
 * Builds the service over the watched API client, so a new client brings a new service.
 */
#include "core/providers/bonier_protokoll_provider.h"

namespace vpos {

const state::Provider<std::shared_ptr<BonierProtokollService>> bonierProtokollServiceProvider(
    [](state::Ref& ref) { return std::make_shared<BonierProtokollService>(ref.watch(apiClientProvider)); },
    "bonierProtokollServiceProvider");

}  // namespace vpos
