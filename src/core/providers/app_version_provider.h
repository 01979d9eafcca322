#pragma once
// The application's version as the till shows it.
#include "core/state/provider.h"

#include <QString>

namespace vpos {

// "1.0.0+42": the version, then "+" and the build number when there is one
// (blanks only count as none); else the version alone.
QString formatAppVersion(const QString& version, const QString& buildNumber);

// The version text from the platform's version information.
extern const state::FutureProvider<QString> posAppVersionProvider;

}  // namespace vpos
