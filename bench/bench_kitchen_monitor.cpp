// The kitchen monitor of a busy branch (400 tables, 300 carts sent to the
// kitchen, every one with pending lines: 300 cards) through its 5-second
// refresh: the map data is invalidated, the answer comes from a local back end
// on a thread of its own, is read into records, and the monitor renders.
//
//   BM_KitchenMonitor_UnchangedRefresh  the same answer again: no card is
//       made, none repainted, the scroll position stays
//   BM_KitchenMonitor_OneMoreCart       the answer gains one cart (and loses
//       it on the next refresh): exactly one card is made per gain, the
//       scroll position stays
//   BM_KitchenMonitor_Open              the monitor opened on the branch whose
//       map data is at hand (as when a waiter comes from the table map): the
//       screen is made and shown, and its 300 cards come; the first opening
//       of the process apart from the others
//   BM_Reference_ListView               the bare reference: the same refresh
//       shown as one row per pending cart in a QListView with a string model
//   BM_Reference_ListViewOpen           its opening: that list view made in
//       the window, filled from the map data at hand, and painted
//
// Per cycle: the time from the invalidation to the rendered screen and the
// longest stretch the UI thread's event loop was busy without a break (a
// stall: the goal is none over one frame, 16 ms). The monitor's lines carry
// their ratio to the reference; loadavg_1m is the machine's load meanwhile.

#include "core/config/api_config.h"
#include "core/platform/platform.h"
#include "core/providers/map_provider.h"
#include "core/state/provider.h"
#include "features/monitor/models/monitor_rules.h"
#include "features/monitor/presentation/kitchen_monitor_screen.h"
#include "features/monitor/presentation/monitor_card_grid.h"
#include "features/monitor/presentation/monitor_order_card.h"

#include "bench_answers.h"
#include "bench_app.h"
#include "bench_server.h"
#include "event_counter.h"
#include "http_server.h"
#include "master_data_routes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QStringListModel>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>

using namespace vpos;

namespace {

using backend::Json;

// Longest pass of the event loop while driving it by hand.
class StallMeter {
public:
    void reset() { m_longestNs = 0; }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    bool spinUntil(const std::function<bool()>& done)
    {
        QElapsedTimer total, pass;
        total.start();
        while (!done() && total.elapsed() < 10000) {
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            m_longestNs = std::max(m_longestNs, pass.nsecsElapsed());
        }
        return done();
    }

private:
    qint64 m_longestNs = 0;
};

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// The busy branch with every cart sent to the kitchen and nothing accepted;
// `extra`: one more cart, the newest.
QByteArray monitorAnswer(const QDateTime& now, bool extra)
{
    Json map = Json::parse(bench::busyMapAnswer(now, 0).toStdString());
    for (Json& cart : map["carts"])
        cart["status"] = "checkout";
    if (extra) {
        Json cart = map["carts"].back();
        cart["id"] = "/cart/neu";
        cart["seatId"] = "/seat/tisch-400";
        cart["createdAt"] = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
        map["carts"].push_back(cart);
    }
    return QByteArray::fromStdString(map.dump());
}

class MonitorServer : public QThread {
public:
    MonitorServer()
    {
        start();
        m_ready.acquire();
    }
    ~MonitorServer() override
    {
        quit();
        wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int requests() const { return m_requests->load(); }
    void setExtra(bool extra) { m_extra->store(extra); }

protected:
    void run() override
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QByteArray plain = monitorAnswer(now, false);
        const QByteArray more = monitorAnswer(now, true);
        backend::HttpServer server(bench::benchAccessToken().toLatin1());
        backend::MasterDataRoutes data;
        data.posSettings["gross"] = Json{{"id", "/pos-settings/gross"}, {"branchId", "/branch/gross"},
                                         {"monitorEnabled", true}, {"orderOutputMode", "monitor-only"}};
        data.install(server);
        server.route("GET", QStringLiteral("/api/pos/map-data"), [=, this](const backend::Request&) {
            backend::Response r;
            r.body = m_extra->load() ? more : plain;
            m_requests->fetch_add(1);
            return r;
        });
        server.listen();
        m_port = server.port();
        m_ready.release();
        exec();
    }

private:
    std::shared_ptr<std::atomic<int>> m_requests = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> m_extra = std::make_shared<std::atomic<bool>>(false);
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// The back end, and the till's state reading from it, that each benchmark
// here runs against.
struct BenchSetup {
    MonitorServer server;
    bool configured = configure(server);
    state::ProviderContainer container;
    state::ScopedContainer scope{container};
    ~BenchSetup() { ApiConfig::setConfiguredAddress(std::nullopt); }

