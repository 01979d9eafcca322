/*
 * Holds the process-wide server address in a function-local static and announces changes through
 * the signal of one hidden QObject. The new address is stored before the signal goes out, so a
 * listener that calls baseUrl() already reads the new one.
 */
#include "core/config/api_config.h"

#include "core/config/build_config.h"

#include <QObject>

namespace vpos {

namespace {
std::optional<QString>& slot()
{
    static std::optional<QString> address;
    return address;
}

// Q_OBJECT in a .cpp file needs the include of api_config.moc at the end.
class Changes : public QObject {
    Q_OBJECT
public:
    static Changes& instance()
    {
        static Changes changes;
        return changes;
    }
Q_SIGNALS:
    void changed();
};
}  // namespace

std::optional<QString> ApiConfig::configuredAddress() { return slot(); }

void ApiConfig::setConfiguredAddress(std::optional<QString> address)
{
    // Setting the same address again notifies nobody. None and "" count as different here,
    // although baseUrl() treats them alike.
    if (slot() == address)
        return;
    slot() = std::move(address);
    Q_EMIT Changes::instance().changed();
}

QMetaObject::Connection ApiConfig::onChange(QObject* context, std::function<void()> listener)
{
    return QObject::connect(&Changes::instance(), &Changes::changed, context, std::move(listener));
}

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

#include "api_config.moc"
