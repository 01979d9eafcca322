#include "core/providers/pre_order_provider.h"

#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/providers/server_config_provider.h"

#include <optional>

namespace vpos {

namespace {

// The account signed in now; none while signed out. Unknown while the sign-in loads.
std::optional<std::optional<QString>> signedInUser(const state::AsyncValue<AuthState>& auth)
{
    if (auth.isLoading() && !auth.hasValue())
        return std::nullopt;
    const AuthState* state = auth.valueOrNull();
    if (!state || state->isLoading)
        return std::nullopt;
    return state->user ? std::optional<QString>(state->user->id) : std::nullopt;
}

}  // namespace

state::Provider<PreOrderControllerFamily::Controller> PreOrderControllerFamily::operator()(const QString& branchId) const
{
    return m_family(idKey(branchId));
}

const PreOrderControllerFamily preOrderAutoPrintControllerProvider(
    [](state::Ref& ref, const QString& branchKey) -> std::shared_ptr<PreOrderAutoPrintController> {
        state::ProviderContainer& container = ref.container();
        auto controller = std::make_shared<PreOrderAutoPrintController>(container, branchKey);
        ref.onDispose([controller] { controller->dispose(); });

        // Printing goes on across changes of staff and branch; a sign-out or
        // another server ends it. (Listened to, not watched as dependencies:
        // those would end it on every change of the sign-in state.) The
        // account it was made for is learnt from the first settled state when
        // the sign-in still loads.
        auto account = std::make_shared<std::optional<std::optional<QString>>>(signedInUser(container.read(authStateProvider)));
        const QString server = container.read(backendAddressProvider);
        container.watch(
            authStateProvider, controller.get(),
            [ref, account](const state::AsyncValue<AuthState>& auth) mutable {
                const std::optional<std::optional<QString>> now = signedInUser(auth);
                if (!now)
                    return;
                if (!*account)
                    *account = now;
                else if (**account != *now)
                    ref.invalidateSelf();
            },
            false);
        container.watch(
            backendAddressProvider, controller.get(),
            [ref, server](const QString& address) mutable {
                if (address != server)
                    ref.invalidateSelf();
            },
            false);
        return controller;
    },
    "preOrderAutoPrintControllerProvider");

}  // namespace vpos
