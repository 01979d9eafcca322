#pragma once
// Fake platform services for one test: in-memory preferences, a fake clock,
// recording haptics and URL opener, and the fake back end's access token.
#include "core/platform/platform.h"

namespace vpos::test {

class TestPlatform {
public:
    TestPlatform();

    platform::MemoryPreferences& preferences() const;
    platform::FakeClock& clock() const;
    platform::RecordingHaptics& haptics() const;
    platform::RecordingUrlOpener& urlOpener() const;
    platform::FixedAppearance& appearance() const;
    platform::FixedAppInfo& appInfo() const;
    platform::FakeBluetooth& bluetooth() const;
    platform::RecordingSunmiPrinter& sunmiPrinter() const;
    platform::RecordingRawSpooler& rawSpooler() const;
    platform::RecordingProcessRunner& processRunner() const;

    // Replaces one service for the rest of the test.
    void useRealClock();

private:
    platform::ScopedPlatform m_scope;
};

}  // namespace vpos::test
