/*
 * Signs in at the server and keeps the sign-in, branch and staff in the preferences, so that the
 * next start can restore them. login() and restoreSession() both check the answer through
 * userObject() and User::fromJson() before they store the user. When the server cannot confirm a
 * stored sign-in, restoreSession() falls back to cachedUser(); when the server rejects it,
 * logout() clears everything stored. The caller gets AuthException for a standard exception during
 * login, while a failed restore yields a cached user or none.
 */
#include "core/auth/auth_service.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
const QString kAuthToken = QStringLiteral("auth_token");
const QString kUserData = QStringLiteral("user_data");
const QString kSelectedBranch = QStringLiteral("selected_branch");
const QString kSelectedStaff = QStringLiteral("selected_staff");

void note(const QString& message) { log("AuthService", message); }

QString bodyText(const std::optional<ApiResponse>& response)
{
    if (!response)
        return QStringLiteral("null");
    // An answer without parsed data is logged from its raw bytes, so a body that is not JSON still
    // shows up.
    return logExcerpt(response->data.isNull() ? response->bytes : response->data.toJsonText());
}

// The "user" object of an answer; anything else fails like a bad record.
json::Value userObject(const json::Value& body)
{
    // The FormatError thrown here becomes an AuthException in login(), and sends restoreSession()
    // to the cached user.
    const auto user = body.find("user");
    if (!user || !user->isObject())
        throw json::FormatError(QStringLiteral("LoginResponse"), QStringLiteral("user"), QStringLiteral("fehlt oder ist kein Objekt"));
    return *user;
}
}  // namespace

QCoro::Task<User> AuthService::login(QString username, QString password)
{
    // Holds the service while the request is under way, as the caller may drop it during the wait.
    auto self = shared_from_this();
    note(QStringLiteral("Attempting login for: ") + username);
    try {
        json::Object body = json::object();
        body["username"] = username;
        body["password"] = password;
        const ApiResponse response = co_await self->m_client->post(QStringLiteral("/api/pos/login"), body);
        note(QStringLiteral("Response status: ") + QString::number(response.statusCode));
        note(QStringLiteral("Response data: ") + logExcerpt(response.data.toJsonText()));
        // Read and check the user before anything is stored: a sign-in that
        // cannot be read leaves the stored one as it was.
        const json::Value user = userObject(response.data);
        User result = User::fromJson(user);
        const QString id = user["id"].isString() ? user["id"].toString() : QString();
        note(QStringLiteral("Extracted userId: ") + id);
        self->m_prefs.setString(kAuthToken, id);
        self->m_prefs.setString(kUserData, QString::fromUtf8(user.toJsonText()));
        note(QStringLiteral("User created and saved: ") + result.email);
        co_return result;
    } catch (const ApiError& e) {
        note(QStringLiteral("ApiError [") + apiErrorKindName(e.kind()) + QStringLiteral("]: ") + e.message());
        note(QStringLiteral("Response: ") + bodyText(e.response()));
        // Only an answer with status 401 means wrong credentials; a 500 or no answer at all gets
        // the general text below. The exceptions thrown here are not caught by the next handler,
        // which belongs to the same try.
        if (e.response() && e.response()->statusCode == 401)
            throw AuthException(QStringLiteral("Ungültige Anmeldedaten"));
        // The screen gets the German text of the error mapping; the client's own text is in the log above.
        throw AuthException(QStringLiteral("Fehler beim Anmelden: ") + ErrorHandler::userMessage(std::current_exception()));
    } catch (const std::exception& e) {
        note(QStringLiteral("Unknown error: ") + errorText(e));
        note(QStringLiteral("Stack trace: ") + QString::fromUtf8(typeid(e).name()));
        throw AuthException(QStringLiteral("Unbekannter Fehler: ") + ErrorHandler::userMessage(std::current_exception()));
    }
}

// A missing record and one that cannot be read both give nullopt. restoreSession() calls this from
// its own handlers, where nothing would catch a further exception.
std::optional<User> AuthService::cachedUser() noexcept
{
    try {
        const auto stored = m_prefs.getString(kUserData);
        if (!stored)
            return std::nullopt;
        return User::fromJson(json::parse(stored->toUtf8()));
    } catch (const std::exception& e) {
        note(QStringLiteral("Failed to parse stored user data: ") + errorText(e));
        return std::nullopt;
    }
}

