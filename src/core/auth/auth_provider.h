#pragma once
// The sign-in state of the till, published through authStateProvider.
#include "core/auth/auth_service.h"
#include "core/auth/auth_state.h"
#include "core/state/provider.h"

namespace vpos {

// Loading, or the sign-in (every failure ends in a state with data).
class AuthNotifier : public state::StateNotifier<state::AsyncValue<AuthState>> {
public:
    explicit AuthNotifier(std::shared_ptr<AuthService> service);

    // Restores the stored sign-in; the provider starts it right after creation.
    void start();

    QCoro::Task<> login(QString username, QString password);
    QCoro::Task<> selectBranch(QString branchId);
    QCoro::Task<> selectStaff(QString staffId);
    QCoro::Task<> clearStaffSelection();
    QCoro::Task<> clearBranchAndStaffSelection();
    QCoro::Task<> logout();

private:
    QCoro::Task<> init();
    void setData(AuthState state) { setState(state::AsyncValue<AuthState>::data(std::move(state))); }
    std::shared_ptr<AuthService> m_service;
};

extern const state::Provider<platform::Preferences*> sharedPreferencesProvider;
extern const state::Provider<std::shared_ptr<AuthService>> authServiceProvider;
extern const state::StateNotifierProvider<AuthNotifier> authStateProvider;

}  // namespace vpos
