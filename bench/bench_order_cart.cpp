// The order screen's cart lines with 100 and 500 lines: a product added as a
// new line, measured from handing the view the longer list of cards to the
// repainted list, on the UI thread. Beside it, in the same iterations, the
// bare reference: a scroll area with a column of cards (a frame with a name,
// a price and a quantity each), one card added. The goals: every step under
// one frame (16 ms, "worst_ms") and within 3 times the reference ("ratio",
// of the medians).
#include "features/order/widgets/cart_lines_view.h"

#include "bench_app.h"
#include "ui_steps.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

using namespace vpos;
using vpos::bench::timeStep;

namespace {

constexpr QSize kPanel(350, 560);  // the lines' part of the wide layout's cart panel

// A busy table's cart: every fourth line with sides, every seventh with notes.
std::vector<CartCardData> cartOf(int lines)
{
    std::vector<CartCardData> cards;
    for (int i = 0; i < lines; ++i) {
        CartCardData card;
        card.key = QStringLiteral("/product/%1#0").arg(i);
        card.name = i % 3 == 0 ? QStringLiteral("Wiener Schnitzel vom Kalb mit Petersilkartoffeln %1").arg(i)
                               : QStringLiteral("Zwickl 0,5 l %1").arg(i);
        card.unitPrice = 4.2 + i % 9;
        card.quantity = 1 + i % 4;
        card.newUnits = i % 5 == 0 ? 1 : 0;
        if (i % 4 == 0) {
            Side side;
            side.name = QStringLiteral("Preiselbeeren");
            side.price = 0.8;
            card.sideGroups = {{QStringLiteral("Extras"), {side}}};
        }
        if (i % 7 == 0)
            card.notes = QStringLiteral("ohne Zwiebel");
        cards.push_back(std::move(card));
    }
    return cards;
}

// The bare reference: one frame with three labels per card in a scrolling column.
struct Reference {
    QScrollArea scroll;
    QWidget* list = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(list);
    explicit Reference(const std::vector<CartCardData>& cards)
    {
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(8);
        column->addStretch(1);
        for (const CartCardData& card : cards)
            add(card);
        scroll.setWidgetResizable(true);
        scroll.setWidget(list);
        scroll.resize(kPanel);
        scroll.show();
        QCoreApplication::processEvents();
    }
    void add(const CartCardData& card)
    {
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(frame);
        auto* name = new QLabel(card.name);
        name->setWordWrap(true);
        row->addWidget(name, 1);
        row->addWidget(new QLabel(QString::number(card.unitPrice, 'f', 2)));
        row->addWidget(new QLabel(QString::number(card.quantity)));
        column->insertWidget(column->count() - 1, frame);
        frame->show();
    }
    void removeLast() { delete column->itemAt(column->count() - 2)->widget(); }
};

void BM_Cart_AddProduct(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const std::vector<CartCardData> before = cartOf(lines);
    const std::vector<CartCardData> after = cartOf(lines + 1);
    CartLinesView view;
    view.resize(kPanel);
    view.setCards(before);
    view.show();
    QCoreApplication::processEvents();
    Reference r(before);
    std::vector<qint64> till, reference;
    for (auto _ : state) {
        till.push_back(timeStep(view.area(), [&] { view.setCards(after); }));
        QCoreApplication::processEvents();
        reference.push_back(timeStep(r.scroll.viewport(), [&] { r.add(after.back()); }));
        state.SetIterationTime(double(till.back()) / 1e9);
        // Back to the shorter cart, untimed, and settled: neither side's
        // step may run into the other's leftover layouts.
        view.setCards(before);
        r.removeLast();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    bench::reportSideBySide(state, till, reference);
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_Cart_AddProduct)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

VPOS_BENCH_UI_MAIN()
