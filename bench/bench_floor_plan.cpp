// Painting the floor plan of a busy branch: 400 seats (370 tables on the
// plan, round, long, square and turned, with their labels) and the rooms'
// lines, into a window-sized image with the raster engine the till paints
// with. The goal: well under one frame (16 ms).

#include "core/json/json.h"
#include "core/models/map_data.h"
#include "features/map/models/table_map_rules.h"
#include "features/map/presentation/widgets/interactive_floor_plan.h"

#include "bench_answers.h"
#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace vpos;
using namespace vpos::tablemap;

namespace {

void fill(InteractiveFloorPlan& plan, const std::optional<QString>& roomGroup)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const MapData map = MapData::fromJson(json::parse(bench::busyMapAnswer(now)));
    const ActiveCarts carts(map);
    QHash<QString, bool> occupied;
    QHash<QString, int> minutes;
    for (const Seat& seat : map.seats) {
        occupied.insert(seat.id, carts.isOccupied(seat.id));
        minutes.insert(seat.id, seatMinutes(seat.id, carts, now));
    }
    plan.setContent(map.seats, map.sections, map.floorPlanLines, occupied, minutes, roomGroup);
}

// `first`: every paint starts without the markers and labels drawn before, as
// the first paint after a resize does; otherwise as the paints after a refresh.
void paint(benchmark::State& state, const std::optional<QString>& roomGroup, bool dark, bool first = false)
{
    InteractiveFloorPlan plan;
    if (dark) {
        QPalette palette = plan.palette();
        palette.setColor(QPalette::Window, QColor(0x21, 0x21, 0x21));
        palette.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
        plan.setPalette(palette);
    }
    const QSize size(1216, 660);  // the plan's area in a 1280 x 800 window
    plan.resize(size);
    fill(plan, roomGroup);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (first)
            plan.clearPaintCache();
        QPainter painter(&image);
        plan.paintPlan(painter, QSizeF(size));
    }
    state.counters["markers"] = double(plan.scene().markers.size());
    state.counters["looks"] = double(plan.spriteCount());
}

void BM_FloorPlan_Paint_AllRooms(benchmark::State& state) { paint(state, std::nullopt, false); }
BENCHMARK(BM_FloorPlan_Paint_AllRooms)->Unit(benchmark::kMillisecond);

void BM_FloorPlan_Paint_AllRooms_FirstPaint(benchmark::State& state) { paint(state, std::nullopt, false, true); }
BENCHMARK(BM_FloorPlan_Paint_AllRooms_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_FloorPlan_Paint_AllRooms_Dark(benchmark::State& state) { paint(state, std::nullopt, true); }
BENCHMARK(BM_FloorPlan_Paint_AllRooms_Dark)->Unit(benchmark::kMillisecond);

void BM_FloorPlan_Paint_OneRoomGroup(benchmark::State& state) { paint(state, QStringLiteral("/room-group/0"), false); }
BENCHMARK(BM_FloorPlan_Paint_OneRoomGroup)->Unit(benchmark::kMillisecond);

}  // namespace

VPOS_BENCH_UI_MAIN()
