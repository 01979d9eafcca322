// The floor plan's geometry without painting: what is drawn for a room group,
// the drawing's extent and the seats' places in it, marker sizes and colours,
// line colours (with unreadable colour texts), the label size, and which seat
// a tap on a stretched and rotated plan lands on.
#include "features/map/models/floor_plan_layout.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::tablemap;

namespace {

// Builds an active seat with only the properties a test cares about. The name is the last part of
// the id after a slash, so "/seat/1" is named "1" and a bare "wide" stays "wide". A property left
// out stays nullopt, which lets the tests exercise the layout's own defaults. Unless told
// otherwise the seat lies in /section/a, which Plan puts in room group /rg/1.
Seat placed(QString id, double x, double y, std::optional<QString> shape = std::nullopt,
            std::optional<QString> size = std::nullopt, std::optional<double> width = std::nullopt,
            std::optional<double> height = std::nullopt, std::optional<double> rotation = std::nullopt,
            QString section = QStringLiteral("/section/a"))
{
    // The id is copied, not moved, because the name is still read from it afterwards.
    return Seat{.id = id, .name = id.section(QLatin1Char('/'), -1), .active = true, .section = std::move(section),
                .x = x, .y = y, .shape = std::move(shape), .size = std::move(size), .width = width, .height = height,
                .rotation = rotation};
}

// Builds a line between two points in the same plan coordinates as the seats. Every line gets the
// same id, so tests tell lines apart by their index in the scene. Without a colour or thickness
// the layout's defaults apply.
FloorPlanLine wall(QString roomGroup, double x1, double y1, double x2, double y2, std::optional<QString> color = std::nullopt,
                   std::optional<double> thickness = std::nullopt)
{
    return FloorPlanLine{.id = QStringLiteral("/line"), .roomGroup = std::move(roomGroup), .startX = x1, .startY = y1,
                         .endX = x2, .endY = y2, .color = std::move(color), .thickness = thickness};
}

// Owns the input of one scene, with two sections in two different room groups. The tests fill in
// or alter its members first and then call scene(), which reads them as they are at that moment.
struct Plan {
    std::vector<Seat> seats;
    std::vector<Section> sections{Section{.id = "/section/a", .roomGroup = QStringLiteral("/rg/1")},
                                  Section{.id = "/section/b", .roomGroup = QStringLiteral("/rg/2")}};
    std::vector<FloorPlanLine> lines;
    QHash<QString, bool> occupied;
    QHash<QString, int> minutes;

    // Without a room group the scene covers the seats and lines of all groups. The members go in
    // by position, so their order must match the input type that buildFloorPlanScene takes.
    FloorPlanScene scene(std::optional<QString> roomGroup = std::nullopt, bool dark = false) const
    {
        return buildFloorPlanScene({seats, sections, lines, occupied, minutes, std::move(roomGroup), dark});
    }
};

// Keeps the order of the markers, so comparing with a list checks both which seats are drawn and
// their sequence, which decides what lies on top when markers overlap.
QStringList seatIds(const FloorPlanScene& scene)
{
    QStringList out;
    for (const FloorPlanMarker& m : scene.markers)
        out << m.seatId;
    return out;
}

}  // namespace

