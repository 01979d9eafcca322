#pragma once
#include <QString>

namespace vpos::platform {

// The password a ZVT card terminal is registered with when the back end
// sends none: a secret of the installation, like the access token. It is
// never part of the preferences store (a change of server keeps it) and never
// logged or shown.
//
// $VASKORINE_ZVT_PASSWORD, else the first line of the file "zvt-password" in
// the installation's configuration folder (see InstallationAccessToken), else
// 482915. A value that is not one to six decimal digits is ignored, which is
// logged without the value.
inline constexpr const char* kBuiltInZvtPassword = "482915";

QString zvtDefaultPassword();

}  // namespace vpos::platform
