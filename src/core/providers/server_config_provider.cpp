/*
 * Publishes the configured server address and the base address in use as provider state.
 * ServerConfigNotifier reads the store at start, hands the result to ApiConfig and from then on
 * derives its state from there; its setters change the store first and ApiConfig second.
 * BackendAddressNotifier mirrors ApiConfig::baseUrl() and never touches the store. Both need
 * start() after construction, once a shared_ptr owns them, because their listeners hold a weak
 * pointer to the notifier.
 */
#include "core/providers/server_config_provider.h"

#include "core/config/api_config.h"
#include "core/platform/platform.h"
#include "core/services/server_config_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
// Applies to each store read in init() on its own, not to both together.
constexpr std::chrono::milliseconds kStoreTimeout{5000};

// withTimeout() takes a task, so the plain service calls are wrapped; what they throw surfaces at
// the co_await inside init()'s try.
QCoro::Task<bool> readIsConfigured() { co_return ServerConfigService::isConfigured(); }
QCoro::Task<std::optional<QString>> readServerUrl() { co_return ServerConfigService::getServerUrl(); }

void note(const QString& message) { log("ServerConfigNotifier", message); }
}  // namespace

const state::StateNotifierProvider<ServerConfigNotifier> serverConfigProvider(
    [](state::Ref&) {
        auto notifier = std::make_shared<ServerConfigNotifier>();
        notifier->start();
        return notifier;
    },
    "serverConfigProvider");

const state::Provider<std::optional<QString>> serverUrlProvider(
    [](state::Ref& ref) { return ref.watch(serverConfigProvider).serverUrl; }, "serverUrlProvider");

const state::Provider<bool> serverConfiguredProvider(
    [](state::Ref& ref) { return ref.watch(serverConfigProvider).isConfigured; }, "serverConfiguredProvider");

const state::StateNotifierProvider<BackendAddressNotifier> backendAddressProvider(
    [](state::Ref&) {
        auto notifier = std::make_shared<BackendAddressNotifier>();
        notifier->start();
        return notifier;
    },
    "backendAddressProvider");

BackendAddressNotifier::BackendAddressNotifier() : state::StateNotifier<QString>(ApiConfig::baseUrl()) {}

void BackendAddressNotifier::start()
{
    m_listener = std::make_unique<QObject>();
    std::weak_ptr<BackendAddressNotifier> weak = sharedAs<BackendAddressNotifier>();
    ApiConfig::onChange(m_listener.get(), [weak] {
        // The weak pointer keeps the subscription from prolonging the notifier's life. An
        // unchanged address is not set again, which spares watchers such as staffProvider a
        // needless reload.
        auto self = weak.lock();
        if (self && self->mounted() && self->state() != ApiConfig::baseUrl())
            self->setState(ApiConfig::baseUrl());
    });
}

void BackendAddressNotifier::dispose()
{
    // Unsubscribes first, so that no address change reaches a notifier being disposed of.
    m_listener.reset();
    StateNotifier::dispose();
}

ServerConfigNotifier::ServerConfigNotifier() : state::StateNotifier<ServerConfigState>({}) {}

void ServerConfigNotifier::start()
{
    // The address lives in ApiConfig alone; this state follows it.
    m_listener = std::make_unique<QObject>();
    std::weak_ptr<ServerConfigNotifier> weak = sharedAs<ServerConfigNotifier>();
    // Changes are ignored until m_initialized is set. init() itself sets the address before that,
    // so the first state is published once, at its end.
    ApiConfig::onChange(m_listener.get(), [weak] {
        if (auto self = weak.lock(); self && self->mounted() && self->m_initialized)
            self->publish();
    });
    spawn(init(), "ServerConfigNotifier");
}

// Builds the state from ApiConfig alone. An empty address counts as not configured and is
// published as none. The comparison makes repeated calls harmless, as when the listener and a
// setter both publish.
void ServerConfigNotifier::publish()
{
    const std::optional<QString> address = ApiConfig::configuredAddress();
    const bool configured = address && !address->isEmpty();
    const ServerConfigState next{configured, configured ? address : std::nullopt};
    if (!(next == state()))
        setState(next);
}

void ServerConfigNotifier::dispose()
{
    m_listener.reset();
    StateNotifier::dispose();
}

QCoro::Task<> ServerConfigNotifier::init()
{
    // Keeps the notifier alive while the reads below are awaited.
    auto self = sharedAs<ServerConfigNotifier>();
    note(QStringLiteral("Starting initialization..."));
    try {
        auto& clock = platform::clock();
        // No value means the time ran out; false means the store answered that nothing is
        // configured.
        const std::optional<bool> checked = co_await withTimeout(readIsConfigured(), kStoreTimeout, clock);
        if (!checked)
            note(QStringLiteral("Timeout checking isConfigured, assuming false"));
        const bool configured = checked.value_or(false);
        note(QStringLiteral("isConfigured: ") + (configured ? QStringLiteral("true") : QStringLiteral("false")));

        std::optional<QString> url;
        if (configured) {
            auto stored = co_await withTimeout(readServerUrl(), kStoreTimeout, clock);
            if (!stored)
                note(QStringLiteral("Timeout getting server URL"));
            // Two optionals are flattened: the outer is empty after a timeout, the inner when no
            // address is stored. Both end as none, and publish() then reports "not configured".
            url = stored.value_or(std::nullopt);
            note(QStringLiteral("Retrieved URL from storage: ") + url.value_or(QStringLiteral("null")));
            ApiConfig::setConfiguredAddress(url);
        } else {
            note(QStringLiteral("No server URL configured, ApiConfig will use development URL"));
            ApiConfig::setConfiguredAddress(std::nullopt);
        }
        if (self->mounted()) {
            self->m_initialized = true;
            self->publish();
        }
        note(QStringLiteral("Initialization complete. State: isConfigured=") +
                (configured ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", serverUrl=") +
                url.value_or(QStringLiteral("null")));
    } catch (const std::exception& e) {
        note(QStringLiteral("ERROR during initialization: ") + QString::fromUtf8(e.what()));
        note(QStringLiteral("Stack: ") + QString::fromUtf8(typeid(e).name()));
        if (self->mounted()) {
            // Set after a failure too; otherwise the listener would ignore later address changes
            // for good.
            self->m_initialized = true;
            ApiConfig::setConfiguredAddress(std::nullopt);
            self->publish();
        }
    }
}

QCoro::Task<> ServerConfigNotifier::setServerUrl(QString url)
{
    auto self = sharedAs<ServerConfigNotifier>();
    ServerConfigService::setServerUrl(url);  // a failing store leaves everything as it was
    ApiConfig::setConfiguredAddress(url);    // published by the listener
    // Published directly as well, since the listener stays silent until init() has finished.
    if (self->mounted())
        self->publish();
    co_return;
}

QCoro::Task<> ServerConfigNotifier::clearServerUrl()
{
    auto self = sharedAs<ServerConfigNotifier>();
    ServerConfigService::clearServerUrl();
    ApiConfig::setConfiguredAddress(std::nullopt);
    if (self->mounted())
        self->publish();
    co_return;
}

// Leaves the store alone; only ApiConfig and the state change.
void ServerConfigNotifier::setConfigured(const QString& url)
{
    ApiConfig::setConfiguredAddress(url);
    publish();
}

}  // namespace vpos
