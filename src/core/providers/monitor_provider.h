#pragma once
#include "core/services/monitor_service.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

// One MonitorService over the shared client; made again when the client changes.
extern const state::Provider<std::shared_ptr<MonitorService>> monitorServiceProvider;

}  // namespace vpos
