// The floor plan widget in a real window: taps and long presses on markers
// (long presses only on occupied tables, timed by the fake clock), a refresh
// with unchanged content costs no repaint, a changed one repaints once, the
// empty view, and the plan in light and dark for the eye.
#include "features/map/presentation/widgets/interactive_floor_plan.h"
#include "features/map/presentation/widgets/seat_press.h"
#include "shared/theme/app_theme.h"

#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace vpos::tablemap;
using namespace std::chrono_literals;

namespace {

// Shows one plan widget in a window of 1000 × 620 and fills it with the Garden, whose seats,
// sections and lines reach the widget in a single setContent() call. The mouse tests ask the
// widget's own scene where a marker lies, press there and move the platform's clock instead of
// waiting. Calling fill() again plays a refresh, and the paint counter shows whether it cost
// anything. Each test starts with the garden already drawn once.
Seat table(QString id, QString name, double x, double y, std::optional<QString> shape = std::nullopt,
           std::optional<QString> size = std::nullopt, std::optional<double> width = std::nullopt,
           std::optional<double> height = std::nullopt, std::optional<double> rotation = std::nullopt,
           QString section = QStringLiteral("/section/garten"))
{
    // Every table made here is active. Fields that are not given stay unset, so G1 with neither
    // shape nor size also tests the plan's defaults.
    return Seat{.id = std::move(id), .name = std::move(name), .active = true, .section = std::move(section), .x = x,
                .y = y, .shape = std::move(shape), .size = std::move(size), .width = width, .height = height,
                .rotation = rotation};
}

// A garden with round, long, square and turned tables, fenced by lines, and a
// bar in another room group.
struct Garden {
    // The order matters: a test below takes markers[0] for G1. B1 lies far away at (20, 20) in
    // another section, so it would show up at once if the room group were not respected.
    std::vector<Seat> seats{
        table("/seat/g1", "G1", 0, 0),
        table("/seat/g2", "G2", 2, 0, QStringLiteral("circle"), QStringLiteral("large")),
        table("/seat/g3", "G3", 4, 0, QStringLiteral("square")),
        table("/seat/g4", "Familientisch", 0, 2.5, QStringLiteral("rectangle"), std::nullopt, 2, 1),
        table("/seat/g5", "G5", 3, 2.5, QStringLiteral("rectangle"), QStringLiteral("large"), 1, 2, 90),
        table("/seat/g6", "G6", 6, 1.2, QStringLiteral("rectangle"), std::nullopt, 1.5, 1, 45),
        table("/seat/g7", "G7", 6, 3, QStringLiteral("square"), QStringLiteral("small"), std::nullopt, std::nullopt, 30),
        table("/seat/b1", "B1", 20, 20, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
              QStringLiteral("/section/bar")),
    };
    // A seat has no room group of its own. The plan finds it through the section: G1 is in
    // "/section/garten", which belongs to "/rg/aussen".
    std::vector<Section> sections{Section{.id = "/section/garten", .name = "Garten", .roomGroup = QStringLiteral("/rg/aussen")},
                                  Section{.id = "/section/bar", .name = "Bar", .roomGroup = QStringLiteral("/rg/innen")}};
    // Three kinds of colour: l1 has a valid one, l2 has none and l3 has a text that is no colour.
    // The theme test takes lines[1], which is l2, so this order must stay too.
    std::vector<FloorPlanLine> lines{
        FloorPlanLine{.id = "l1", .roomGroup = "/rg/aussen", .startX = -1, .startY = -1, .endX = 7, .endY = -1,
                      .color = QStringLiteral("#6D4C41"), .thickness = 6},
        FloorPlanLine{.id = "l2", .roomGroup = "/rg/aussen", .startX = -1, .startY = -1, .endX = -1, .endY = 3.5},
        FloorPlanLine{.id = "l3", .roomGroup = "/rg/aussen", .startX = -1, .startY = 3.5, .endX = 7, .endY = 3.5,
                      .color = QStringLiteral("kein Farbwert")},
    };
    // A seat that is not listed counts as free, here G3, G4, G7 and B1. The minutes below have the
    // same four keys.
    QHash<QString, bool> occupied{{"/seat/g1", true}, {"/seat/g2", true}, {"/seat/g5", true}, {"/seat/g6", true}};
    QHash<QString, int> minutes{{"/seat/g1", 5}, {"/seat/g2", 35}, {"/seat/g5", 75}, {"/seat/g6", 29}};

