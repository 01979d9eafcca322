/*
 * Holds the till's sign-in in memory and publishes it, while AuthService talks to the server and
 * the store. Creating the notifier through authStateProvider also starts init(), which turns the
 * loading state into data: the restored user, branch and staff, or an empty sign-in. login() goes
 * back to loading and ends with a user or an error text; the selecting and clearing methods change
 * the state only while it holds data. Work can outlast the notifier's time in the provider, so
 * mounted() is asked before each state change.
 */
#include "core/auth/auth_provider.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
void note(const QString& message) { log("AuthNotifier", message); }
// These must match the keys that AuthService saves under; with a different text here, clearing
// would leave the saved choice in place and it would return at the next start.
const QString kSelectedBranch = QStringLiteral("selected_branch");
const QString kSelectedStaff = QStringLiteral("selected_staff");
}  // namespace

const state::Provider<platform::Preferences*> sharedPreferencesProvider(
    [](state::Ref&) { return &platform::preferences(); }, "sharedPreferencesProvider");

const state::Provider<std::shared_ptr<AuthService>> authServiceProvider(
    [](state::Ref& ref) {
        return std::make_shared<AuthService>(ref.watch(apiClientProvider), *ref.watch(sharedPreferencesProvider));
    },
    "authServiceProvider");

// A changed authServiceProvider makes a new notifier, which restores the stored sign-in again from
// the loading state.
const state::StateNotifierProvider<AuthNotifier> authStateProvider(
    [](state::Ref& ref) {
        auto notifier = std::make_shared<AuthNotifier>(ref.watch(authServiceProvider));
        notifier->start();
        return notifier;
    },
    "authStateProvider");

AuthNotifier::AuthNotifier(std::shared_ptr<AuthService> service)
    : state::StateNotifier<state::AsyncValue<AuthState>>(state::AsyncValue<AuthState>()), m_service(std::move(service))
{
}

// Kept out of the constructor because init() first takes a shared pointer to this object, which
// needs an owner to exist already. The task runs on its own; nobody waits for its result.
void AuthNotifier::start() { spawn(init(), "AuthNotifier"); }

QCoro::Task<> AuthNotifier::init()
{
    // Keeps the notifier alive across the waits below, even if the provider lets go of it
    // meanwhile.
    auto self = sharedAs<AuthNotifier>();
    try {
        note(QStringLiteral("Starting initialization..."));
        auto& clock = platform::clock();
        // Two levels of optional: the outer one is empty on a timeout, the inner one when there is
        // no stored sign-in. Both end as no user below, but only the timeout is logged as one.
        auto restored = co_await withTimeout(m_service->restoreSession(), std::chrono::seconds(10), clock);
        if (!restored)
            note(QStringLiteral("Timeout restoring session"));
        std::optional<User> user = restored ? std::move(*restored) : std::nullopt;
        note(QStringLiteral("Session restored: ") + (user ? QStringLiteral("yes") : QStringLiteral("no")));
        if (!self->mounted())
            co_return;

        // Each wait has its own limit, so a start where nothing answers settles after at most 10 +
        // 5 + 5 = 20 seconds. A timeout here costs only the branch or the staff, not the restored
        // user.
        auto branch = co_await withTimeout(self->m_service->getSavedBranch(), std::chrono::seconds(5), clock);
        if (!branch)
            note(QStringLiteral("Timeout getting saved branch"));
        auto staff = co_await withTimeout(self->m_service->getSavedStaff(), std::chrono::seconds(5), clock);
        if (!staff)
            note(QStringLiteral("Timeout getting saved staff"));
        // Flattens the two levels: a timeout and a choice that was never saved both become
        // nullopt.
        const std::optional<QString> branchId = branch.value_or(std::nullopt);
        const std::optional<QString> staffId = staff.value_or(std::nullopt);
        note(QStringLiteral("Saved branch: ") + branchId.value_or(QStringLiteral("null")) + QStringLiteral(", staff: ") +
             staffId.value_or(QStringLiteral("null")));
        if (!self->mounted())
            co_return;
        self->setData(AuthState{user, branchId, staffId, false, std::nullopt});
        note(QStringLiteral("Initialization complete"));
    } catch (const std::exception& e) {
        note(QStringLiteral("ERROR during initialization: ") + errorText(e));
        note(QStringLiteral("Stack: ") + QString::fromUtf8(typeid(e).name()));
        // An empty sign-in, not an error state: listeners that wait for loading to end, such as
        // the main window, must get an answer here too.
        if (self->mounted())
            self->setData(AuthState{});
    }
}

