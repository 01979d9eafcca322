// One refresh cycle of the table map on a busy branch (400 seats in 40
// sections with 300 open carts, and 1600 seats in 160 sections with 1272),
// as the till runs it every 5 seconds: the map data is invalidated, the
// answer comes from a local back end (on a thread of its own), is read into
// records on a worker thread, and the screen compares, renders the new state
// and repaints what changed. Measured per cycle: the time from the
// invalidation to the repainted screen, and the longest stretch the UI
// thread's event loop was busy without a break ("longest_pass_ms", over all
// cycles; the goal is none over one frame, 16 ms, at 1600 seats too) and how
// many cycles had a pass over 16 ms ("cycles_over_16ms").

#include "core/config/api_config.h"
#include "core/platform/platform.h"
#include "core/providers/map_provider.h"
#include "core/state/provider.h"
#include "features/map/presentation/table_map_screen.h"

#include "bench_app.h"
#include "bench_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace vpos;

namespace {

// Drives the event loop by hand, one pass at a time without waiting, and
// keeps the longest pass: a pass is everything the UI thread did before it
// could look at the next event (a stall when it is over one frame).
class StallMeter {
public:
    void reset() { m_longestNs = 0; }
    double longestMs() const { return double(m_longestNs) / 1e6; }

    // Runs passes until `done` holds (or 10 s passed).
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

void refresh(benchmark::State& state, const QString& viewMode)
{
    bench::BenchServer server(int(state.range(0)));
    // The server configuration reads the stored address at start-up.
    platform::preferences().setString(QStringLiteral("server_url"), server.baseUrl());
    ApiConfig::setConfiguredAddress(server.baseUrl());
    platform::preferences().setString(QStringLiteral("pos-view-mode"), viewMode);
    platform::preferences().setString(QStringLiteral("pos-selected-roomgroup"), QStringLiteral("/room-group/1"));
    platform::preferences().setString(QStringLiteral("pos-selected-section"), QStringLiteral("/section/12"));
    state::ProviderContainer container;
    state::ScopedContainer scope(container);

    TableMapScreen screen(QStringLiteral("gross"));
    screen.resize(1280, 800);
    screen.show();
    StallMeter meter;
    if (!meter.spinUntil([&] { return screen.renderCount() > 0; })) {
        state.SkipWithError("the map never arrived");
        return;
    }
    // The first paint settles.
    QElapsedTimer settle;
    settle.start();
    meter.spinUntil([&] { return settle.elapsed() > 300; });

    double worstStallMs = 0;
    int cyclesOver = 0;
    QElapsedTimer cycle;
    for (auto _ : state) {
        const int renders = screen.renderCount();
        const int requests = server.mapRequests();
        meter.reset();
        cycle.start();
        container.invalidate(mapDataProvider(QStringLiteral("gross")));
        // Until the new answer is the provider's data and the screen has
        // rendered it: the screen also renders when the reload starts.
        const auto before = container.read(mapDataProvider(QStringLiteral("gross"))).sharedValue();
        meter.spinUntil([&] {
            const auto map = container.read(mapDataProvider(QStringLiteral("gross")));
            return server.mapRequests() > requests && !map.isLoading() && map.sharedValue() != before &&
                   screen.renderCount() > renders;
        });
        // The repaint of what changed runs after the render.
        int passes = 0;
        meter.spinUntil([&] { return ++passes > 3; });
        state.SetIterationTime(double(cycle.nsecsElapsed()) / 1e9);
        worstStallMs = std::max(worstStallMs, meter.longestMs());
        cyclesOver += meter.longestMs() > 16 ? 1 : 0;
    }
    state.counters["longest_pass_ms"] = worstStallMs;
    state.counters["cycles_over_16ms"] = cyclesOver;
    state.counters["seats"] = double(state.range(0));
    ApiConfig::setConfiguredAddress(std::nullopt);
}

void BM_TableMap_RefreshCycle_Grid(benchmark::State& state) { refresh(state, QStringLiteral("grid")); }
BENCHMARK(BM_TableMap_RefreshCycle_Grid)->Arg(400)->Arg(1600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TableMap_RefreshCycle_Plan(benchmark::State& state) { refresh(state, QStringLiteral("plan")); }
BENCHMARK(BM_TableMap_RefreshCycle_Plan)->Arg(400)->Arg(1600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

VPOS_BENCH_UI_MAIN()
