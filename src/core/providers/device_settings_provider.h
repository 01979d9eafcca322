#pragma once
// Settings of this one till, kept in its preferences store:
//   "device_lock_after_checkout"  after each order and checkout the till goes
//                                 back to staff selection ("Nach Bestellung sperren")
//   "device_show_all_categories"  the order screen shows all products of a
//                                 meta-category at once ("Alle Kategorien anzeigen")
// Both are false when not stored.
#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QString>

namespace vpos {

// A flag of the preferences store as an asynchronous value: the stored value
// (false when absent), or the error of a store that cannot be read.
class DeviceFlagNotifier : public state::StateNotifier<state::AsyncValue<bool>> {
public:
    explicit DeviceFlagNotifier(QString key);
    const QString& key() const { return m_key; }

protected:
    // The state becomes `value` at once; then it is stored. A store that
    // cannot be written throws platform::PreferencesError (the state keeps
    // the new value).
    void set(bool value);

private:
    QString m_key;
};

class DeviceLockAfterCheckoutNotifier : public DeviceFlagNotifier {
public:
    static constexpr auto kKey = "device_lock_after_checkout";
    DeviceLockAfterCheckoutNotifier() : DeviceFlagNotifier(QString::fromLatin1(kKey)) {}
    void setLockAfterCheckout(bool value) { set(value); }
};

class DeviceShowAllCategoriesNotifier : public DeviceFlagNotifier {
public:
    static constexpr auto kKey = "device_show_all_categories";
    DeviceShowAllCategoriesNotifier() : DeviceFlagNotifier(QString::fromLatin1(kKey)) {}
    void setShowAllCategories(bool value) { set(value); }
};

extern const state::StateNotifierProvider<DeviceLockAfterCheckoutNotifier> deviceLockAfterCheckoutProvider;
extern const state::StateNotifierProvider<DeviceShowAllCategoriesNotifier> deviceShowAllCategoriesProvider;

}  // namespace vpos
