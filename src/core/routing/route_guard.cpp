#include "core/routing/route_guard.h"

#include "core/auth/user.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

std::optional<QString> redirectFor(const GuardInput& input, const QString& location)
{
    const std::optional<AuthState>& auth = input.auth;
    const bool isLoggedIn = auth && auth->user;
    const bool needsBranch = auth && auth->needsBranchSelection();
    const bool needsStaff = isLoggedIn && auth->selectedBranchId && !auth->selectedStaffId;
    logLine(QStringLiteral("ROUTER: Redirect check - target: ") + location + QStringLiteral(", isServerConfigured: ") +
            flag(input.serverConfigured) + QStringLiteral(", isLoggedIn: ") + flag(isLoggedIn) +
            QStringLiteral(", needsBranch: ") + flag(needsBranch) + QStringLiteral(", needsStaff: ") + flag(needsStaff));

    const bool onSignInPage = location == QLatin1String("/login") || location == QLatin1String("/select-branch") ||
                              location == QLatin1String("/select-staff") || location == QLatin1String("/server-setup");

    if (isLoggedIn && auth->selectedBranchId && auth->selectedStaffId) {
        if (onSignInPage) {
            logLine(QStringLiteral("ROUTER: Fully authenticated, redirecting to map from ") + location);
            return QStringLiteral("/map/") + idKey(*auth->selectedBranchId);
        }
        return std::nullopt;
    }
    if (isLoggedIn) {
        if (needsStaff && location != QLatin1String("/select-staff")) {
            logLine(QStringLiteral("ROUTER: Redirecting to /select-staff (needs staff)"));
            return QStringLiteral("/select-staff");
        }
        if (needsBranch && location != QLatin1String("/select-branch")) {
            logLine(QStringLiteral("ROUTER: Redirecting to /select-branch (needs branch)"));
            return QStringLiteral("/select-branch");
        }
        // An account that offers no branch would otherwise stay on the set-up
        // or login page with no way on: the branch page tells it so.
        if (!auth->selectedBranchId && (location == QLatin1String("/server-setup") || location == QLatin1String("/login"))) {
            logLine(QStringLiteral("ROUTER: Redirecting to /select-branch (no branch available)"));
            return QStringLiteral("/select-branch");
        }
        logLine(QStringLiteral("ROUTER: User is logged in, allowing navigation to ") + location);
        return std::nullopt;
    }
    if (input.serverConfigured) {
        if (location == QLatin1String("/server-setup")) {
            logLine(QStringLiteral("ROUTER: Server already configured, redirecting to /login from server-setup"));
            return QStringLiteral("/login");
        }
        if (location != QLatin1String("/login")) {
            logLine(QStringLiteral("ROUTER: Redirecting to /login (not logged in)"));
            return QStringLiteral("/login");
        }
        return std::nullopt;
    }
    if (location != QLatin1String("/server-setup") && location != QLatin1String("/login")) {
        logLine(QStringLiteral("ROUTER: Redirecting to /server-setup (not configured)"));
        return QStringLiteral("/server-setup");
    }
    return std::nullopt;
}

}  // namespace vpos
