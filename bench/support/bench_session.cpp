#include "bench_session.h"

#include "core/platform/platform.h"
#include "core/platform/preferences.h"

namespace vpos::bench {

QString benchAccessToken() { return QString(128, QLatin1Char('a')); }

namespace {

void store(platform::Preferences& prefs, const QString& baseUrl)
{
    prefs.setString(QStringLiteral("server_url"), baseUrl);
    prefs.setString(QStringLiteral("auth_token"), QStringLiteral("bench-session"));
    prefs.setString(QStringLiteral("selected_branch"), QStringLiteral("/branch/gross"));
    prefs.setString(QStringLiteral("selected_staff"), QStringLiteral("/staff/1"));
}

}  // namespace

void storeBenchSession(const QString& baseUrl) { store(platform::preferences(), baseUrl); }

void storeBenchSession(const QString& baseUrl, const QString& folder)
{
    platform::IniPreferences prefs(platform::IniPreferences::filePathIn(folder));
    store(prefs, baseUrl);
}

}  // namespace vpos::bench
