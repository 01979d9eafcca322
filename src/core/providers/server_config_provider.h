#pragma once
#include "core/state/provider.h"

#include <QString>

#include <QObject>

#include <memory>
#include <optional>

namespace vpos {

struct ServerConfigState {
    bool isConfigured = false;
    std::optional<QString> serverUrl;
    bool operator==(const ServerConfigState&) const = default;
};

class ServerConfigNotifier : public state::StateNotifier<ServerConfigState> {
public:
    ServerConfigNotifier();

    // Stores the address (already normalised by the check) and makes it the
    // configured one.
    QCoro::Task<> setServerUrl(QString url);
    // Forgets the stored address: no server is configured any more.
    QCoro::Task<> clearServerUrl();
    // After a change of server made elsewhere (the change-server dialog).
    void setConfigured(const QString& url);

    // Reads the stored address; the provider starts it right after creating
    // the notifier. Until it completes, the state says "not configured".
    // From then on the state follows ApiConfig, the address's only home.
    void start();
    void dispose() override;

private:
    QCoro::Task<> init();
    void publish();

    std::unique_ptr<QObject> m_listener;  // ends the subscription to ApiConfig
    bool m_initialized = false;
};

// The address the back-end requests go to now (ApiConfig's base), followed
// as it changes, without reading the store. Values that belong to one server
// (its staff, its tables) watch it and are read anew after a change.
class BackendAddressNotifier : public state::StateNotifier<QString> {
public:
    BackendAddressNotifier();
    void start();
    void dispose() override;

private:
    std::unique_ptr<QObject> m_listener;
};

extern const state::StateNotifierProvider<ServerConfigNotifier> serverConfigProvider;
extern const state::StateNotifierProvider<BackendAddressNotifier> backendAddressProvider;
extern const state::Provider<std::optional<QString>> serverUrlProvider;
extern const state::Provider<bool> serverConfiguredProvider;

}  // namespace vpos
