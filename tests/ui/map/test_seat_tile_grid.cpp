// The tile grid of a section in a real window: columns and tile sizes by the
// area's width, a refresh keeps the tiles and repaints only those that
// changed, taps on every tile and long presses only on occupied ones.
#include "features/map/presentation/widgets/seat_press.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"

#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace vpos::tablemap;

namespace {

// The age text and the minutes come in separately and only the minutes pick the colours, so a
// caller has to keep the two in step, as with 125 and "2h 05m".
SeatTile occupiedTile(QString id, QString name, int minutes, QString age, std::optional<QString> initials)
{
    SeatTileState state{.occupied = true, .ageText = std::move(age), .minutes = minutes, .initials = std::move(initials),
                        .colors = occupiedColors(minutes)};
    return {std::move(id), std::move(name), state};
}

SeatTile freeTile(QString id, QString name)
{
    return {std::move(id), std::move(name), SeatTileState{.colors = freeColors()}};
}

// Each call builds the same six values in the same order, and the tests count on both: index 3 is
// the free T4, index 5 the free T6 at the end.
std::vector<SeatTile> section()
{
    return {occupiedTile("/seat/t1", "T1", 4, "4m", QStringLiteral("MG")),
            occupiedTile("/seat/t2", "T2", 42, "42m", QStringLiteral("TB")),
            occupiedTile("/seat/t3", "Stammtisch am Fenster", 125, "2h 05m", std::nullopt),
            freeTile("/seat/t4", "T4"),
            occupiedTile("/seat/t5", "T5", 0, "", std::nullopt),
            freeTile("/seat/t6", "T6")};
}

}  // namespace

class SeatTileGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so paint counts
    // and area widths never carry over from one row to the next.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_grid = std::make_unique<SeatTileGrid>();
        m_grid->setTiles(section());
        m_harness = std::make_unique<ScreenHarness>(m_grid.get(), QSize(1000, 560));
    }
    void cleanup()
    {
        // Reverse order of init(): the harness was given a bare pointer to the grid, so it goes
        // while the grid still exists, and the platform with its clock goes last.
        m_harness.reset();
        m_grid.reset();
        m_platform.reset();
    }

    void columnsFollowTheAreaWidth_data()
    {
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("spacing");
        // With five columns the second row starts at index 5, the last of the six tiles. A row
        // with more columns would need a longer section().
        QTest::newRow("1400: five columns") << 1400 << 5 << 16;
        QTest::newRow("1099: compact") << 1099 << 4 << 12;
        QTest::newRow("700: three") << 700 << 3 << 16;
        QTest::newRow("619: two") << 619 << 2 << 16;
    }
    void columnsFollowTheAreaWidth()
    {
        QFETCH(int, areaWidth);
        QFETCH(int, columns);
        QFETCH(int, spacing);
        m_grid->setAreaWidth(areaWidth);
        // The grid gets the height it asks for at this width, so the positions below are measured
        // at its own preferred size.
        m_grid->resize(areaWidth, m_grid->heightForWidth(areaWidth));
        const QRect first = m_grid->tileRect(QStringLiteral("/seat/t1"));
        const QRect second = m_grid->tileRect(QStringLiteral("/seat/t2"));
        QCOMPARE(first.topLeft(), QPoint(SeatTileGrid::kPadding, SeatTileGrid::kPadding));
        // QRect::right() is left + width - 1, hence the extra 1: a tile from 16 with width 100
        // ends at 115, and a neighbour at 132 gives 132 - 115 - 1 = 16. One pixel is left for
        // rounding.
        QVERIFY(qAbs(second.left() - first.right() - 1 - spacing) <= 1);
        // Tiles are four wide to three high, give or take a pixel: a width of 200 calls for a
        // height of 150.
        QVERIFY(qAbs(first.width() * 3 / 4 - first.height()) <= 1);
        // The first tile of the second row sits under the first tile.
        const QRect nextRow = m_grid->tileRect(section()[std::size_t(columns)].seatId);
        QCOMPARE(nextRow.left(), first.left());
        QVERIFY(qAbs(nextRow.top() - first.bottom() - 1 - spacing) <= 1);
        // Division rounded up: six tiles in four columns give 9 / 4 = 2 rows, in two columns 7 / 2
        // = 3. The sum below leaves out the gaps between rows, so it is only a lower bound.
        const int rows = (6 + columns - 1) / columns;
        QVERIFY(m_grid->heightForWidth(areaWidth) >= 2 * SeatTileGrid::kPadding + rows * first.height());
    }

    void refreshRepaintsOnlyChangedTiles()
    {
        // Saving and settling come before the count is read, so that paints still due from the
        // first showing don't count as repaints.
        m_harness->save(QStringLiteral("seat_tile_grid"));
        m_harness->settle();
        const int before = m_grid->paintedTiles();
        // These are new objects with equal contents, so an unchanged count shows that tiles are
        // compared by value.
        m_grid->setTiles(section());
        m_harness->settle();
        QCOMPARE(m_grid->paintedTiles(), before);

        std::vector<SeatTile> next = section();
        next[3] = occupiedTile("/seat/t4", "T4", 0, "<1m", QStringLiteral("LW"));
        m_grid->setTiles(next);
        m_harness->settle();
        QCOMPARE(m_grid->paintedTiles(), before + 1);
        QCOMPARE(m_grid->tiles()[3], next[3]);

        // A table less: its tile goes, the others stay as they are.
        QHash<QString, int> paints;
        for (const SeatTile& tile : next)
            paints.insert(tile.seatId, m_grid->paintsOf(tile.seatId));
        // T6 is the last tile, so no other tile has to move into its place.
        next.pop_back();
        m_grid->setTiles(next);
        m_harness->settle();
        for (const SeatTile& tile : next)
            QCOMPARE(m_grid->paintsOf(tile.seatId), paints.value(tile.seatId));
        // The removed tile's widget may be deleted or merely hidden; either passes.
        QVERIFY(!m_grid->findChild<QWidget*>(QStringLiteral("seat-/seat/t6")) ||
                !m_grid->findChild<QWidget*>(QStringLiteral("seat-/seat/t6"))->isVisible());
    }

    void tapsAndLongPresses_data()
    {
        QTest::addColumn<QString>("seat");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("longPresses");
        QTest::newRow("tap on an occupied tile") << "/seat/t2" << false << 1 << 0;
        QTest::newRow("tap on a free tile") << "/seat/t4" << false << 1 << 0;
        QTest::newRow("holding an occupied tile") << "/seat/t3" << true << 0 << 1;
        QTest::newRow("holding a free tile is a tap") << "/seat/t6" << true << 1 << 0;
    }
    void tapsAndLongPresses()
    {
        QFETCH(QString, seat);
        QFETCH(bool, hold);
        QFETCH(int, taps);
        QFETCH(int, longPresses);
        QSignalSpy tapped(m_grid.get(), &SeatTileGrid::seatTapped);
        QSignalSpy held(m_grid.get(), &SeatTileGrid::seatLongPressed);
        auto* tile = m_grid->findChild<QAbstractButton*>(QStringLiteral("seat-") + seat);
        QVERIFY(tile);
        QCOMPARE(tile->geometry(), m_grid->tileRect(seat));
        const QPoint at = tile->rect().center();
        QTest::mousePress(tile, Qt::LeftButton, {}, at);
        // Time moves only by this call, without real waiting. A hold lasts exactly kLongPressMs,
        // so reaching the limit already has to count as a long press.
        m_platform->clock().advance(std::chrono::milliseconds(hold ? SeatPress::kLongPressMs : 100));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
        // Checked after the release: in the row that holds an occupied tile, letting go must not
        // add a tap to the long press.
        QCOMPARE(tapped.size(), taps);
        QCOMPARE(held.size(), longPresses);
        for (const auto& signal : tapped)
            QCOMPARE(signal.at(0).toString(), seat);
        for (const auto& signal : held)
            QCOMPARE(signal.at(0).toString(), seat);

        // Between the tiles nothing happens; a click from the keyboard is a tap.
        QTest::mouseClick(m_grid.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(tapped.size(), taps);
        tile->click();
        // This holds after a long press too: there taps is 0 and the click makes it 1, so the
        // earlier hold must not swallow the next click.
        QCOMPARE(tapped.size(), taps + 1);
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<SeatTileGrid> m_grid;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(SeatTileGridTest)
#include "test_seat_tile_grid.moc"
