#pragma once
// A back end for the screen benchmarks on a thread of its own, so that the
// event loop that is measured runs the till's work only. It answers the map
// data of the busy branch (a new variant on every request, as a refresh after
// some orders would find) and the large catalogue, with the access token of
// the fake platform.
#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace vpos::bench {

class BenchServer {
public:
    // Starts the server and waits until it listens.
    BenchServer();
    ~BenchServer();

    QString baseUrl() const;
    int mapRequests() const { return m_mapRequests->load(); }

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    std::shared_ptr<std::atomic<int>> m_mapRequests = std::make_shared<std::atomic<int>>(0);
};

// The access token of the fake platform that the benchmarks install.
QString benchAccessToken();

}  // namespace vpos::bench
