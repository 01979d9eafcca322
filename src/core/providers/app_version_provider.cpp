/*
 * Joins version and build number into one text and offers the platform's values in that form.
 */
#include "core/providers/app_version_provider.h"

#include "core/platform/platform.h"

namespace vpos {

QString formatAppVersion(const QString& version, const QString& buildNumber)
{
    const QString build = buildNumber.trimmed();
    // "1.0.0" with " 42 " gives "1.0.0+42"; only the build number is trimmed.
    return build.isEmpty() ? version : version + QLatin1Char('+') + build;
}

const state::FutureProvider<QString> posAppVersionProvider(
    [](state::Ref) -> QCoro::Task<QString> {
        const platform::AppInfo& info = platform::appInfo();
        co_return formatAppVersion(info.version(), info.buildNumber());
    },
    "posAppVersionProvider");

}  // namespace vpos
