/*
 * Gives a test its hands on the fake services behind its scope. The constructor builds the whole
 * set around the fake back end's access token, and each accessor casts one service of m_scope down
 * to its fake type, so that a test can steer it or read what it recorded. The casts are unchecked:
 * the types named here must match what Services::fakes() puts in.
 */
#include "test_platform.h"

#include "fake_backend.h"

namespace vpos::test {

TestPlatform::TestPlatform() : m_scope(platform::Services::fakes(testAccessToken())) {}

platform::MemoryPreferences& TestPlatform::preferences() const
{
    return static_cast<platform::MemoryPreferences&>(*m_scope.services().preferences);
}
platform::FakeClock& TestPlatform::clock() const
{
    return static_cast<platform::FakeClock&>(*m_scope.services().clock);
}
platform::RecordingHaptics& TestPlatform::haptics() const
{
    return static_cast<platform::RecordingHaptics&>(*m_scope.services().haptics);
}
platform::RecordingUrlOpener& TestPlatform::urlOpener() const
{
    return static_cast<platform::RecordingUrlOpener&>(*m_scope.services().urlOpener);
}
platform::FixedAppearance& TestPlatform::appearance() const
{
    return static_cast<platform::FixedAppearance&>(*m_scope.services().appearance);
}
platform::FixedAppInfo& TestPlatform::appInfo() const
{
    return static_cast<platform::FixedAppInfo&>(*m_scope.services().appInfo);
}

platform::FakeBluetooth& TestPlatform::bluetooth() const
{
    return static_cast<platform::FakeBluetooth&>(*m_scope.services().bluetooth);
}
platform::RecordingSunmiPrinter& TestPlatform::sunmiPrinter() const
{
    return static_cast<platform::RecordingSunmiPrinter&>(*m_scope.services().sunmiPrinter);
}

platform::RecordingRawSpooler& TestPlatform::rawSpooler() const
{
    return static_cast<platform::RecordingRawSpooler&>(*m_scope.services().rawSpooler);
}
platform::RecordingProcessRunner& TestPlatform::processRunner() const
{
    return static_cast<platform::RecordingProcessRunner&>(*m_scope.services().processRunner);
}

void TestPlatform::useRealClock()
{
    // This is a copy of the current set, so the new clock counts only once install() hands the set
    // back; the other services are carried over unchanged.
    auto services = platform::current();
    services.clock = std::make_shared<platform::SystemClock>();
    platform::install(services);
}

}  // namespace vpos::test
