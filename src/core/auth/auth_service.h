#pragma once
#include "core/auth/auth_state.h"
#include "core/network/api_client.h"
#include "core/platform/preferences.h"

#include <QCoroTask>

#include <exception>
#include <initializer_list>
#include <memory>

namespace vpos {

// Removes each key the store lets go of, also after a refusal; gives the
// store's first refusal (PreferencesError), none when every key went.
[[nodiscard]] std::exception_ptr removeEach(platform::Preferences& preferences, std::initializer_list<QString> keys);

// Signs in against the back end and keeps the sign-in in the preferences store.
class AuthService : public std::enable_shared_from_this<AuthService> {
public:
    AuthService(std::shared_ptr<ApiClient> client, platform::Preferences& preferences)
        : m_client(std::move(client)), m_prefs(preferences)
    {
    }

    // Throws AuthException on every failure.
    QCoro::Task<User> login(QString username, QString password);
    // The stored sign-in, confirmed by the back end when it can be reached;
    // none when there is none. Never throws.
    QCoro::Task<std::optional<User>> restoreSession();
    QCoro::Task<std::optional<QString>> getSavedBranch();
    QCoro::Task<std::optional<QString>> getSavedStaff();
    QCoro::Task<> saveBranch(QString branchId);
    QCoro::Task<> saveStaff(QString staffId);
    // Forgets the stored sign-in and choices; a refusal of the store is
    // thrown once every key has been tried.
    QCoro::Task<> logout();

    platform::Preferences& preferences() const { return m_prefs; }

private:
    std::optional<User> cachedUser() noexcept;
    std::shared_ptr<ApiClient> m_client;
    platform::Preferences& m_prefs;
};

}  // namespace vpos
