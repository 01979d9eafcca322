// The order screen's catalogue pane with catalogues of 300, 3000 and 30000
// products (in 30 categories under 3 meta categories): a tap on another
// category and one more letter of a search, each measured from the tap or
// keystroke to the repainted tiles, on the UI thread. Beside it, in the same
// iterations, the bare reference: a QListView over an item model of the same
// products behind a QSortFilterProxyModel, filtered the same way. The goals:
// every step under one frame (16 ms, "worst_ms") and within 3 times the
// reference ("ratio", of the medians).
#include "features/order/widgets/catalog_pane.h"
#include "features/order/widgets/product_tile_view.h"

#include "bench_app.h"
#include "ui_steps.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <algorithm>
#include <functional>
#include <vector>

using namespace vpos;
using vpos::bench::timeStep;

namespace {

std::shared_ptr<const CatalogData> bigCatalogue(int products)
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
    for (int i = 0; i < products; ++i) {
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
    Pane(const std::shared_ptr<const CatalogData>& catalogue, bool showAll)
    {
        pane.resize(1000, 700);
        pane.setShowAll(showAll);
        pane.setCatalog(catalogue);
        pane.show();
        QCoreApplication::processEvents();
    }
    qint64 stepNs(const std::function<void()>& step) { return timeStep(pane.tiles()->viewport(), step); }
};

// The bare reference: the same products in an item model, a filter proxy and
// a list view of tiles of about the same size.
struct Reference {
    static constexpr int kCategoryRole = Qt::UserRole + 1;
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QListView view;
    explicit Reference(const CatalogData& catalogue)
    {
        for (const Product& p : catalogue.products) {
            auto* item = new QStandardItem(p.name + QLatin1Char('\n') + QString::number(p.price, 'f', 2));
            item->setData(p.category, kCategoryRole);
            model.appendRow(item);
        }
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&proxy);
        view.setViewMode(QListView::IconMode);
        view.setGridSize(QSize(150, 96));
        view.setUniformItemSizes(true);
        view.setResizeMode(QListView::Adjust);
        view.resize(1000, 700);
        view.show();
        QCoreApplication::processEvents();
    }
    void showCategory(const QString& id)
    {
        proxy.setFilterRole(kCategoryRole);
        proxy.setFilterFixedString(id);
    }
    void search(const QString& query)
    {
        proxy.setFilterRole(Qt::DisplayRole);
        proxy.setFilterFixedString(query);
    }
    qint64 stepNs(const std::function<void()>& step) { return timeStep(view.viewport(), step); }
};

void report(benchmark::State& state, const std::vector<qint64>& till, const std::vector<qint64>& reference)
{
    bench::reportSideBySide(state, till, reference);
    state.counters["products"] = double(state.range(0));
}

void BM_Catalogue_SwitchCategory(benchmark::State& state)
{
    const auto catalogue = bigCatalogue(int(state.range(0)));
    Pane p(catalogue, false);
    Reference r(*catalogue);
    std::vector<qint64> till, reference;
    int k = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("/category/%1").arg(++k % 30);
        till.push_back(p.stepNs([&] { p.pane.tapCategory(id); }));
        reference.push_back(r.stepNs([&] { r.showCategory(id); }));
        state.SetIterationTime(double(till.back()) / 1e9);
    }
    report(state, till, reference);
}
BENCHMARK(BM_Catalogue_SwitchCategory)->Arg(300)->Arg(3000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void search(benchmark::State& state, bool showAll)
{
    const auto catalogue = bigCatalogue(int(state.range(0)));
    Pane p(catalogue, showAll);
    Reference r(*catalogue);
    std::vector<qint64> till, reference;
    const QString word = QStringLiteral("schnitzel nummer 1");
    int n = 0;
    for (auto _ : state) {
        n = n % word.size() + 1;
        const QString query = word.left(n);
        till.push_back(p.stepNs([&] { p.pane.setSearchQuery(query); }));
        reference.push_back(r.stepNs([&] { r.search(query); }));
        state.SetIterationTime(double(till.back()) / 1e9);
    }
    report(state, till, reference);
}

void BM_Catalogue_SearchLetter(benchmark::State& state) { search(state, false); }
BENCHMARK(BM_Catalogue_SearchLetter)->Arg(300)->Arg(3000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(54);

void BM_Catalogue_SearchLetter_ShowAll(benchmark::State& state) { search(state, true); }
BENCHMARK(BM_Catalogue_SearchLetter_ShowAll)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(54);

}  // namespace

VPOS_BENCH_UI_MAIN()
