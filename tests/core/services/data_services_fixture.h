#pragma once
// What the data-service tests share: the back-end fixture with the
// master-data routes installed, the server address in the store, and provider containers whose server configuration comes from the
// preferences store as at start-up.
#include "core/config/api_config.h"
#include "core/providers/server_config_provider.h"
#include "core/state/provider.h"
#include "core/utils/log.h"

#include "backend_fixture.h"
#include "master_data_routes.h"

#include <QtTest>

#include <memory>

namespace vpos::test {

class DataServicesFixture : public BackendFixture {
public:
    DataServicesFixture()
    {
        platform.preferences().setString(QStringLiteral("server_url"), backend.baseUrl());
        data.install(backend);
    }

    // A container that has read the configured server from the store.
    std::unique_ptr<state::ProviderContainer> makeContainer(std::vector<state::Override> overrides = {})
    {
        auto container = std::make_unique<state::ProviderContainer>(std::move(overrides));
        container->read(serverConfigProvider);
        const bool configured = QTest::qWaitFor([&] { return container->read(serverConfiguredProvider); }, 5000);
        if (!configured)
            qWarning("server configuration was not read");
        return container;
    }

    // What the change-server dialog does once the new server is stored.
    static void changeServer(state::ProviderContainer& container, const QString& url)
    {
        container.notifier(serverConfigProvider)->setConfigured(url);
    }

    backend::MasterDataRoutes data;
};

}  // namespace vpos::test
