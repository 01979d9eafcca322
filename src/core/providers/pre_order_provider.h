#pragma once
#include "core/services/pre_order_auto_print_controller.h"
#include "core/state/provider.h"

#include <QString>

#include <memory>

namespace vpos {

// One controller per branch id, kept for the application's life.
extern const state::ProviderFamily<std::shared_ptr<PreOrderAutoPrintController>, QString>
    preOrderAutoPrintControllerProvider;

}  // namespace vpos
