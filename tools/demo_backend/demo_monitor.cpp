// The kitchen monitor's side of the demo: orders sent from the tills keep
// their lines pending (no acceptedQuantity) until the monitor's "Erledigt"
// marks the whole cart as made; the table stays open for its bill.
#include "demo_state.h"
#include "monitor_routes.h"

namespace vpos::demo {

void DemoBackend::State::installMonitor()
{
    route("POST", QStringLiteral("/api/pos/monitor/complete"),
          [this](const Request& r) { return backend::completeByKitchen(carts, r); });
}

}  // namespace vpos::demo
