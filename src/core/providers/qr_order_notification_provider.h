#pragma once
// The QR-order notification service of the till.
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class QrOrderNotificationService;

// One service for the application's life, made on first use with an empty
// memory that the first check loads from the preferences.
extern const state::Provider<std::shared_ptr<QrOrderNotificationService>> qrOrderNotificationServiceProvider;

}  // namespace vpos
