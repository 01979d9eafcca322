// The table map's work on every 5-second refresh of a busy branch (400 seats
// in 40 sections, 300 open carts), without widgets: reading the answer into
// records, and deriving what the screen shows from them (which seat is
// occupied, the room groups, the sections with their badges, the current
// section's tiles, every seat's minutes and the floor plan's scene).

#include "core/json/json.h"
#include "core/models/map_data.h"
#include "features/map/models/floor_plan_layout.h"
#include "features/map/models/table_map_rules.h"

#include "bench_answers.h"

#include <benchmark/benchmark.h>

using namespace vpos;
using namespace vpos::tablemap;

namespace {

const QDateTime& now()
{
    static const QDateTime t = QDateTime::currentDateTimeUtc();
    return t;
}

const QByteArray& answer()
{
    static const QByteArray text = bench::busyMapAnswer(now());
    return text;
}

const MapData& map()
{
    static const MapData m = MapData::fromJson(json::parse(answer()));
    return m;
}

void BM_TableMap_AnswerToRecords(benchmark::State& state)
{
    for (auto _ : state) {
        const MapData m = MapData::fromJson(json::parse(answer()));
        benchmark::DoNotOptimize(m.carts.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * answer().size());
    state.counters["answer_kB"] = double(answer().size()) / 1024.0;
}
BENCHMARK(BM_TableMap_AnswerToRecords)->Unit(benchmark::kMillisecond);

// Everything the grid view derives on one refresh.
void BM_TableMap_DeriveGridView(benchmark::State& state)
{
    const MapData& m = map();
    for (auto _ : state) {
        const ActiveCarts carts(m);
        const std::vector<RoomGroupEntry> entries = roomGroupEntries(m, now());
        const MapSelection selection = settledSelection(m, entries, {entries.front().id, std::nullopt});
        const std::vector<const Section*> visible = visibleSections(m, selection.roomGroupId);
        int occupied = 0;
        for (const Section* section : visible)
            occupied += sectionOccupancy(m, section->id, carts).occupied;
        const Section* current = currentSection(visible, selection.sectionId);
        for (const Seat* seat : activeSeatsOfSection(m, current->id))
            benchmark::DoNotOptimize(seatTileState(*seat, carts, m, now()));
        benchmark::DoNotOptimize(occupied);
    }
}
BENCHMARK(BM_TableMap_DeriveGridView)->Unit(benchmark::kMicrosecond);

// The same, as the rules read without the per-refresh index: each seat walks every cart.
void BM_TableMap_OccupancyWithoutIndex(benchmark::State& state)
{
    const MapData& m = map();
    for (auto _ : state) {
        int occupied = 0;
        for (const Seat& seat : m.seats)
            occupied += isSeatOccupied(seat.id, m);
        benchmark::DoNotOptimize(occupied);
    }
}
BENCHMARK(BM_TableMap_OccupancyWithoutIndex)->Unit(benchmark::kMicrosecond);

// The plan view: occupancy and minutes of every seat, then the scene of all rooms.
void BM_TableMap_DerivePlanView(benchmark::State& state)
{
    const MapData& m = map();
    for (auto _ : state) {
        const ActiveCarts carts(m);
        QHash<QString, bool> occupied;
        QHash<QString, int> minutes;
        occupied.reserve(qsizetype(m.seats.size()));
        minutes.reserve(qsizetype(m.seats.size()));
        for (const Seat& seat : m.seats) {
            occupied.insert(seat.id, carts.isOccupied(seat.id));
            minutes.insert(seat.id, seatMinutes(seat.id, carts, now()));
        }
        const FloorPlanScene scene = buildFloorPlanScene({m.seats, m.sections, m.floorPlanLines, occupied, minutes, std::nullopt});
        benchmark::DoNotOptimize(scene.markers.size());
    }
}
BENCHMARK(BM_TableMap_DerivePlanView)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
