#include "core/providers/pre_order_provider.h"

namespace vpos {

const state::ProviderFamily<std::shared_ptr<PreOrderAutoPrintController>, QString> preOrderAutoPrintControllerProvider(
    [](state::Ref& ref, const QString&) -> std::shared_ptr<PreOrderAutoPrintController> {
        auto controller = std::make_shared<IdlePreOrderAutoPrintController>();
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    },
    "preOrderAutoPrintControllerProvider");

}  // namespace vpos
