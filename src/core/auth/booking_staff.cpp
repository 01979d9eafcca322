/*
 * Works out the key and the name by two separate fallback chains, so the key can come from the
 * staff id chosen at sign-in while the name is the signed-in user's.
 */
#include "core/auth/booking_staff.h"

namespace vpos {

BookingStaff bookingStaff(const std::optional<StaffMember>& staff, const std::optional<AuthState>& auth)
{
    QString id = QStringLiteral("unknown");
    if (staff)
        id = staff->id;
    else if (auth && auth->selectedStaffId)
        id = *auth->selectedStaffId;
    else if (auth && auth->user)
        id = auth->user->id;
    QString name = QStringLiteral("POS");
    if (staff)
        name = staff->firstName + QLatin1Char(' ') + staff->lastName;
    else if (auth && auth->user)
        name = auth->user->firstName + QLatin1Char(' ') + auth->user->lastName;
    // Section -1 is the text after the last slash: "/staff/7" gives "7", and an id without a slash
    // stays whole.
    return {.key = id.section(QLatin1Char('/'), -1), .name = name};
}

}  // namespace vpos
