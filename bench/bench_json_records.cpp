// Reading the two big answers of the back end, from bytes to records: the map data of a
// busy branch (re-read every 5 seconds by the table map, on a worker thread) and large
// catalogues. The reference is bare: simdjson's DOM parse of the same bytes with one
// parser kept for all runs. The goals: records within 4 times the bare parse for the map
// data, within 5 times for the catalogue, and the catalogue's time growing linearly with
// its size. The program runs with the till's heap settings.

#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/models/catalog_data.h"
#include "core/models/map_data.h"
#include "core/platform/heap.h"

#include "bench_answers.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <simdjson.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>

using namespace vpos;

namespace {

// Keys in reverse order exercise the reader when the answer's order differs from ours.
json::Object reversed(const json::Object& object)
{
    json::Object out = json::object();
    std::vector<std::pair<std::string, json::Object>> members;
    for (const auto& item : object.items())
        members.emplace_back(item.key(), item.value());
    std::reverse(members.begin(), members.end());
    for (auto& [key, value] : members)
        out[key] = value.is_object() ? reversed(value) : std::move(value);
    return out;
}

json::Object side(int i)
{
    json::Object s = json::object();
    s["id"] = "/side/" + std::to_string(i);
    s["name"] = "Beilage Nummer " + std::to_string(i);
    s["price"] = 0.5 * (i % 7);
    s["groupId"] = "/side-group/" + std::to_string(i % 12);
    s["groupName"] = "Beilagen";
    return s;
}

json::Object cartLine(int cart, int line)
{
    json::Object o = json::object();
    o["productId"] = "/product/" + std::to_string((cart * 31 + line) % 3000);
    o["productName"] = "Wiener Schnitzel " + std::to_string(line);
    o["quantity"] = 1 + line % 4;
    o["price"] = 12.9 + line;
    o["tax"] = line % 3 == 0 ? 20 : 10;
    if (line % 4 == 0)
        o["notes"] = "bitte ohne Zwiebel, Allergie";
    o["sides"] = json::array();
    o["sides"].push_back(side(line));
    if (line % 3 == 0)
        o["sides"].push_back(side(line + 5));
    o["printedQuantity"] = line % 2;
    o["acceptedQuantity"] = 0;
    o["addedAt"] = "2024-05-01T18:3" + std::to_string(line % 10) + ":00.000Z";
    o["addedByStaffId"] = "/staff/anna-berger";
    o["orderedViaQR"] = false;
    return o;
}

QByteArray mapDataAnswer(bool reverseKeys)
{
    json::Object map = json::object();
    json::Object branch = json::object();
    branch["id"] = "/branch/wien-mitte";
    branch["name"] = "Wien Mitte";
    branch["address"] = "Landstraße 1";
    branch["zip"] = "1030";
    branch["city"] = "Wien";
    branch["isDefault"] = true;
    branch["isKioskMode"] = false;
    map["branch"] = branch;

    map["sections"] = json::array();
    for (int s = 0; s < 40; ++s) {
        json::Object section = json::object();
        section["id"] = "/section/" + std::to_string(s);
        section["name"] = "Bereich " + std::to_string(s);
        section["shortcut"] = "B" + std::to_string(s);
        section["branch"] = "/branch/wien-mitte";
        section["active"] = true;
        section["roomGroup"] = "/room-group/" + std::to_string(s / 8);
        section["roomGroupName"] = "Stockwerk " + std::to_string(s / 8);
        section["color"] = "#4CAF50";
        map["sections"].push_back(section);
    }

    map["seats"] = json::array();
    for (int t = 0; t < 400; ++t) {
        json::Object seat = json::object();
        seat["id"] = "/seat/tisch-" + std::to_string(t);
        seat["name"] = "Tisch " + std::to_string(t + 1);
        seat["active"] = true;
        seat["section"] = "/section/" + std::to_string(t / 10);
        seat["position"] = t % 10;
        seat["x"] = 40.0 * (t % 10) + 12.5;
        seat["y"] = 60 * (t / 10 % 5);
        seat["shape"] = t % 3 == 0 ? "round" : "square";
        seat["size"] = "medium";
        seat["width"] = 80;
        seat["height"] = 80;
        seat["rotation"] = 0;
        map["seats"].push_back(seat);
    }

    map["carts"] = json::array();
    for (int c = 0; c < 300; ++c) {
        json::Object cart = json::object();
        cart["id"] = "/cart/" + std::to_string(100000 + c);
        cart["seatId"] = "/seat/tisch-" + std::to_string(c);
        cart["items"] = json::array();
        for (int l = 0; l < 10; ++l)
            cart["items"].push_back(cartLine(c, l));
        cart["createdAt"] = "2024-05-01T18:00:00.000Z";
        cart["updatedAt"] = "2024-05-01T18:45:12.345Z";
        cart["status"] = c % 5 == 0 ? "checkout" : "active";
        cart["staffId"] = "/staff/anna-berger";
        cart["branchId"] = "/branch/wien-mitte";
        map["carts"].push_back(cart);
    }

    map["staff"] = json::array();
    for (int s = 0; s < 25; ++s) {
        json::Object staff = json::object();
        staff["id"] = "/staff/" + std::to_string(s);
        staff["firstName"] = "Vorname" + std::to_string(s);
        staff["lastName"] = "Nachname" + std::to_string(s);
        map["staff"].push_back(staff);
    }
    map["floorPlanLines"] = json::array();
    for (int l = 0; l < 40; ++l) {
        json::Object line = json::object();
        line["id"] = "/line/" + std::to_string(l);
        line["roomGroup"] = "/room-group/" + std::to_string(l / 8);
        line["startX"] = 0;
        line["startY"] = 10.0 * l;
        line["endX"] = 400;
        line["endY"] = 10.0 * l;
        line["thickness"] = 2;
        map["floorPlanLines"].push_back(line);
    }
    if (reverseKeys) {
        for (auto& cart : map["carts"])
            for (auto& item : cart["items"])
                item = reversed(item);
        for (auto& seat : map["seats"])
            seat = reversed(seat);
    }
    return json::dump(map);
}

const QByteArray& mapData()
{
    static const QByteArray text = mapDataAnswer(false);
    return text;
}
const QByteArray& mapDataReversedKeys()
{
    static const QByteArray text = mapDataAnswer(true);
    return text;
}
const QByteArray& catalogue()
{
    static const QByteArray text = bench::largeCatalogueAnswer();
    return text;
}

void report(benchmark::State& state, const QByteArray& text)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
    state.counters["answer_kB"] = double(text.size()) / 1024.0;
}

