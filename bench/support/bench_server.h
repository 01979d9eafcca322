#pragma once
// A back end for the screen benchmarks on a thread of its own, so that the
// event loop that is measured runs the till's work only. It answers the map
// data of the busy branch "gross" (a new variant on every request, as a
// refresh after some orders would find) and the large catalogue, with the
// access token of the fake platform; and, for the whole till, its signed-in
// user, the branch's staff and the rest of the master data (empty), so that a
// till with a stored session opens on the branch's table map.
#include "bench_session.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace vpos::bench {

class BenchServer {
public:
    // Starts the server and waits until it listens. `seats`: the size of the
    // busy branch's map (bench_answers.h).
    explicit BenchServer(int seats = 400);
    ~BenchServer();

    QString baseUrl() const;
    int mapRequests() const { return m_mapRequests->load(); }

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    std::shared_ptr<std::atomic<int>> m_mapRequests = std::make_shared<std::atomic<int>>(0);
};

}  // namespace vpos::bench