// The expected numbers follow one scale: a plan unit is 120 drawing units, with a margin of two
// plan units on each side of the outermost seats. A centre is therefore (x - smallest x + 2) *
// 120, likewise for y, and an extent is (largest - smallest + 4) * 120.
class FloorPlanLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extentAndPlaces()
    {
        Plan two;
        // The seats span 3 by 1 plan units, so the drawing is (3 + 4) * 120 = 840 wide and (1 + 4)
        // * 120 = 600 high. The second centre is at (3 + 2) * 120 = 600 and (1 + 2) * 120 = 360.
        two.seats = {placed("/seat/1", 0, 0), placed("/seat/2", 3, 1)};
        FloorPlanScene scene = two.scene();
        QCOMPARE(scene.drawingSize, QSizeF(840, 600));
        QCOMPARE(scene.markers[0].centre, QPointF(240, 240));
        QCOMPARE(scene.markers[1].centre, QPointF(600, 360));

        Plan one;
        // A single seat spans nothing, so only the margins remain: 4 * 120 = 480 each way. The
        // negative and fractional coordinates drop out because places are measured from the
        // smallest x and y.
        one.seats = {placed("/seat/1", -4.5, 7.25)};
        scene = one.scene();
        QCOMPARE(scene.drawingSize, QSizeF(480, 480));
        QCOMPARE(scene.markers[0].centre, QPointF(240, 240));

        // Seats without x or y and inactive seats neither count for the extent nor are drawn.
        Plan mixed;
        mixed.seats = {placed("/seat/1", 0, 0), placed("/seat/far", 50, 50), placed("/seat/noy", 90, 0),
                       placed("/seat/2", 1, 1)};
        // Had the inactive seat at (50, 50) counted, the drawing would be 54 * 120 = 6480 each
        // way; the two remaining seats span one unit and give 5 * 120 = 600.
        mixed.seats[1].active = false;
        mixed.seats[2].y.reset();
        scene = mixed.scene();
        QCOMPARE(seatIds(scene), (QStringList{"/seat/1", "/seat/2"}));
        QCOMPARE(scene.drawingSize, QSizeF(600, 600));
    }

    void markerShapesAndSizes_data()
    {
        // Qt Test checks the type of each streamed value against its column, so the rows wrap
        // their values in S and D instead of passing bare literals or nullopt.
        QTest::addColumn<std::optional<QString>>("shape");
        QTest::addColumn<std::optional<QString>>("size");
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<bool>("circle");
        using S = std::optional<QString>;
        using D = std::optional<double>;
        // A medium or missing size has a base of 120, small is 0.7 of it (84) and large 1.4 of it
        // (168).
        QTest::newRow("no shape is a circle") << S() << S() << D() << D() << QSizeF(120, 120) << true;
        QTest::newRow("small circle") << S("circle") << S("small") << D() << D() << QSizeF(84, 84) << true;
        // A rectangle without measures counts as 2 by 1, then takes the size factor: 2 * 168 = 336
        // by 168.
        QTest::newRow("large rectangle without width and height")
            << S("rectangle") << S("large") << D() << D() << QSizeF(336, 168) << false;
        QTest::newRow("rectangle 1.5 by 1") << S("rectangle") << S("medium") << D(1.5) << D(1) << QSizeF(180, 120) << false;
        // Width and height multiply the size's base separately, so 1 by 2 at small gives 84 by
        // 168, a box taller than it is wide.
        QTest::newRow("small rectangle 1 by 2") << S("rectangle") << S("small") << D(1) << D(2) << QSizeF(84, 168) << false;
        // Any other shape is a square box with rounded corners; width and height count only for rectangles.
        QTest::newRow("square") << S("square") << S() << D(3) << D(3) << QSizeF(120, 120) << false;
        QTest::newRow("large square") << S("square") << S("large") << D() << D() << QSizeF(168, 168) << false;
    }
    void markerShapesAndSizes()
    {
        QFETCH(std::optional<QString>, shape);
        QFETCH(std::optional<QString>, size);
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, height);
        QFETCH(QSizeF, box);
        QFETCH(bool, circle);
        Plan plan;
        // The seat is alone in the plan, so its centre is (240, 240) whatever its coordinates,
        // shape or size; box() must lie evenly around that point.
        plan.seats = {placed("/seat/1", 2, 3, shape, size, width, height)};
        const FloorPlanMarker m = plan.scene().markers.at(0);
        QCOMPARE(m.size, box);
        QCOMPARE(m.circle, circle);
        QCOMPARE(m.box().center(), QPointF(240, 240));
    }

    void markerColours_data()
    {
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("label");
        // Minutes only colour an occupied seat: 90 would be red if it were taken, but a free one
        // stays green. The rows below sit on both sides of the limits at 30 and 60 minutes, where
        // the higher band starts at the limit itself.
        QTest::newRow("free, whatever its minutes") << false << 90 << QColor(0xBBF7D0) << QColor(0x22C55E) << QColor(0x166534);
        QTest::newRow("29 min") << true << 29 << QColor(0xDDEAFD) << QColor(0x93C5FD) << QColor(0x1E3A8A);
        QTest::newRow("30 min") << true << 30 << QColor(0xFEF3C7) << QColor(0xFBBF24) << QColor(0x78350F);
        QTest::newRow("59 min") << true << 59 << QColor(0xFEF3C7) << QColor(0xFBBF24) << QColor(0x78350F);
        QTest::newRow("60 min") << true << 60 << QColor(0xFECACA) << QColor(0xEF4444) << QColor(0x991B1B);
    }
    void markerColours()
    {
        QFETCH(bool, occupied);
        QFETCH(int, minutes);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        QFETCH(QColor, label);
        Plan plan;
        plan.seats = {placed("/seat/1", 0, 0)};
        plan.occupied.insert("/seat/1", occupied);
        plan.minutes.insert("/seat/1", minutes);
        QCOMPARE(plan.scene().markers[0].colors, (MarkerColors{fill, border, label}));
        // A seat missing from both maps is free with 0 minutes.
        Plan unknown;
        // /seat/2 has no entry in either map, as when a table has no cart data; the lookup must
        // fall back instead of requiring an entry for each seat.
        unknown.seats = {placed("/seat/2", 0, 0)};
        QVERIFY(!unknown.scene().markers[0].occupied);
        QCOMPARE(unknown.scene().markers[0].minutes, 0);
    }

    void rotationAndLabelSize()
    {
        Plan plan;
        plan.seats = {placed("/seat/1", 0, 0, QStringLiteral("rectangle"), std::nullopt, 2, 1, 90)};
        const FloorPlanMarker m = plan.scene().markers[0];
        QCOMPARE(m.rotationDegrees, 90.0);
        // The expected value is 90 * 3.14159 / 180, not half of the full-precision pi
        // (1.570796...). The difference is far larger than qFuzzyCompare tolerates, so a switch to
        // a more exact constant fails here.
        QVERIFY(qFuzzyCompare(m.rotationRadians(), 1.570795));

        // The label never goes below 16 for small drawings nor above 28 for large ones; 1200
        // checks a value between the two limits.
        QCOMPARE(floorPlanLabelSize(0), 16.0);
        QCOMPARE(floorPlanLabelSize(600), 16.0);
        QCOMPARE(floorPlanLabelSize(1200), 20.0);
        QCOMPARE(floorPlanLabelSize(2400), 28.0);
        QCOMPARE(floorPlanLabelSize(3000), 28.0);
    }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QColor>("color");
        // The expected colours are given by channel, since the QColor constructor taking a single
        // RGB number ignores alpha. The text itself has alpha first: "80112233" is alpha 80, then
        // 11, 22, 33.
        QTest::newRow("six digits are opaque") << "#374151" << true << QColor(0x37, 0x41, 0x51, 255);
        QTest::newRow("eight digits keep their alpha") << "#80112233" << true << QColor(0x11, 0x22, 0x33, 0x80);
        // The result equals "ff" put before the digits and read as one number: "ffabc" is
        // 0x000FFABC, whose top byte, the alpha, is 0. With six digits the same prefix lands in
        // the alpha byte and makes the colour opaque.
        QTest::newRow("three digits are transparent") << "#abc" << true << QColor(0x0F, 0xFA, 0xBC, 0);
        QTest::newRow("every hash is dropped") << "##37#4151" << true << QColor(0x37, 0x41, 0x51, 255);
        QTest::newRow("without hash") << "ef4444" << true << QColor(0xEF, 0x44, 0x44, 255);
        QTest::newRow("a name") << "red" << false << QColor();
        QTest::newRow("a sign") << "#-37415" << false << QColor();
        QTest::newRow("blanks") << "#37 41 51" << false << QColor();
        // This text is eight characters long, like a colour with alpha, and many hex conversions
        // accept the prefix, so the length alone does not rule it out.
        QTest::newRow("0x prefix") << "0x374151" << false << QColor();
        QTest::newRow("too long") << "#112233445566778" << false << QColor();
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(QColor, color);
        const std::optional<QColor> parsed = parseFloorPlanColor(text);
        // A mismatch ends the test function here, so parsed holds a value wherever it is
        // dereferenced below.
        QCOMPARE(parsed.has_value(), readable);
        if (readable)
            QCOMPARE(parsed->rgba(), color.rgba());
    }

    void lineColoursAndWidths()
    {
        Plan plan;
        // The seat is needed although only lines are tested: a plan without seats gives an empty
        // scene and drops its lines. At (0, 0) it also fixes the origin, so plan point (0, 0) is
        // drawn at (240, 240).
        plan.seats = {placed("/seat/1", 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)};
        plan.lines = {wall("/rg/1", 0, 0, 3, 0), wall("/rg/1", 0, 1, 0, 2, QStringLiteral("#EF4444"), 8),
                      wall("/rg/1", 0, 0, 1, 1, QStringLiteral("Eiche")), wall("/rg/1", 1, 1, 2, 2, QStringLiteral("#abc"))};
        const FloorPlanScene light = plan.scene();
        QCOMPARE(light.lines.size(), std::size_t(4));
        // Neither colour nor thickness was given, so this line shows both defaults: 0x374151 and a
        // width of 3.
        QCOMPARE(light.lines[0], (FloorPlanSegment{QPointF(240, 240), QPointF(600, 240), QColor(0x374151), 3}));
        QCOMPARE(light.lines[1].color, QColor(0xEF4444));
        QCOMPARE(light.lines[1].width, 8.0);
        QCOMPARE(light.lines[1].start, QPointF(240, 360));
        // A colour that cannot be read is drawn in the default colour instead of failing.
        QCOMPARE(light.lines[2].color, QColor(0x374151));
        QCOMPARE(light.lines[3].color.alpha(), 0);

        // Dark theme: 35 % of the way to white, each channel and alpha.
        const FloorPlanScene dark = plan.scene(std::nullopt, true);
        // The added part is cut to a whole number before the sum: green 0x41 is 65, 35 % of the
        // remaining 190 is 66.5, so 66 is added and the result is 131. Rounding instead of cutting
        // would be one off.
        QCOMPARE(dark.lines[0].color, QColor(0x37 + int((255 - 0x37) * 0.35), 0x41 + int((255 - 0x41) * 0.35),
                                             0x51 + int((255 - 0x51) * 0.35)));
        QCOMPARE(dark.lines[0].color.alpha(), 255);
        // Alpha is lifted like a channel, so the fully transparent "#abc" line becomes faintly
        // visible in the dark theme, with int(89.25) = 89.
        QCOMPARE(dark.lines[3].color.alpha(), int(255 * 0.35));
    }

    void roomGroupFilter()
    {
        Plan plan;
        // Seats reach their room group through their section, while lines name theirs directly;
        // the filter has to follow both ways.
        plan.seats = {placed("/seat/a1", 0, 0), placed("/seat/b1", 10, 10, {}, {}, {}, {}, {}, "/section/b"),
                      placed("/seat/a2", 2, 1)};
        plan.lines = {wall("/rg/1", 0, 0, 2, 0), wall("/rg/2", 10, 10, 12, 10)};

        const FloorPlanScene all = plan.scene();
        QCOMPARE(seatIds(all), (QStringList{"/seat/a1", "/seat/b1", "/seat/a2"}));
        QCOMPARE(all.lines.size(), std::size_t(2));

        const FloorPlanScene first = plan.scene(QStringLiteral("/rg/1"));
        QCOMPARE(seatIds(first), (QStringList{"/seat/a1", "/seat/a2"}));
        QCOMPARE(first.lines.size(), std::size_t(1));
        // The extent comes from the chosen group's seats alone: they span 2 by 1 units, giving 6 *
        // 120 by 5 * 120. With /seat/b1 at (10, 10) included it would be 1680 each way.
        QCOMPARE(first.drawingSize, QSizeF(720, 600));

        // A room group without a section, or one whose only lines have no seats: empty, no lines either.
        QVERIFY(plan.scene(QStringLiteral("/rg/none")).isEmpty());
        QVERIFY(plan.scene(QStringLiteral("/rg/none")).lines.empty());
        Plan linesOnly;
        linesOnly.lines = {wall("/rg/1", 0, 0, 1, 0)};
        QVERIFY(linesOnly.scene().isEmpty());
        QVERIFY(linesOnly.scene().lines.empty());
    }

    void tapsLandOnTheRightSeat_data()
    {
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<QPointF>("tap");       // screen pixels
        QTest::addColumn<QString>("seat");      // "" when beside every marker

        // The drawing is 960 x 720 units: "wide" (240 x 120, turned 90 degrees) at (240, 240),
        // "under" (180 x 120) at (540, 240) with "over" (84 x 84) on top of it at (480, 240), "round"
        // (a 120 box) at (720, 360) and "corner" (84 x 84) at the plan's lower left, (240, 480).
        const QSizeF same(960, 720);
        QTest::newRow("centre of the turned rectangle") << same << QPointF(240, 240) << "wide";
        // Turned, the 240 x 120 box covers x 180 to 300 and y 120 to 360, so y 355 hits. Without
        // the turn it would end at y 300 and the tap would miss.
        QTest::newRow("along the turned long side") << same << QPointF(240, 355) << "wide";
        QTest::newRow("beside the turned short side") << same << QPointF(305, 240) << "";
        // The box spans 660 to 780 by 300 to 420, so this tap is inside it but outside the circle
        // drawn there: round markers are hit by their box.
        QTest::newRow("round marker's box corner") << same << QPointF(778, 418) << "round";
        QTest::newRow("just outside the round box") << same << QPointF(782, 360) << "";
        QTest::newRow("seat at the edge of the plan") << same << QPointF(200, 520) << "corner";
        // At x 470 both "under" (450 to 630) and "over" (438 to 522) cover the point, so the order
        // of the markers decides.
        QTest::newRow("the later marker is on top") << same << QPointF(470, 240) << "over";
        QTest::newRow("only the lower marker there") << same << QPointF(600, 240) << "under";
        QTest::newRow("empty floor") << same << QPointF(20, 20) << "";

        // Stretched to half the width and twice the height.
        const QSizeF stretched(480, 1440);
        QTest::newRow("stretched: centre") << stretched << QPointF(120, 480) << "wide";
        // The turn has to come before the stretch: the standing 120 x 240 box becomes 60 x 480
        // pixels, covering x 90 to 150 and y 240 to 720. Stretching first and turning afterwards
        // would leave it only 120 high, and a tap at y 700 would miss.
        QTest::newRow("stretched: far end of the long side") << stretched << QPointF(120, 700) << "wide";
        QTest::newRow("stretched: beyond the long side") << stretched << QPointF(120, 730) << "";
        QTest::newRow("stretched: across the short side") << stretched << QPointF(148, 480) << "wide";
        QTest::newRow("stretched: beyond the short side") << stretched << QPointF(152, 480) << "";
        QTest::newRow("stretched: round") << stretched << QPointF(360, 720) << "round";
    }
    void tapsLandOnTheRightSeat()
    {
        QFETCH(QSizeF, available);
        QFETCH(QPointF, tap);
        QFETCH(QString, seat);
        Plan plan;
        // The order matters: "over" comes after "under" so that it lies on top. The seats span 4
        // by 2 units, which gives the 960 x 720 drawing that the taps are measured in.
        plan.seats = {placed("/seat/under", 2.5, 0, QStringLiteral("rectangle"), {}, 1.5, 1),
                      placed("wide", 0, 0, QStringLiteral("rectangle"), {}, 2, 1, 90),
                      placed("round", 4, 1),
                      placed("corner", 0, 2, QStringLiteral("square"), QStringLiteral("small")),
                      placed("over", 2, 0, QStringLiteral("square"), QStringLiteral("small"))};
        const FloorPlanScene scene = plan.scene();
        QCOMPARE(scene.drawingSize, QSizeF(960, 720));
        const QTransform stretch = floorPlanStretch(scene.drawingSize, available);
        // Only this seat has a full id, while the rows use the short word, so the expected value
        // is translated for it.
        const QString expected = seat == QLatin1String("under") ? QStringLiteral("/seat/under") : seat;
        // A tap beside the markers gives no seat, which becomes an empty string here and matches
        // the "" in the rows.
        QCOMPARE(hitTestFloorPlan(scene, stretch, tap).value_or(QString()), expected);
    }

    void markerOutlineOnScreen()
    {
        Plan plan;
        plan.seats = {placed("/seat/1", 0, 0, QStringLiteral("rectangle"), {}, 2, 1, 90)};
        const FloorPlanScene scene = plan.scene();
        // Turned by 90 degrees the 240 x 120 box stands 120 wide and 240 tall; stretched by 2 x 0.5
        // it covers 240 x 120 pixels around (480, 120).
        const QRectF bounds = markerOnScreen(scene.markers[0], QTransform::fromScale(2, 0.5)).boundingRect();
        // The comparison allows a hundredth of a pixel, because turning the corners by an angle in
        // floating point does not give exact whole numbers.
        QVERIFY(qAbs(bounds.width() - 240) < 0.01);
        QVERIFY(qAbs(bounds.height() - 120) < 0.01);
        QVERIFY(qAbs(bounds.center().x() - 480) < 0.01 && qAbs(bounds.center().y() - 120) < 0.01);
    }
};

VPOS_TEST_MAIN(FloorPlanLayoutTest)
#include "test_floor_plan_layout.moc"
