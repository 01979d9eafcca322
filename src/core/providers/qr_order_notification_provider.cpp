/*
 * Makes the shared QR-order notification service; the factory watches nothing, so no other
 * provider's change replaces it.
 */
#include "core/providers/qr_order_notification_provider.h"

#include "core/services/qr_order_notification_service.h"

namespace vpos {

const state::Provider<std::shared_ptr<QrOrderNotificationService>> qrOrderNotificationServiceProvider(
    [](state::Ref&) { return std::make_shared<QrOrderNotificationService>(); }, "qrOrderNotificationServiceProvider");

}  // namespace vpos