    // Hands over the whole content each time, as there is no call for a single table. Change a
    // field of the Garden and call this again to play a refresh; with nothing changed it must cost
    // no paint.
    void fill(InteractiveFloorPlan& plan, std::optional<QString> roomGroup = QStringLiteral("/rg/aussen")) const
    {
        plan.setContent(seats, sections, lines, occupied, minutes, std::move(roomGroup));
    }
};

// Reads the position from the current scene and stretch, so the tests need no fixed pixels and
// follow a new layout. For a turned table the middle of the bounding box is still the middle of
// the table. The plan must have its final size before this is called.
QPoint centreOf(const InteractiveFloorPlan& plan, const QString& seatId)
{
    for (const FloorPlanMarker& m : plan.scene().markers)
        if (m.seatId == seatId)
            return markerOnScreen(m, plan.stretch()).boundingRect().center().toPoint();
    // A wrong id ends the whole test program. qFatal() does not return, so no value is needed
    // after it.
    qFatal("no marker for %s", qPrintable(seatId));
}

}  // namespace

class InteractiveFloorPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The platform comes first, so its clock is there when the plan is made. The harness gets a
    // plain pointer to the plan and therefore comes last.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_plan = std::make_unique<InteractiveFloorPlan>();
        m_harness = std::make_unique<ScreenHarness>(m_plan.get(), QSize(1000, 620));
        Garden().fill(*m_plan);
        // Lets the first paint happen here, so that the tests do not count it.
        m_harness->settle();
    }
    // Takes things down against the order of init(): the harness still points at the plan, so it
    // goes first.
    void cleanup()
    {
        m_harness.reset();
        m_plan.reset();
        m_platform.reset();
        // The theme belongs to the application and outlives the widgets. Without this a dark theme
        // would stay on for the next test, also when a check failed halfway.
        AppTheme::apply(*qApp, false);
    }

    void tapsAndLongPresses_data()
    {
        QTest::addColumn<QString>("seat");
        QTest::addColumn<bool>("hold");
        // In this column and the next, an empty text means that the signal must not come at all.
        QTest::addColumn<QString>("tapped");
        QTest::addColumn<QString>("longPressed");
        QTest::newRow("tap on a free table") << "/seat/g3" << false << "/seat/g3" << "";
        QTest::newRow("tap on an occupied table") << "/seat/g1" << false << "/seat/g1" << "";
        QTest::newRow("tap on a turned table") << "/seat/g5" << false << "/seat/g5" << "";
        QTest::newRow("holding an occupied table") << "/seat/g6" << true << "" << "/seat/g6";
        // A free table offers no long press: holding it and letting go is a tap.
        QTest::newRow("holding a free table") << "/seat/g7" << true << "/seat/g7" << "";
    }
    void tapsAndLongPresses()
    {
        QFETCH(QString, seat);
        QFETCH(bool, hold);
        QFETCH(QString, tapped);
        QFETCH(QString, longPressed);
        QSignalSpy taps(m_plan.get(), &InteractiveFloorPlan::seatTapped);
        QSignalSpy holds(m_plan.get(), &InteractiveFloorPlan::seatLongPressed);
        const QPoint at = centreOf(*m_plan, seat);
        QTest::mousePress(m_plan.get(), Qt::LeftButton, {}, at);
        // A hold advances by exactly kLongPressMs, so the long press must come when the limit is
        // reached and not only past it. The other case stays 100 ms below it and must remain a
        // tap.
        if (hold)
            m_platform->clock().advance(std::chrono::milliseconds(SeatPress::kLongPressMs));
        else
            m_platform->clock().advance(std::chrono::milliseconds(SeatPress::kLongPressMs - 100));
        QTest::mouseRelease(m_plan.get(), Qt::LeftButton, {}, at);
        // The count is compared first. QCOMPARE leaves the function on a mismatch, so at(0) is not
        // reached with an empty spy. For the held occupied table this also shows that the release
        // adds no tap.
        QCOMPARE(taps.size(), tapped.isEmpty() ? 0 : 1);
        if (!tapped.isEmpty())
            QCOMPARE(taps.at(0).at(0).toString(), tapped);
        QCOMPARE(holds.size(), longPressed.isEmpty() ? 0 : 1);
        if (!longPressed.isEmpty())
            QCOMPARE(holds.at(0).at(0).toString(), longPressed);
    }

    void besideMarkersAndDragsAreNoTaps()
    {
        QSignalSpy taps(m_plan.get(), &InteractiveFloorPlan::seatTapped);
        // A point in the corner of the widget, where no marker lies.
        QTest::mouseClick(m_plan.get(), Qt::LeftButton, {}, QPoint(3, 3));
        // Pressing a table and sliding off it is a drag.
        const QPoint at = centreOf(*m_plan, QStringLiteral("/seat/g1"));
        // The pointer moves 40 pixels before the release, and the press must then be dropped. The
        // one check at the end covers the corner click too.
        QTest::mousePress(m_plan.get(), Qt::LeftButton, {}, at);
        QTest::mouseMove(m_plan.get(), at + QPoint(40, 0));
        QTest::mouseRelease(m_plan.get(), Qt::LeftButton, {}, at + QPoint(40, 0));
        QCOMPARE(taps.size(), 0);
    }

    void refreshRepaintsOnlyWhatChanged()
    {
        Garden garden;
        // Paints still pending must be done before the count is taken, or they would be blamed on
        // the refresh.
        m_harness->settle();
        const int before = m_plan->paintCount();
        garden.fill(*m_plan);
        m_harness->settle();
        QCOMPARE(m_plan->paintCount(), before);

        // A table that turns red is one more paint.
        garden.minutes["/seat/g1"] = 60;
        garden.fill(*m_plan);
        m_harness->settle();
        QCOMPARE(m_plan->paintCount(), before + 1);
        // The expected colours come from the plan's own function, so this shows that the new
        // minutes reached the marker, not which colours they give.
        QCOMPARE(m_plan->scene().markers[0].colors, floorPlanMarkerColors(true, 60));
    }

    void roomGroupsAndTheEmptyView()
    {
        Garden garden;
        // Only B1 belongs to this group, and all three lines belong to the other. The scene is
        // read without settling, so setContent() has to rebuild it at once.
        garden.fill(*m_plan, QStringLiteral("/rg/innen"));
        QCOMPARE(m_plan->scene().markers.size(), std::size_t(1));
        QVERIFY(m_plan->scene().lines.empty());

        // No section has this group, so nothing is left to draw. The click goes to the middle of
        // the window and must find no table.
        garden.fill(*m_plan, QStringLiteral("/rg/keller"));
        QVERIFY(m_plan->scene().isEmpty());
        QSignalSpy taps(m_plan.get(), &InteractiveFloorPlan::seatTapped);
        QTest::mouseClick(m_plan.get(), Qt::LeftButton, {}, QPoint(500, 310));
        QCOMPARE(taps.size(), 0);
        m_harness->save(QStringLiteral("floor_plan_empty"));
    }

    void lightAndDark()
    {
        // Drawn the same in both themes but for the background and the lines.
        m_harness->save(QStringLiteral("floor_plan_light"));
        // Grabbed before the theme changes, since the widget can show only one of them at a time.
        const QImage light = m_harness->grab();
        AppTheme::apply(*qApp, true);
        m_harness->settle();
        m_harness->save(QStringLiteral("floor_plan_dark"));
        const QImage dark = m_harness->grab();
        // Lightness runs from 0 to 255. The wide limits allow other shades of the background as
        // long as light stays light and dark stays dark.
        QVERIFY(light.pixelColor(2, 2).lightness() > 200);
        QVERIFY(dark.pixelColor(2, 2).lightness() < 80);
        // The line without a colour of its own must take the default of the dark theme, so the
        // scene has to be rebuilt when the theme changes.
        QCOMPARE(m_plan->scene().lines[1].color, floorPlanLineColor(std::nullopt, true));
        // The markers keep their colours: the centre of a free table is green in both.
        const QPoint g3 = centreOf(*m_plan, QStringLiteral("/seat/g3")) + QPoint(0, 30);
        // One point serves both pictures, as the theme does not move the markers. It lies 30
        // pixels below the middle of G3, inside its fill.
        QCOMPARE(light.pixelColor(g3), QColor(0xBBF7D0));
        QCOMPARE(dark.pixelColor(g3), QColor(0xBBF7D0));
    }

private:
    // Members are destroyed from the last to the first, so this order matches cleanup(): harness,
    // plan, platform.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<InteractiveFloorPlan> m_plan;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(InteractiveFloorPlanTest)
#include "test_interactive_floor_plan.moc"
