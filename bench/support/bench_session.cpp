#include "bench_session.h"

#include "core/platform/platform.h"

namespace vpos::bench {

QString benchAccessToken() { return QString(128, QLatin1Char('a')); }

void storeBenchSession(const QString& baseUrl)
{
    platform::Preferences& prefs = platform::preferences();
    prefs.setString(QStringLiteral("server_url"), baseUrl);
    prefs.setString(QStringLiteral("auth_token"), QStringLiteral("bench-session"));
    prefs.setString(QStringLiteral("selected_branch"), QStringLiteral("/branch/gross"));
    prefs.setString(QStringLiteral("selected_staff"), QStringLiteral("/staff/1"));
}

}  // namespace vpos::bench
