/*
 * Builds the MonitorService over the watched API client, so a new client renews it.
 */
#include "core/providers/monitor_provider.h"

namespace vpos {

const state::Provider<std::shared_ptr<MonitorService>> monitorServiceProvider(
    [](state::Ref& ref) { return std::make_shared<MonitorService>(ref.watch(apiClientProvider)); },
    "monitorServiceProvider");

}  // namespace vpos
