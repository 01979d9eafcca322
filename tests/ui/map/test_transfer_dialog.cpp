// The picker of "Tisch umbuchen": which seats it offers in which tabs, the
// search with the tabs' counts, occupied flags, and its size and columns by
// the window's width.
#include "features/map/presentation/transfer_dialog.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

Seat seat(QString id, QString name, QString section, bool active = true)
{
    return Seat{.id = std::move(id), .name = std::move(name), .active = active, .section = std::move(section)};
}

// Sections named terrasse, Bar and Garten (twice, by two ids), seats of an
// unknown section, an inactive seat and the source.
MapData map()
{
    MapData m;
    m.sections = {Section{.id = "/section/ter", .name = "terrasse"}, Section{.id = "/section/bar", .name = "Bar"},
                  Section{.id = "/section/g1", .name = "Garten"}, Section{.id = "/section/g2", .name = "Garten"}};
    m.seats = {seat("/seat/t1", "T1", "/section/ter"),      seat("/seat/t10", "T10", "/section/ter"),
               seat("/seat/src", "Quelle", "/section/bar"), seat("/seat/b1", "B1", "/section/bar"),
               seat("/seat/g1", "G1", "/section/g1"),       seat("/seat/g2", "Tisch 12", "/section/g2"),
               seat("/seat/x1", "X1", "/section/weg"),      seat("/seat/off", "T11", "/section/ter", false)};
    m.carts = {Cart{.id = "/cart/1", .seatId = "b1", .items = {CartItem{.productId = "p", .productName = "P", .quantity = 1}}}};
    return m;
}

Seat source() { return seat("/seat/src", "Quelle", "/section/bar"); }

QStringList ids(const std::vector<QString>& list) { return QStringList(list.begin(), list.end()); }

}  // namespace

class TransferDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> m_platform;

private Q_SLOTS:
    void initTestCase() { loadAppFonts(); }
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        AppTheme::apply(*qApp, false);
    }
    void cleanup() { m_platform.reset(); }

    // "Hauptbereich" first (the seats of unknown sections), then plain
    // character order; sections of one name share a tab; inactive seats and
    // the source are not offered; occupancy by the map's open carts.
    void groupsAndFlags()
    {
        const TransferTargets targets = transferTargets(source(), map());
        QCOMPARE(ids(targets.groupNames), (QStringList{"Hauptbereich", "Bar", "Garten", "terrasse"}));
        QCOMPARE(targets.seatsByGroup.value("Garten").size(), std::size_t(2));
        QCOMPARE(targets.seatsByGroup.value("Bar").size(), std::size_t(1));  // not the source
        QCOMPARE(targets.seatsByGroup.value("terrasse").size(), std::size_t(2));  // not the inactive T11
        QVERIFY(targets.occupied.value("/seat/b1"));
        QVERIFY(!targets.occupied.value("/seat/g1"));
        MapData onlySource;
        onlySource.seats = {source()};
        QVERIFY(transferTargets(source(), onlySource).groupNames.empty());
    }

    void searchNarrowsTabsAndCounts()
    {
        QWidget window;
        ScreenHarness h(&window, QSize(1280, 800));
        auto* dialog = new TransferDialog(&window, source(), transferTargets(source(), map()));
        dialog->open();
        h.settle();
        QCOMPARE(dialog->currentGroup(), QStringLiteral("Hauptbereich"));
        QCOMPARE(dialog->tabCount("terrasse"), 2);
        dialog->showGroup("terrasse");
        h.settle();
        h.save(QStringLiteral("transfer_dialog_light"));
        dialog->setSearch(QStringLiteral("t1"));
        h.settle();
        QCOMPARE(ids(dialog->shownSeatIds("terrasse")), (QStringList{"/seat/t1", "/seat/t10"}));
        QCOMPARE(dialog->tabCount("terrasse"), 2);
        QCOMPARE(dialog->tabCount("Garten"), 0);  // neither G1 nor "Tisch 12" holds "t1"
        QCOMPARE(dialog->shownSeatIds("Garten").size(), std::size_t(0));
        QCOMPARE(dialog->tabCount("Hauptbereich"), 0);
        dialog->showGroup("Garten");
        h.settle();
        h.save(QStringLiteral("transfer_dialog_search"));
        AppTheme::apply(*qApp, true);
        h.settle();
        h.save(QStringLiteral("transfer_dialog_dark"));
        // Choosing a seat, occupied or free, closes the dialog with it.
        dialog->setSearch({});
        dialog->showGroup("Bar");
        h.settle();
        QSignalSpy chosen(dialog, &TransferDialog::seatChosen);
        QRect cell;
        QWidget* grid = dialog->seatCell("/seat/b1", &cell);
        QVERIFY(grid);
        QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.front().front().value<Seat>().id, QStringLiteral("/seat/b1"));
    }

    void aSingleGroupHasNoTabs()
    {
        QWidget window;
        ScreenHarness h(&window, QSize(1280, 800));
        MapData m;
        m.sections = {Section{.id = "/section/bar", .name = "Bar"}};
        m.seats = {source(), seat("/seat/b1", "B1", "/section/bar"), seat("/seat/b2", "B2", "/section/bar")};
        auto* dialog = new TransferDialog(&window, source(), transferTargets(source(), m));
        dialog->open();
        h.settle();
        QCOMPARE(dialog->currentGroup(), QString());
        QVERIFY(!window.findChild<QWidget*>("transferTabs"));
        QCOMPARE(dialog->shownSeatIds("Bar").size(), std::size_t(2));
    }

    // Below 600 pixels: 4 columns in 95 % × 80 % of the window; from 600: 6
    // columns in 600 × 500.
    void sizeByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("box");
        QTest::newRow("599") << 599 << 4 << QSize(599 * 95 / 100, 700 * 80 / 100);
        QTest::newRow("600") << 600 << 6 << QSize(600, 500);
    }
    void sizeByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(QSize, box);
        QWidget window;
        ScreenHarness h(&window, QSize(width, 700));
        auto* dialog = new TransferDialog(&window, source(), transferTargets(source(), map()));
        dialog->open();
        h.settle();
        QCOMPARE(dialog->columns(), columns);
        QCOMPARE(window.findChild<QWidget*>("transferContent")->size(), box);
        if (width < 600)
            h.save(QStringLiteral("transfer_dialog_narrow"));
    }
};

VPOS_TEST_MAIN(TransferDialogTest)
#include "test_transfer_dialog.moc"
