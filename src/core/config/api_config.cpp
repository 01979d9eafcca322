#include "core/config/api_config.h"

#include "core/config/build_config.h"

namespace vpos {

namespace {
std::optional<QString>& slot()
{
    static std::optional<QString> address;
    return address;
}
}  // namespace

std::optional<QString> ApiConfig::configuredAddress() { return slot(); }
void ApiConfig::setConfiguredAddress(std::optional<QString> address) { slot() = std::move(address); }

QString ApiConfig::developmentUrl()
{
#ifdef VASKORINE_DEV_SERVER_ALLOWED
    return QString::fromUtf8(build::kDevServerUrl);
#else
    return {};
#endif
}

QString ApiConfig::baseUrl()
{
    const auto& configured = slot();
    if (!configured || configured->isEmpty() || *configured == QLatin1String("__DEV_MODE__"))
        return developmentUrl();
    return *configured;
}

}  // namespace vpos
