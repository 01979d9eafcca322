// The order screen's catalogue pane with a large catalogue (3000 products in
// 30 categories under 3 meta categories): a tap on another category and one
// more letter of a search, each measured from the tap or keystroke to the
// repainted tiles, on the UI thread. The goal is under one frame (16 ms) per
// step; the longest step is reported as "worst_ms".
#include "features/order/widgets/catalog_pane.h"
#include "features/order/widgets/product_tile_view.h"

#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

using namespace vpos;

namespace {

std::shared_ptr<const CatalogData> bigCatalogue()
{
    auto c = std::make_shared<CatalogData>();
    const char* words[] = {"Cola", "Bier", "Wein", "Schnitzel", "Suppe", "Salat", "Torte", "Tee", "Saft", "Knödel"};
    for (int m = 0; m < 3; ++m) {
        MetaCategory meta;
        meta.id = QStringLiteral("/meta/%1").arg(m);
        meta.name = QStringLiteral("Gruppe %1").arg(m);
        meta.color = QStringLiteral("#E57373");
        c->metaCategories.push_back(meta);
    }
    for (int k = 0; k < 30; ++k) {
        Category cat;
        cat.id = QStringLiteral("/category/%1").arg(k);
        cat.name = QStringLiteral("Kategorie %1").arg(k);
        cat.color = QStringLiteral("#4FC3F7");
        c->categories.push_back(cat);
        c->metaCategories[size_t(k % 3)].categoryIds << cat.id;
    }
    for (int i = 0; i < 3000; ++i) {
        Product p;
        p.id = QStringLiteral("/product/%1").arg(i);
        p.name = QStringLiteral("%1 Nummer %2").arg(QLatin1String(words[i % 10])).arg(i);
        p.category = QStringLiteral("/category/%1").arg(i % 30);
        p.price = 1 + (i % 50) * 0.1;
        if (i % 7 == 0)
            p.color = QStringLiteral("#FFB74D");
        c->products.push_back(p);
    }
    return c;
}

struct Pane {
    CatalogPane pane;
    Pane(bool showAll)
    {
        pane.resize(1000, 700);
        pane.setShowAll(showAll);
        pane.setCatalog(bigCatalogue());
        pane.show();
        QCoreApplication::processEvents();
    }
    // The step and the repaint it causes, as the event loop would run them.
    qint64 stepNs(const std::function<void()>& step)
    {
        QElapsedTimer t;
        t.start();
        step();
        pane.tiles()->viewport()->repaint();
        QCoreApplication::processEvents();
        return t.nsecsElapsed();
    }
};

void BM_Catalogue_SwitchCategory(benchmark::State& state)
{
    Pane p(false);
    qint64 worst = 0;
    int k = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("/category/%1").arg(++k % 30);
        const qint64 ns = p.stepNs([&] { p.pane.tapCategory(id); });
        worst = std::max(worst, ns);
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.counters["worst_ms"] = double(worst) / 1e6;
}
BENCHMARK(BM_Catalogue_SwitchCategory)->UseManualTime()->Unit(benchmark::kMillisecond);

void search(benchmark::State& state, bool showAll)
{
    Pane p(showAll);
    qint64 worst = 0;
    const QString word = QStringLiteral("schnitzel nummer 1");
    int n = 0;
    for (auto _ : state) {
        n = n % word.size() + 1;
        const QString query = word.left(n);
        const qint64 ns = p.stepNs([&] { p.pane.setSearchQuery(query); });
        worst = std::max(worst, ns);
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.counters["worst_ms"] = double(worst) / 1e6;
}

void BM_Catalogue_SearchLetter(benchmark::State& state) { search(state, false); }
BENCHMARK(BM_Catalogue_SearchLetter)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Catalogue_SearchLetter_ShowAll(benchmark::State& state) { search(state, true); }
BENCHMARK(BM_Catalogue_SearchLetter_ShowAll)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

VPOS_BENCH_UI_MAIN()
