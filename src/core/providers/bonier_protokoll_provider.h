#pragma once
#include "core/services/bonier_protokoll_service.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

// One BonierProtokollService over the shared client.
extern const state::Provider<std::shared_ptr<BonierProtokollService>> bonierProtokollServiceProvider;

}  // namespace vpos