QCoro::Task<std::optional<User>> AuthService::restoreSession()
{
    auto self = shared_from_this();
    // Carries the rejection out of the handler below, because C++ does not allow co_await inside a
    // catch block and logout() has to be awaited.
    bool revoked = false;
    try {
        const auto token = self->m_prefs.getString(kAuthToken);
        // Without a stored sign-in the server is not asked at all.
        if (!token || token->isEmpty())
            co_return std::nullopt;
        try {
            const ApiResponse response = co_await self->m_client->get(QStringLiteral("/api/pos/me"));
            // Read and check the user before it replaces the stored one: an
            // answer that cannot be read must not be there at the next start.
            const json::Value user = userObject(response.data);
            User restored = User::fromJson(user);
            // A try of its own: the server has confirmed the user, so a store that refuses the
            // write must not turn the result into the cached one.
            try {
                // Mostly the user stored at the last start: a write (and its
                // wait for the disk) only for a change.
                const QString text = QString::fromUtf8(user.toJsonText());
                // A missing record is unequal to every text, so it is written as well.
                if (self->m_prefs.getString(kUserData) != text)
                    self->m_prefs.setString(kUserData, text);
            } catch (const std::exception& e) {
                note(QStringLiteral("Could not store user data: ") + errorText(e));
            }
            co_return restored;
        } catch (const ApiError& e) {
            // 0 stands for no answer. So 401 and 403 end the sign-in, while 0 or 503 keep the till
            // usable with the user stored earlier.
            const int status = e.response() ? e.response()->statusCode : 0;
            if (status == 401 || status == 403) {
                note(QStringLiteral("Token invalid (") + QString::number(status) + QStringLiteral("), logging out"));
                revoked = true;
            } else {
                note(QStringLiteral("Network error during session restore, using cached data: ") + e.message());
                co_return self->cachedUser();
            }
        }
    } catch (const std::exception& e) {
        note(QStringLiteral("Unknown error during session restore: ") + errorText(e));
        co_return self->cachedUser();
    } catch (...) {
        note(QStringLiteral("Unknown error during session restore"));
        co_return self->cachedUser();
    }
    if (revoked) {
        try {
            co_await self->logout();
        } catch (const std::exception& e) {
            // The result is no user even when clearing fails; what could not be removed is still
            // stored at the next start.
            note(QStringLiteral("Could not clear the stored sign-in: ") + errorText(e));
        }
    }
    co_return std::nullopt;
}

// Nothing is awaited in these four methods: the store is used directly. If it throws, the task
// carries the exception to whoever awaits it.
QCoro::Task<std::optional<QString>> AuthService::getSavedBranch() { co_return m_prefs.getString(kSelectedBranch); }
QCoro::Task<std::optional<QString>> AuthService::getSavedStaff() { co_return m_prefs.getString(kSelectedStaff); }
QCoro::Task<> AuthService::saveBranch(QString branchId)
{
    m_prefs.setString(kSelectedBranch, branchId);
    co_return;
}
QCoro::Task<> AuthService::saveStaff(QString staffId)
{
    m_prefs.setString(kSelectedStaff, staffId);
    co_return;
}

QCoro::Task<> AuthService::logout()
{
    // Clears the store only, without a request to the server. The refusal is thrown after all four
    // keys were tried.
    if (const std::exception_ptr refused = removeEach(m_prefs, {kAuthToken, kUserData, kSelectedBranch, kSelectedStaff}))
        std::rethrow_exception(refused);
    co_return;
}

// Null means that no removal threw. If the second and third of four keys are refused, the first
// and fourth are still removed and the second's exception is returned.
std::exception_ptr removeEach(platform::Preferences& preferences, std::initializer_list<QString> keys)
{
    std::exception_ptr refused;
    for (const QString& key : keys) {
        try {
            preferences.remove(key);
        } catch (const std::exception&) {
            if (!refused)
                refused = std::current_exception();
        }
    }
    return refused;
}

}  // namespace vpos
