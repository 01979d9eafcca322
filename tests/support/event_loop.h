#pragma once

namespace vpos::test {

// Settles pending work of the event loop for a moment (posted events,
// deferred deletes, timers of zero delay).
void processEvents(int ms = 20);

// Runs the event loop until no HTTP exchange of the till is on its way, at
// most `ms`; false when one still was. A test ends its back end only after
// this: a request still on its way when the back end goes would never end.
bool waitForRequestsToEnd(int ms = 5000);

}  // namespace vpos::test
