/*
 * Supplies the access token and the user that the bench server is set up with, and writes a
 * signed-in session into a till's preferences.
 */
#include "bench_session.h"

#include "core/json/json.h"
#include "core/platform/platform.h"
#include "core/platform/preferences.h"

namespace vpos::bench {

QString benchAccessToken() { return QString(128, QLatin1Char('a')); }

QByteArray benchUserJson()
{
    return QByteArrayLiteral(R"({"id":"/user/1","email":"bench@gross.at","firstName":"Bea","lastName":"Bench","role":"waiter",)"
                             R"("branches":[{"id":"/branch/gross","name":"Gross"}]})");
}

namespace {

void store(platform::Preferences& prefs, const QString& baseUrl)
{
    prefs.setString(QStringLiteral("server_url"), baseUrl);
    prefs.setString(QStringLiteral("auth_token"), QStringLiteral("bench-session"));
    prefs.setString(QStringLiteral("user_data"), QString::fromUtf8(json::parse(benchUserJson()).toJsonText()));
    // Both ids have to match the server's answers: this is the user's only branch, and the staff
    // member is one of the 20 in busyMapAnswer.
    prefs.setString(QStringLiteral("selected_branch"), QStringLiteral("/branch/gross"));
    prefs.setString(QStringLiteral("selected_staff"), QStringLiteral("/staff/1"));
}

}  // namespace

void storeBenchSession(const QString& baseUrl) { store(platform::preferences(), baseUrl); }

void storeBenchSession(const QString& baseUrl, const QString& folder)
{
    // Writes through an object of its own and leaves platform::preferences() alone.
    platform::IniPreferences prefs(platform::IniPreferences::filePathIn(folder));
    store(prefs, baseUrl);
}

}  // namespace vpos::bench