    static bool configure(const MonitorServer& server)
    {
        // The server configuration reads the stored address.
        platform::preferences().setString(QStringLiteral("server_url"), server.baseUrl());
        ApiConfig::setConfiguredAddress(server.baseUrl());
        return true;
    }
};

// What the references measured, for the monitor's ratios.
double g_referenceCycleMs = 0;
double g_referenceStallMs = 0;
double g_referenceOpenStallMs = 0;

struct Cycle {
    double ms = 0;
    double stallMs = 0;
};

// Invalidates the branch's map data and drives the loop until `rendered`
// holds and the repaint after it has run.
Cycle refreshCycle(state::ProviderContainer& container, MonitorServer& server, const std::function<int()>& renders)
{
    StallMeter meter;
    QElapsedTimer cycle;
    const int before = renders();
    const int requests = server.requests();
    cycle.start();
    container.invalidate(mapDataProvider(QStringLiteral("gross")));
    // Rendered from the new answer (a render of the kept data while it loads does not count).
    meter.spinUntil([&] {
        return server.requests() > requests && renders() > before &&
               !container.read(mapDataProvider(QStringLiteral("gross"))).isLoading();
    });
    int passes = 0;
    meter.spinUntil([&] { return ++passes > 3; });
    return {double(cycle.nsecsElapsed()) / 1e6, meter.longestMs()};
}

void BM_Reference_ListView(benchmark::State& state)
{
    BenchSetup setup;
    MonitorServer& server = setup.server;
    state::ProviderContainer& container = setup.container;
    QListView view;
    QStringListModel model;
    view.setModel(&model);
    view.setViewMode(QListView::IconMode);
    view.setGridSize(QSize(250, 230));
    view.resize(1920, 1080);
    view.show();
    int renders = 0;
    container.watch(mapDataProvider(QStringLiteral("gross")), &view, [&](const state::AsyncValue<MapData>& map) {
        if (!map.hasValue())
            return;
        QStringList rows;
        for (const Cart* cart : monitor::filteredCarts(map.value().carts, monitor::MonitorFilter::all, {}))
            rows << cart->id + QStringLiteral(": ") + QString::number(cart->items.size());
        model.setStringList(rows);
        ++renders;
    });
    StallMeter meter;
    meter.spinUntil([&] { return renders > 0 && model.rowCount() == 300; });
    double total = 0, worst = 0;
    for (auto _ : state) {
        const Cycle c = refreshCycle(container, server, [&] { return renders; });
        state.SetIterationTime(c.ms / 1000);
        total += c.ms;
        worst = std::max(worst, c.stallMs);
    }
    g_referenceCycleMs = total / double(state.iterations());
    g_referenceStallMs = worst;
    state.counters["worst_stall_ms"] = worst;
    state.counters["rows"] = model.rowCount();
    state.counters["loadavg_1m"] = loadAverage();
}
BENCHMARK(BM_Reference_ListView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void monitorRefresh(benchmark::State& state, bool oneMore)
{
    BenchSetup setup;
    MonitorServer& server = setup.server;
    state::ProviderContainer& container = setup.container;
    KitchenMonitorScreen screen(QStringLiteral("gross"));
    screen.resize(1920, 1080);
    screen.show();
    StallMeter meter;
    if (!meter.spinUntil([&] { return screen.grid()->cards().size() == 300; })) {
        state.SkipWithError("the cards never arrived");
        return;
    }
    QElapsedTimer settle;
    settle.start();
    meter.spinUntil([&] { return settle.elapsed() > 300; });
    auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("monitorGridScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    const int scrollAt = scroll->verticalScrollBar()->value();
    // The cards scrolled to are painted before the refreshes are measured.
    settle.restart();
    meter.spinUntil([&] { return settle.elapsed() > 300; });

    double total = 0, worst = 0;
    int measured = 0, cardsMade = 0, cardUpdates = 0, scrollMoved = 0, wrongCardCount = 0;
    auto updates = [&] {
        int n = 0;
        for (MonitorOrderCard* card : screen.grid()->cards())
            n += card->updates();
        return n;
    };
    bool extra = false;
    for (auto _ : state) {
        if (oneMore) {
            // Gains are measured; the refresh that takes the cart away again is not.
            server.setExtra(false);
            if (extra)
                refreshCycle(container, server, [&] { return screen.renders(); });
            extra = true;
            server.setExtra(true);
        }
        const int made = screen.grid()->cardsMade();
        const int updatesBefore = updates();
        const Cycle c = refreshCycle(container, server, [&] { return screen.renders(); });
        state.SetIterationTime(c.ms / 1000);
        total += c.ms;
        worst = std::max(worst, c.stallMs);
        ++measured;
        cardsMade += screen.grid()->cardsMade() - made;
        cardUpdates += updates() - updatesBefore;
        scrollMoved += scroll->verticalScrollBar()->value() != scrollAt;
        wrongCardCount += int(screen.grid()->cards().size()) != (oneMore ? 301 : 300);
    }
    state.counters["worst_stall_ms"] = worst;
    state.counters["cards_made_per_refresh"] = double(cardsMade) / measured;
    state.counters["cards_changed_per_refresh"] = double(cardUpdates) / measured;
    state.counters["scroll_moved"] = scrollMoved;
    state.counters["wrong_card_count"] = wrongCardCount;
    if (g_referenceCycleMs > 0) {
        state.counters["ratio_to_listview"] = total / measured / g_referenceCycleMs;
        state.counters["stall_ratio_to_listview"] = worst / std::max(g_referenceStallMs, 0.001);
    }
    state.counters["loadavg_1m"] = loadAverage();
}

// Keeps the branch's map data at hand, as the table map does before the
// monitor opens; false when it never came.
bool holdMapData(state::ProviderContainer& container, QObject& keeper)
{
    bool loaded = false;
    container.watch(mapDataProvider(QStringLiteral("gross")), &keeper,
                    [&loaded](const state::AsyncValue<MapData>& map) { loaded = loaded || map.hasValue(); });
    StallMeter meter;
    return meter.spinUntil([&] { return loaded; });
}

// Opens `open(window, container)` in a kept window, again and again, with
// the branch's map data at hand: the making counts as one pass of the UI
// thread, then the passes until `complete()` and three more. The first
// opening of the process is reported on its own (it also loads fonts and
// fills glyph caches); returns the longest pass of the others (0 when the
// map data never came).
template <class Open, class Complete>
double openings(benchmark::State& state, Open open, Complete complete)
{
    BenchSetup setup;
    QObject keeper;
    if (!holdMapData(setup.container, keeper)) {
        state.SkipWithError("the map data never arrived");
        return 0;
    }
    QWidget window;
    window.resize(1920, 1080);
    // Painted once before the first opening, as the till's window is long
    // before a screen opens in it: its first paint (a backing store of 8 MB,
    // its pages made present one by one) is no part of opening a screen.
    test::EventCounter paints({QEvent::Paint});
    window.installEventFilter(&paints);
    window.show();
    StallMeter meter;
    meter.spinUntil([&] { return paints.count() > 0; });
    double worst = 0, worstMake = 0, first = 0;
    int measured = 0, incomplete = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto shown = open(window, setup.container);
        const double makeMs = double(timer.nsecsElapsed()) / 1e6;
        meter.reset();
        incomplete += !meter.spinUntil([&] { return complete(*shown); });
        int passes = 0;
        meter.spinUntil([&] { return ++passes > 3; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const double longest = std::max(makeMs, meter.longestMs());
        if (measured++ == 0) {
            first = longest;
        } else {
            worst = std::max(worst, longest);
            worstMake = std::max(worstMake, makeMs);
        }
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["first_opening_stall_ms"] = first;
    state.counters["worst_stall_ms"] = worst;
    state.counters["making_ms"] = worstMake;
    state.counters["incomplete"] = incomplete;
    state.counters["loadavg_1m"] = loadAverage();
    return worst;
}

void BM_Reference_ListViewOpen(benchmark::State& state)
{
    g_referenceOpenStallMs = openings(
        state,
        [](QWidget& window, state::ProviderContainer& container) {
            auto view = std::make_unique<QListView>(&window);
            auto* model = new QStringListModel(view.get());
            view->setModel(model);
            view->setViewMode(QListView::IconMode);
            view->setGridSize(QSize(250, 230));
            QStringList rows;
            const MapData& map = container.read(mapDataProvider(QStringLiteral("gross"))).value();
            for (const Cart* cart : monitor::filteredCarts(map.carts, monitor::MonitorFilter::all, {}))
                rows << cart->id + QStringLiteral(": ") + QString::number(cart->items.size());
            model->setStringList(rows);
            view->setGeometry(window.rect());
            view->show();
            return view;
        },
        [](const QListView& view) { return view.model()->rowCount() == 300; });
}
BENCHMARK(BM_Reference_ListViewOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The monitor opened again and again in the till's window while the
// branch's map data stays at hand (a watch keeps it). The making of the
// screen counts as one pass of the UI thread; the cards must all be there and
// the screen painted.
void BM_KitchenMonitor_Open(benchmark::State& state)
{
    const double worst = openings(
        state,
        [](QWidget& window, state::ProviderContainer&) {
            auto screen = std::make_unique<KitchenMonitorScreen>(QStringLiteral("gross"), &window);
            screen->setGeometry(window.rect());
            screen->show();
            return screen;
        },
        [](const KitchenMonitorScreen& screen) { return screen.grid()->cards().size() == 300; });
    if (worst > 0 && g_referenceOpenStallMs > 0)
        state.counters["stall_ratio_to_listview"] = worst / g_referenceOpenStallMs;
}
BENCHMARK(BM_KitchenMonitor_Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KitchenMonitor_UnchangedRefresh(benchmark::State& state) { monitorRefresh(state, false); }
BENCHMARK(BM_KitchenMonitor_UnchangedRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_KitchenMonitor_OneMoreCart(benchmark::State& state) { monitorRefresh(state, true); }
BENCHMARK(BM_KitchenMonitor_OneMoreCart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

VPOS_BENCH_UI_MAIN()
