/*
 * Picks the platform's name at compile time; a system that matches none of the three tests gives
 * "unknown".
 */
#include "core/services/payment/native_bridge.h"

#include <QtGlobal>

namespace vpos {

QString operatingSystemName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("unknown");
#endif
}

}  // namespace vpos
