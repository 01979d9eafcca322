/*
 * Serves prepared answers over HTTP from a thread of its own. The constructor starts the thread
 * and blocks until run() has generated the answers, installed the routes and published the port;
 * the destructor ends the event loop and joins the thread. The two sides share the port, handed
 * over once through a semaphore, and the atomic count of map requests.
 */
#include "bench_server.h"

#include "bench_answers.h"
#include "http_server.h"
#include "master_data_routes.h"


#include <QDateTime>
#include <QEventLoop>
#include <QSemaphore>

namespace vpos::bench {

namespace {

class ServerThread : public QThread {
public:
    ServerThread(std::shared_ptr<std::atomic<int>> mapRequests, int seats)
        : m_mapRequests(std::move(mapRequests)), m_seats(seats)
    {
    }

    quint16 waitForPort()
    {
        // run() writes m_port before its single release, so the value is ready here; a second call
        // would block for good.
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::vector<QByteArray> maps;
        // Built before the server listens, so that no request has to wait for a map to be
        // generated.
        for (int variant = 0; variant < 8; ++variant)
            maps.push_back(busyMapAnswer(now, variant, m_seats));
        const QByteArray catalogue = largeCatalogueAnswer();

        // A local of run(), so it is created and destroyed on this thread and lives until exec()
        // returns.
        backend::HttpServer server(benchAccessToken().toLatin1());
        // The rest of the master data first; the routes below replace its map and catalogue.
        backend::MasterDataRoutes data;
        data.posSettings["gross"] =
            backend::Json{{"id", "/pos-settings/gross"}, {"branchId", "/branch/gross"}, {"monitorEnabled", false}};
        data.install(server);
        const backend::Json user = backend::Json::parse(benchUserJson().toStdString());
        server.route("GET", QStringLiteral("/api/pos/me"), backend::Response::json({{"user", user}}));
        server.route("POST", QStringLiteral("/api/pos/login"), backend::Response::json({{"user", user}}));
        // The staff list: the map data's members carry every key the till's
        // staff list needs, so the header shows the serving member.
        const backend::Json staff = backend::Json::parse(maps.front().toStdString())["staff"];
        server.route("GET", QStringLiteral("/api/pos/staff/*"), backend::Response::json({{"staff", staff}}));
        auto requests = m_mapRequests;
        server.route("GET", QStringLiteral("/api/pos/map-data"), [maps, requests](const backend::Request&) {
            backend::Response r;
            // fetch_add returns the count before this request: the first eight requests get
            // variants 0 to 7, the ninth gets variant 0 again.
            r.body = maps[std::size_t(requests->fetch_add(1)) % maps.size()];
            return r;
        });
        server.route("GET", QStringLiteral("/api/pos/catalog"), [catalogue](const backend::Request&) {
            backend::Response r;
            r.body = catalogue;
            return r;
        });
        server.listen();
        m_port = server.port();
        m_ready.release();
        exec();
    }

private:
    std::shared_ptr<std::atomic<int>> m_mapRequests;
    int m_seats;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

}  // namespace

BenchServer::BenchServer(int seats)
{
    auto* thread = new ServerThread(m_mapRequests, seats);
    m_thread.reset(thread);
    thread->start();
    m_port = thread->waitForPort();
}

BenchServer::~BenchServer()
{
    // quit() makes exec() return; wait() is needed because a QThread must not be destroyed while
    // it still runs.
    m_thread->quit();
    m_thread->wait();
}

QString BenchServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

}  // namespace vpos::bench