void BM_MapData_ParseOnly(benchmark::State& state)
{
    const QByteArray& text = mapData();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    report(state, text);
}
BENCHMARK(BM_MapData_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_MapData_BytesToRecords(benchmark::State& state)
{
    const QByteArray& text = mapData();
    for (auto _ : state) {
        const MapData map = MapData::fromJson(json::parse(text));
        benchmark::DoNotOptimize(map.carts.size());
    }
    report(state, text);
}
BENCHMARK(BM_MapData_BytesToRecords)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Pages the process has faulted in so far (a first write to a page counts).
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One bare parse of `text`: simdjson's DOM parser, kept for every run.
void bareParse(simdjson::dom::parser& parser, const QByteArray& text)
{
    simdjson::dom::element root;
    if (parser.parse(text.constData(), std::size_t(text.size())).get(root) != simdjson::SUCCESS)
        std::abort();
    benchmark::DoNotOptimize(root);
}

// Records against the bare parse of the same bytes, measured side by side in one run:
// each iteration times one bare parse and one read into records. The fastest of each is
// compared, so that a busy machine's pauses count for neither; the medians beside them.
// "page_faults_per_read" should be 0 but for lists mapped on their own (see main()).
template <class Read>
void recordsPerParse(benchmark::State& state, const QByteArray& text, Read read)
{
    simdjson::dom::parser parser;
    std::vector<double> parses, records;
    parses.reserve(100000);
    records.reserve(100000);
    long faults = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        bareParse(parser, text);
        parses.push_back(msSince(t));
        const long faultsBefore = pageFaults();
        t = Clock::now();
        read(text);
        records.push_back(msSince(t));
        faults += pageFaults() - faultsBefore;
    }
    std::sort(parses.begin(), parses.end());
    std::sort(records.begin(), records.end());
    state.counters["bare_parse_ms"] = parses.front();
    state.counters["records_ms"] = records.front();
    state.counters["ratio"] = records.front() / parses.front();
    state.counters["ratio_median"] = records[records.size() / 2] / parses[parses.size() / 2];
    state.counters["answer_kB"] = double(text.size()) / 1024.0;
    state.counters["page_faults_per_read"] = double(faults) / double(records.size());
}

