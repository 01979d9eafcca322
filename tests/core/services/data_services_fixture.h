#pragma once
// What the data-service tests share: fake platform, a fake back end with the
// master-data routes installed and configured as the till's server, a log
// capture, and provider containers whose server configuration comes from the
// preferences store as at start-up.
#include "core/config/api_config.h"
#include "core/providers/server_config_provider.h"
#include "core/state/provider.h"
#include "core/utils/log.h"

#include "fake_backend.h"
#include "master_data_routes.h"
#include "test_platform.h"

#include <QStringList>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace vpos::test {

class DataServicesFixture {
public:
    DataServicesFixture()
    {
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        platform.preferences().setString(QStringLiteral("server_url"), backend.baseUrl());
        data.install(backend);
        setLogSink([this](const QString& line) { logLines << line; });
    }
    ~DataServicesFixture()
    {
        setLogSink(nullptr);
        ApiConfig::setConfiguredAddress(std::nullopt);
    }
    DataServicesFixture(const DataServicesFixture&) = delete;
    DataServicesFixture& operator=(const DataServicesFixture&) = delete;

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

    bool logged(const QString& line) const { return logLines.contains(line); }
    bool loggedStartingWith(const QString& prefix) const
    {
        for (const QString& line : logLines) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

    // An address where nothing listens.
    static QString closedPortAddress()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:") + QString::number(port);
    }

    TestPlatform platform;
    FakeBackend backend;
    backend::MasterDataRoutes data;
    QStringList logLines;
};

}  // namespace vpos::test