QCoro::Task<> AuthNotifier::login(QString username, QString password)
{
    auto self = sharedAs<AuthNotifier>();
    note(QStringLiteral("Login attempt for: ") + username);
    if (!self->mounted()) {
        note(QStringLiteral("Not mounted, aborting login"));
        co_return;
    }
    // Loading replaces the former sign-in at once. A branch or staff choice whose save ends during
    // this time is stored but not put into the state.
    self->setState(state::AsyncValue<AuthState>());
    try {
        const User user = co_await self->m_service->login(username, password);
        note(QStringLiteral("Login successful: ") + user.email);
        if (!self->mounted()) {
            note(QStringLiteral("Not mounted after login, aborting state update"));
            co_return;
        }
        // A new sign-in starts with no branch and no staff in the state.
        self->setData(AuthState{user, std::nullopt, std::nullopt, false, std::nullopt});
    } catch (const AuthException& e) {
        note(QStringLiteral("AuthException: ") + e.message());
        // The service's exception already carries text meant for the screen, so it is shown
        // unchanged; the handler below has to build its text from the error mapping.
        if (self->mounted())
            self->setData(AuthState{std::nullopt, std::nullopt, std::nullopt, false, e.message()});
    } catch (const std::exception& e) {
        note(QStringLiteral("Unknown error: ") + errorText(e));
        note(QStringLiteral("Stack trace: ") + QString::fromUtf8(typeid(e).name()));
        if (self->mounted())
            self->setData(AuthState{std::nullopt, std::nullopt, std::nullopt, false,
                                    QStringLiteral("Fehler beim Anmelden: ") + ErrorHandler::userMessage(std::current_exception())});
    }
}

QCoro::Task<> AuthNotifier::selectBranch(QString branchId)
{
    auto self = sharedAs<AuthNotifier>();
    // Saved first: if the store refuses, the exception leaves here and the state keeps the former
    // branch.
    co_await self->m_service->saveBranch(branchId);
    if (self->mounted() && self->state().hasValue() && !self->state().isLoading())
        self->setData(self->state().value().copyWith(branchId));
}

QCoro::Task<> AuthNotifier::selectStaff(QString staffId)
{
    auto self = sharedAs<AuthNotifier>();
    co_await self->m_service->saveStaff(staffId);
    // Looked at again after the save, since a login or sign-out may have changed the state in the
    // meantime.
    if (self->mounted() && self->state().hasValue() && !self->state().isLoading())
        self->setData(self->state().value().copyWith(std::nullopt, staffId));
}

// Clearing and signing out change the state in memory also when the store
// refuses to forget: the till locks or signs out now, and the refusal goes on
// to the caller (the stored choice or sign-in would come back at the next
// start).

QCoro::Task<> AuthNotifier::clearStaffSelection()
{
    auto self = sharedAs<AuthNotifier>();
    const std::exception_ptr refused = removeEach(self->m_service->preferences(), {kSelectedStaff});
    if (self->mounted() && self->state().hasValue() && !self->state().isLoading()) {
        const AuthState& s = self->state().value();
        // `s` refers into the current state. The new AuthState copies user and branch out of it
        // before setData() replaces that state, so the reference is not used afterwards.
        self->setData(AuthState{s.user, s.selectedBranchId, std::nullopt, false, std::nullopt});
    }
    if (refused)
        std::rethrow_exception(refused);
    co_return;
}

QCoro::Task<> AuthNotifier::clearBranchAndStaffSelection()
{
    auto self = sharedAs<AuthNotifier>();
    // Both keys are tried even when the first is refused, and the first refusal is what the caller
    // gets.
    const std::exception_ptr refused = removeEach(self->m_service->preferences(), {kSelectedBranch, kSelectedStaff});
    if (self->mounted() && self->state().hasValue() && !self->state().isLoading())
        self->setData(AuthState{self->state().value().user, std::nullopt, std::nullopt, false, std::nullopt});
    if (refused)
        std::rethrow_exception(refused);
    co_return;
}

QCoro::Task<> AuthNotifier::logout()
{
    auto self = sharedAs<AuthNotifier>();
    std::exception_ptr refused;
    try {
        co_await self->m_service->logout();
    } catch (const std::exception&) {
        // Held back so that the state is emptied first; letting it through here would leave the
        // user signed in on the screen.
        refused = std::current_exception();
    }
    if (self->mounted())
        self->setData(AuthState{});
    if (refused)
        std::rethrow_exception(refused);
}

}  // namespace vpos
