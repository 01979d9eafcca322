#pragma once
// The redirect guard: before every navigation it sends the user to the step
// of the sign-in that is still missing, or lets the navigation stand.
#include "core/auth/auth_state.h"

#include <QString>

#include <optional>

namespace vpos {

struct GuardInput {
    std::optional<AuthState> auth;  // none while the sign-in is loading
    bool serverConfigured = false;
};

// The location to go to instead, or none. Writes the router's log lines.
std::optional<QString> redirectFor(const GuardInput& input, const QString& location);

}  // namespace vpos