// The map data, goal: ratio at most 4.
void BM_MapData_RecordsPerParse(benchmark::State& state)
{
    recordsPerParse(state, mapData(), [](const QByteArray& text) {
        const MapData map = MapData::fromJson(json::parse(text));
        benchmark::DoNotOptimize(map.carts.size());
    });
}
BENCHMARK(BM_MapData_RecordsPerParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The busy branch of the screen benchmarks, at 400 and 1600 seats.
void BM_BusyMap_RecordsPerParse(benchmark::State& state)
{
    const QByteArray text = bench::busyMapAnswer(QDateTime::currentDateTimeUtc(), 0, int(state.range(0)));
    recordsPerParse(state, text, [](const QByteArray& t) {
        const MapData map = MapData::fromJson(json::parse(t));
        benchmark::DoNotOptimize(map.carts.size());
    });
}
BENCHMARK(BM_BusyMap_RecordsPerParse)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The catalogue at 300, 3000 and 30000 products, goal: ratio at most 5 and the time per
// product ("records_us_per_product") the same at every size.
void BM_Catalog_RecordsPerParse(benchmark::State& state)
{
    const QByteArray text = bench::largeCatalogueAnswer(int(state.range(0)));
    recordsPerParse(state, text, [](const QByteArray& t) {
        const CatalogData data = CatalogData::fromJson(json::parse(t));
        benchmark::DoNotOptimize(data.products.size());
    });
    state.counters["records_us_per_product"] = state.counters["records_ms"] * 1000.0 / double(state.range(0));
}
BENCHMARK(BM_Catalog_RecordsPerParse)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MapData_BytesToRecords_KeysReversed(benchmark::State& state)
{
    const QByteArray& text = mapDataReversedKeys();
    for (auto _ : state) {
        const MapData map = MapData::fromJson(json::parse(text));
        benchmark::DoNotOptimize(map.carts.size());
    }
    report(state, text);
}
BENCHMARK(BM_MapData_BytesToRecords_KeysReversed)->Unit(benchmark::kMillisecond);

void BM_Catalog_BytesToRecords(benchmark::State& state)
{
    const QByteArray& text = catalogue();
    for (auto _ : state) {
        const CatalogData data = CatalogData::fromJson(json::parse(text));
        benchmark::DoNotOptimize(data.products.size());
    }
    report(state, text);
}
BENCHMARK(BM_Catalog_BytesToRecords)->Unit(benchmark::kMillisecond);

// For comparison: a general-purpose DOM parse of the same answer (no records).
void BM_MapData_NlohmannParseOnly(benchmark::State& state)
{
    const QByteArray& text = mapData();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::Object::parse(text.constBegin(), text.constEnd()));
    report(state, text);
}
BENCHMARK(BM_MapData_NlohmannParseOnly)->Unit(benchmark::kMillisecond);

// Writing one table's cart back (the body of a cart save).
void BM_Cart_ToJsonText(benchmark::State& state)
{
    const MapData map = MapData::fromJson(json::parse(mapData()));
    const Cart& cart = map.carts.front();
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = json::dump(json::arrayOf(cart.items));
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Cart_ToJsonText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    vpos::platform::configureHeap();
#if defined(__GLIBC__)
    // The records' memory stays with the process from one read to the next, as the
    // bare parser's buffers do. Otherwise glibc hands the top of the heap back after
    // a read or not, depending on where this program's own small blocks happen to
    // lie, and a read that gets its pages anew pays a fault for each: twice the time
    // at 1600 seats, in one run out of a few. (The till hands freed memory back once
    // it is idle, and its next read then faults its pages in on the reader thread;
    // that is the price of the memory kept low, not of reading.)
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::FILE* load = std::fopen("/proc/loadavg", "r");
    char line[128] = "?";
    if (load) {
        if (!std::fgets(line, sizeof line, load))
            line[0] = 0;
        std::fclose(load);
    }
    std::printf("Load average before: %s", line);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
