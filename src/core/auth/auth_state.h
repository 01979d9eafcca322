#pragma once
#include "core/auth/user.h"
#include "core/error/app_exception.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace vpos {

// A failed sign-in; the message is what the login page shows.
class AuthException : public AppException {
public:
    explicit AuthException(const QString& message) : AppException(message) {}
};

// One snapshot of the sign-in: user, chosen branch, chosen staff member.
struct AuthState {
    std::optional<User> user;
    std::optional<QString> selectedBranchId;
    std::optional<QString> selectedStaffId;
    bool isLoading = false;
    std::optional<QString> error;

    // The account offers branches and none is chosen yet.
    bool needsBranchSelection() const
    {
        return user && user->branches && !user->branches->empty() && !selectedBranchId;
    }
    // Given ids replace, absent ones keep; user and error stay.
    AuthState copyWith(std::optional<QString> branchId = std::nullopt, std::optional<QString> staffId = std::nullopt) const
    {
        AuthState s = *this;
        s.isLoading = false;
        if (branchId)
            s.selectedBranchId = std::move(branchId);
        if (staffId)
            s.selectedStaffId = std::move(staffId);
        return s;
    }
    bool operator==(const AuthState&) const = default;
};

}  // namespace vpos
