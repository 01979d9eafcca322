/*
 * Tests the building blocks that screens share: a view that switches between loading, error and
 * content, the question whether a page still waits for data, tiles that are reused, and a list
 * model that reports changes by key. The view is driven by a provider whose outcome the test
 * changes between runs, so one view passes through load, reload and two failures in order. The
 * tile and model tests instead hand over a first list and then a second, and look at what was kept
 * and what was signalled.
 */
#include "core/network/api_error.h"
#include "core/state/provider.h"
#include "shared/screen/async_view.h"
#include "shared/screen/keyed_list_model.h"
#include "shared/screen/reused_tiles.h"
#include "shared/widgets/error_widget.h"

#include "await.h"
#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QtTest>

#include <QCoroTimer>

using namespace vpos;
using namespace vpos::test;

namespace {

// Wrapped as an exception pointer so that the same error can be rethrown inside a provider or
// handed straight to a view. The status decides the face: 503 shows "Serverfehler" with a retry,
// 401 "Nicht autorisiert" without one.
std::exception_ptr serverError(int status)
{
    ApiResponse r;
    r.statusCode = status;
    return std::make_exception_ptr(ApiError(ApiErrorKind::BadResponse, "x", r));
}

// The id is the key and stays out of the text. Equality covers both fields, so b:2 against b:9 is
// the same row with changed content, not one row going and another coming.
struct Row {
    QString id;
    QString text;
    bool operator==(const Row&) const = default;
};

// Writes the rows back in the "id:text" form of the test table, so the result can be compared with
// the expected list directly.
QStringList texts(const KeyedListModel<Row>& model)
{
    QStringList out;
    for (const Row& r : model.items())
        out << r.id + QLatin1Char(':') + r.text;
    return out;
}

}  // namespace

class ScreenViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_platform = std::make_unique<TestPlatform>(); }
    void cleanup() { m_platform.reset(); }

    // Loading, failure and data of a provider; a reload keeps the content and
    // makes no widget; a failure face is made once and shows the next failure.
    void asyncViewShowsEachStateOfAProvider()
    {
        // The run number goes into the text, so "Tisch 2" can only come from a second run and not
        // from a kept value.
        int calls = 0;
        // Captured by reference: setting it later changes how the next run ends, without a new
        // provider.
        std::exception_ptr failWith;
        const state::FutureProvider<QString> name(
            [&](state::Ref) -> QCoro::Task<QString> {
                ++calls;
                // The pause keeps the run unfinished when watch returns, which is what lets the
                // test see the loading face.
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                if (failWith)
                    std::rethrow_exception(failWith);
                co_return QStringLiteral("Tisch %1").arg(calls);
            },
            "name");
        state::ProviderContainer container;
        state::ScopedContainer scope(container);

        auto* label = new QLabel;
        // Declared after the provider and the container, so it is destroyed before them and does
        // not outlive what it watches.
        AsyncView view(label);
        int retried = 0;
        view.setErrorActions([&] { ++retried; }, QStringLiteral("Name laden"), QStringLiteral("Server wechseln"), [] {});
        ScreenHarness h(&view, QSize(800, 600));
        view.watch(name, [label](const QString& text) { label->setText(text); });
        QCOMPARE(view.face(), AsyncView::Face::Loading);
        QTRY_COMPARE(view.face(), AsyncView::Face::Content);
        QCOMPARE(label->text(), QStringLiteral("Tisch 1"));

        // a reload: the content stays on screen while it runs, and no widget is made
        QSignalSpy faces(&view, &AsyncView::faceChanged);
        // The list of pointers is kept, not just its size, so a widget replaced by another would
        // show up too.
        const auto before = view.findChildren<QWidget*>();
        container.invalidate(name);
        // Checked before the event loop runs again, so the second run cannot have delivered its
        // text yet.
        QCOMPARE(view.face(), AsyncView::Face::Content);
        QTRY_COMPARE(label->text(), QStringLiteral("Tisch 2"));
        QCOMPARE(faces.count(), 0);
        QCOMPARE(view.findChildren<QWidget*>(), before);

        // failures: the error view with retry, made once
        failWith = serverError(503);
        container.invalidate(name);
        QTRY_COMPARE(view.face(), AsyncView::Face::Error);
        auto* errorView = view.findChild<AppErrorWidget*>();
        QVERIFY(errorView);
        QCOMPARE(errorView->findChild<QLabel*>(QStringLiteral("errorTitle"))->text(), QStringLiteral("Serverfehler"));
        errorView->findChild<QAbstractButton*>(QStringLiteral("retryButton"))->click();
        QCOMPARE(retried, 1);
        // The face is already Error here, so waiting for the face would pass at once with the old
        // title. The title is read through the old pointer, which proves that the same widget took
        // the new failure.
        failWith = serverError(401);
        container.invalidate(name);
        QTRY_COMPARE(errorView->findChild<QLabel*>(QStringLiteral("errorTitle"))->text(), QStringLiteral("Nicht autorisiert"));
        QCOMPARE(view.findChildren<AppErrorWidget*>().size(), 1);
        QVERIFY(!errorView->findChild<QAbstractButton*>(QStringLiteral("retryButton"))->isVisible());  // no retry for a 401
    }

    // A page, never shown yet, awaits data while one of the async views it
    // will show is loading or it marked itself; a view in a part that stays
    // hidden (another page of a stack) does not hold it back.
    void aPageAwaitsDataOfWhatItWillShow()
    {
        QWidget page;
        auto* stack = new QStackedLayout(&page);
        auto* shown = new AsyncView(new QLabel);
        auto* behind = new AsyncView(new QLabel);
        // The first widget added to a stacked layout becomes its current page, so this view is the
        // one that would show and the other stays hidden.
        stack->addWidget(shown);
        stack->addWidget(behind);
        QVERIFY(!awaitsData(&page));
        behind->showLoading();
        QVERIFY(!awaitsData(&page));
        shown->showLoading();
        QVERIFY(awaitsData(&page));
        // A failure is an answer too: the page has something to show, so the wait ends.
        shown->showError(serverError(503));
        QVERIFY(!awaitsData(&page));
        // The shown view has settled by now, so only the page's own mark can hold it back.
        markAwaitingData(&page, true);
        QVERIFY(awaitsData(&page));
        markAwaitingData(&page, false);
        QVERIFY(!awaitsData(&page));
    }

    // Tiles stay where the list stays; only new places get a tile.
    void syncTilesKeepsTheTilesItHas()
    {
        // Parent of the tiles, so those still there at the end go with it.
        QWidget host;
        std::vector<QLabel*> tiles;
        int made = 0;
        auto make = [&] {
            ++made;
            return new QLabel(&host);
        };
        auto set = [](QLabel* tile, const QString& text, size_t) { tile->setText(text); };
        // The result tells whether tiles came or went: 0 to 3 places gives true, 3 to 3 with a new
        // text gives false, 3 to 1 gives true.
        QVERIFY(syncTiles(tiles, std::vector<QString>{"a", "b", "c"}, make, set));
        const std::vector<QLabel*> first = tiles;
        QVERIFY(!syncTiles(tiles, std::vector<QString>{"a", "x", "c"}, make, set));
        QCOMPARE(made, 3);
        QCOMPARE(tiles, first);
        QCOMPARE(tiles[1]->text(), QStringLiteral("x"));
        QVERIFY(syncTiles(tiles, std::vector<QString>{"a"}, make, set));
        QCOMPARE(tiles.size(), size_t(1));
        QCOMPARE(tiles[0], first[0]);
    }

    // The model reports exactly what changed, never a reset; a refresh with
    // the same list reports nothing.
    void keyedListModelReportsOnlyChanges_data()
    {
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        // The four numbers count signals, not rows.
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");
        QTest::newRow("same") << QStringList{"a:1", "b:2"} << QStringList{"a:1", "b:2"} << 0 << 0 << 0 << 0;
        QTest::newRow("one changed") << QStringList{"a:1", "b:2", "c:3"} << QStringList{"a:1", "b:9", "c:3"} << 0 << 0 << 0 << 1;
        QTest::newRow("appended") << QStringList{"a:1"} << QStringList{"a:1", "b:2"} << 1 << 0 << 0 << 0;
        QTest::newRow("inserted first") << QStringList{"a:1"} << QStringList{"z:0", "a:1"} << 1 << 0 << 0 << 0;
        QTest::newRow("removed") << QStringList{"a:1", "b:2", "c:3"} << QStringList{"a:1", "c:3"} << 0 << 1 << 0 << 0;
        // One move is enough for a swap: once b stands before a, a is in its place as well.
        QTest::newRow("swapped") << QStringList{"a:1", "b:2"} << QStringList{"b:2", "a:1"} << 0 << 0 << 1 << 0;
        // b goes, d comes, c moves ahead of a, and c's text turns from 3 to 4: one signal of each
        // kind.
        QTest::newRow("everything") << QStringList{"a:1", "b:2", "c:3"} << QStringList{"c:4", "d:5", "a:1"} << 1 << 1 << 1 << 1;
        QTest::newRow("emptied") << QStringList{"a:1", "b:2"} << QStringList{} << 0 << 1 << 0 << 0;
        // Neighbours that come, go or change together are one range each.
        QTest::newRow("filled") << QStringList{} << QStringList{"a:1", "b:2", "c:3"} << 1 << 0 << 0 << 0;
        // Four rows go but in two ranges, a and b before c, d and e after it.
        QTest::newRow("narrowed") << QStringList{"a:1", "b:2", "c:3", "d:4", "e:5"} << QStringList{"c:3"} << 0 << 2 << 0 << 0;
        QTest::newRow("widened") << QStringList{"c:3"} << QStringList{"a:1", "b:2", "c:3", "d:4", "e:5"} << 2 << 0 << 0 << 0;
        QTest::newRow("two changed") << QStringList{"a:1", "b:2", "c:3"} << QStringList{"a:7", "b:8", "c:3"} << 0 << 0 << 0 << 1;
    }
    void keyedListModelReportsOnlyChanges()
    {
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, changed);
        // The part before the first colon becomes the id, all the rest the text.
        auto toRows = [](const QStringList& pairs) {
            std::vector<Row> out;
            for (const QString& s : pairs)
                out.push_back({s.section(QLatin1Char(':'), 0, 0), s.section(QLatin1Char(':'), 1)});
            return out;
        };
        KeyedListModel<Row> model([](const Row& r) { return r.id; });
        model.setData([](const Row& r, int role) { return role == Qt::DisplayRole ? QVariant(r.text) : QVariant(); });
        // Checks the model's own consistency while it changes and reports a breach as a test
        // failure. It is attached before the first fill, so that is checked as well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(toRows(from));
        // The spies start after the first fill, so they count only the step from one list to the
        // other.
        QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy mov(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy chg(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setItems(toRows(to));
        QCOMPARE(texts(model), to);
        QCOMPARE(ins.count(), inserted);
        QCOMPARE(rem.count(), removed);
        QCOMPARE(mov.count(), moved);
        QCOMPARE(chg.count(), changed);
        QCOMPARE(reset.count(), 0);
        // The comparison of the texts above leaves the function on a mismatch, so the row count
        // equals the size of the expected list and the index stays in range.
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.data(model.index(i), Qt::DisplayRole).toString(), to[i].section(QLatin1Char(':'), 1));
    }

    // Rows that point into the list they came from: a refresh with equal
    // rows reports nothing, but the model holds the new rows, so the old
    // list may go.
    void keyedListModelHoldsTheNewRows()
    {
        // Compares the texts and not the addresses, so rows from two lists with the same words are
        // equal.
        struct Ref {
            const QString* text;
            bool operator==(const Ref& o) const { return *text == *o.text; }
        };
        // On the heap so that it can be freed in the middle of the test, while the model still
        // lives.
        auto first = std::make_unique<QStringList>(QStringList{"a", "b"});
        const QStringList second{"a", "b"};
        KeyedListModel<Ref> model([](const Ref& r) { return *r.text; });
        model.setItems({{&(*first)[0]}, {&(*first)[1]}});
        QSignalSpy chg(&model, &QAbstractItemModel::dataChanged);
        model.setItems({{&second[0]}, {&second[1]}});
        QCOMPARE(chg.count(), 0);
        first.reset();
        // Addresses are compared, because the texts are equal and would not tell the lists apart.
        // It also avoids reading through a pointer into the freed list.
        QCOMPARE(model.item(0).text, &second[0]);
        QCOMPARE(model.item(1).text, &second[1]);
    }

private:
    // Lives for one test function, or for one row of its table.
    std::unique_ptr<TestPlatform> m_platform;
};

VPOS_TEST_MAIN(ScreenViewsTest)
#include "test_screen_views.moc"
