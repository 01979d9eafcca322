#pragma once
// Who books a checkout's voucher or a voucher sale on the back end: the
// serving staff member, else the staff id chosen at sign-in, else the
// signed-in user.
#include "core/auth/auth_state.h"
#include "core/auth/user.h"

#include <QString>

#include <optional>

namespace vpos {

struct BookingStaff {
    QString key;   // the last "/"-separated segment of the id; "unknown" without one
    QString name;  // first and last name; "POS" without staff member and user
};

BookingStaff bookingStaff(const std::optional<StaffMember>& staff, const std::optional<AuthState>& auth);

}  // namespace vpos
