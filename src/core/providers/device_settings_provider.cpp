#include "core/providers/device_settings_provider.h"

#include "core/platform/platform.h"

namespace vpos {

namespace {

// The store answers at once, so the flag is read while the notifier is made:
// a setter can never be overtaken by a slower first read.
state::AsyncValue<bool> readFlag(const QString& key)
{
    try {
        return state::AsyncValue<bool>::data(platform::preferences().getBool(key).value_or(false));
    } catch (...) {
        return state::AsyncValue<bool>::error(std::current_exception());
    }
}

}  // namespace

DeviceFlagNotifier::DeviceFlagNotifier(QString key) : StateNotifier(readFlag(key)), m_key(std::move(key)) {}

void DeviceFlagNotifier::set(bool value)
{
    setState(state::AsyncValue<bool>::data(value));
    platform::preferences().setBool(m_key, value);
}

const state::StateNotifierProvider<DeviceLockAfterCheckoutNotifier> deviceLockAfterCheckoutProvider(
    [](state::Ref&) { return std::make_shared<DeviceLockAfterCheckoutNotifier>(); }, "deviceLockAfterCheckoutProvider");

const state::StateNotifierProvider<DeviceShowAllCategoriesNotifier> deviceShowAllCategoriesProvider(
    [](state::Ref&) { return std::make_shared<DeviceShowAllCategoriesNotifier>(); }, "deviceShowAllCategoriesProvider");

}  // namespace vpos
