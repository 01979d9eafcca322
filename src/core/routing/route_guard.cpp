/*
 * Decides whether a wanted location may stand or which sign-in page must come first. The sign-in
 * data is reduced to three flags, logged, and then checked in a fixed order: fully signed in,
 * signed in with a step missing, not signed in. The first rule that applies returns, so moving a
 * check changes the result. Nothing is stored between calls.
 */
#include "core/routing/route_guard.h"

#include "core/auth/user.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

std::optional<QString> redirectFor(const GuardInput& input, const QString& location)
{
    const std::optional<AuthState>& auth = input.auth;
    // While the sign-in is loading there is no auth value, so all three flags are false and the
    // user is treated as not logged in.
    const bool isLoggedIn = auth && auth->user;
    const bool needsBranch = auth && auth->needsBranchSelection();
    const bool needsStaff = isLoggedIn && auth->selectedBranchId && !auth->selectedStaffId;
    logLine(QStringLiteral("ROUTER: Redirect check - target: ") + location + QStringLiteral(", isServerConfigured: ") +
            flag(input.serverConfigured) + QStringLiteral(", isLoggedIn: ") + flag(isLoggedIn) +
            QStringLiteral(", needsBranch: ") + flag(needsBranch) + QStringLiteral(", needsStaff: ") + flag(needsStaff));

    const QString login = routes::login();
    const QString selectBranch = routes::selectBranch();
    const QString selectStaff = routes::selectStaff();
    const QString serverSetup = routes::serverSetup();
    // The whole location is compared, query included: "/login" counts as a sign-in page,
    // "/login?x=1" does not.
    const bool onSignInPage = location == login || location == selectBranch || location == selectStaff || location == serverSetup;

    if (isLoggedIn && auth->selectedBranchId && auth->selectedStaffId) {
        if (onSignInPage) {
            logLine(QStringLiteral("ROUTER: Fully authenticated, redirecting to map from ") + location);
            return routes::map(idKey(*auth->selectedBranchId));
        }
        return std::nullopt;
    }
    if (isLoggedIn) {
        // needsStaff implies a chosen branch. The staff page itself is exempt, or it would
        // redirect to itself.
        if (needsStaff && location != selectStaff) {
            logLine(QStringLiteral("ROUTER: Redirecting to /select-staff (needs staff)"));
            return selectStaff;
        }
        if (needsBranch && location != selectBranch) {
            logLine(QStringLiteral("ROUTER: Redirecting to /select-branch (needs branch)"));
            return selectBranch;
        }
        // An account that offers no branch would otherwise stay on the set-up
        // or login page with no way on: the branch page tells it so.
        if (!auth->selectedBranchId && (location == serverSetup || location == login)) {
            logLine(QStringLiteral("ROUTER: Redirecting to /select-branch (no branch available)"));
            return selectBranch;
        }
        // Reached on the page of the missing step, or with no branch selected and needsBranch
        // false on a page such as /settings.
        logLine(QStringLiteral("ROUTER: User is logged in, allowing navigation to ") + location);
        return std::nullopt;
    }
    if (input.serverConfigured) {
        if (location == serverSetup) {
            logLine(QStringLiteral("ROUTER: Server already configured, redirecting to /login from server-setup"));
            return login;
        }
        if (location != login) {
            logLine(QStringLiteral("ROUTER: Redirecting to /login (not logged in)"));
            return login;
        }
        return std::nullopt;
    }
    // Without a configured server the login page stays open beside the set-up page.
    if (location != serverSetup && location != login) {
        logLine(QStringLiteral("ROUTER: Redirecting to /server-setup (not configured)"));
        return serverSetup;
    }
    return std::nullopt;
}

}  // namespace vpos
