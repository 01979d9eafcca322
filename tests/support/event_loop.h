#pragma once

namespace vpos::test {

// Settles pending work of the event loop for a moment (posted events,
// deferred deletes, timers of zero delay).
void processEvents(int ms = 20);

}  // namespace vpos::test
