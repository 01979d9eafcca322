#pragma once
// The ground of most service tests: a fake platform, a fake back end that is
// the till's configured server, and the log lines written meanwhile.
#include "core/config/api_config.h"
#include "core/utils/log.h"

#include "fake_backend.h"
#include "test_platform.h"

#include <QStringList>

namespace vpos::test {

class BackendFixture {
public:
    BackendFixture()
    {
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        setLogSink([this](const QString& line) { logLines << line; });
    }
    ~BackendFixture()
    {
        setLogSink(nullptr);
        ApiConfig::setConfiguredAddress(std::nullopt);
    }
    BackendFixture(const BackendFixture&) = delete;
    BackendFixture& operator=(const BackendFixture&) = delete;

    bool logged(const QString& line) const { return logLines.contains(line); }
    bool loggedStartingWith(const QString& prefix) const
    {
        for (const QString& line : logLines) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

    TestPlatform platform;
    FakeBackend backend;
    QStringList logLines;
};

}  // namespace vpos::test
