// The table map's rules on a fixed clock: which seat is occupied and by which
// cart, the last activity and its plausibility, ages and colours, staff
// initials, grid geometry, room groups and sections with the corrections of a
// stored choice, and where a branch lands.
#include "features/map/models/table_map_rules.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::tablemap;

namespace {

// Saturday noon, UTC; every stamp below is written relative to it.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

// A negative number gives a stamp ahead of kNow. The text ends in Z, so it means the same instant
// on a machine in any zone.
QString ago(int seconds) { return kNow.addSecs(-seconds).toString(Qt::ISODateWithMs); }

CartItem line(std::optional<QString> addedAt, int quantity = 1)
{
    return CartItem{.productId = QStringLiteral("/product/bier"), .productName = QStringLiteral("Bier"),
                    .quantity = quantity, .price = 4.5, .tax = 20, .addedAt = std::move(addedAt)};
}

// The trailing stamps default to empty, which the activity rules treat as absent. A test that sets
// only the staff id must therefore pass both as empty texts first.
Cart cart(QString id, QString seatId, QString status, std::vector<CartItem> items, QString createdAt = {},
          QString updatedAt = {}, std::optional<QString> staffId = std::nullopt)
{
    return Cart{.id = std::move(id), .seatId = std::move(seatId), .items = std::move(items),
                .createdAt = std::move(createdAt), .updatedAt = std::move(updatedAt), .status = std::move(status),
                .staffId = std::move(staffId)};
}

// The name is the last part of the path, so /seat/t1 is named t1. The id is copied, not moved,
// because the name is read from it afterwards.
Seat seat(QString id, QString section, bool active = true)
{
    return Seat{.id = id, .name = id.section(QLatin1Char('/'), -1), .active = active, .section = std::move(section)};
}

// Without a room group the section is ungrouped. The call inside is QString::section, which cuts
// the name from the id, not this function.
Section section(QString id, std::optional<QString> roomGroup = std::nullopt, std::optional<QString> roomGroupName = std::nullopt)
{
    return Section{.id = id, .name = id.section(QLatin1Char('/'), -1), .roomGroup = std::move(roomGroup),
                   .roomGroupName = std::move(roomGroupName)};
}

QStringList ids(const std::vector<const Section*>& sections)
{
    QStringList out;
    for (const Section* s : sections)
        out << s->id;
    return out;
}

// A branch with two room groups, an ungrouped section and the three booking sections.
MapData roomsMap()
{
    // The order matters: /rg/aussen comes first and the ungrouped lounge stands between the two
    // sections of /rg/innen, so ordering and grouping show in the results. Bar carries another
    // name for /rg/innen, which must lose to the first.
    MapData map;
    map.sections = {section("/section/garten", "/rg/aussen", "Außen"),
                    section("/section/stube", "/rg/innen", "Innen"),
                    section("/section/lounge"),
                    section("/section/bar", "/rg/innen", "Anders benannt"),
                    section("/section/wien-pre-orders-bookings"),
                    section("/section/wien-customers-bookings"),
                    section("/section/wien-special-bookings")};
    map.seats = {seat("/seat/g1", "/section/garten"), seat("/seat/s1", "/section/stube"),
                 seat("/seat/l1", "/section/lounge"), seat("/seat/b1", "/section/bar")};
    return map;
}

Seat preOrderSeat(const QString& id, std::optional<QString> scheduledFor, std::optional<QString> preOrderId = QStringLiteral("/pre-order/1"))
{
    Seat s = seat(id, "/section/wien-pre-orders-bookings");
    s.preOrderId = std::move(preOrderId);
    s.preOrderScheduledFor = std::move(scheduledFor);
    return s;
}

}  // namespace

// The rules take the map and, where time matters, the clock as arguments, so the tests build small
// maps by hand and run against a fixed time. The cases follow the chain of the rules: carts give
// occupancy and last activity, these give age, colour and tile, while the sections give groups,
// visible sections and the corrected selection. Rows come from the _data function of the same
// name.
class TableMapRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- occupancy -------------------------------------------------------------

    void activeCartOfASeat_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QString>("cartId");  // "" when the seat is free

        // Map order decides, not the later stamp: /cart/second has the newer line but comes after.
        // The completed cart in front of both is skipped.
        QTest::newRow("the first of two passing carts") << "/seat/t1" << "/cart/first";
        // The prefix is ignored on both sides, so either spelling of the seat id meets either
        // spelling in the cart.
        QTest::newRow("bare seat id, prefixed cart seat id") << "t2" << "/cart/t2";
        QTest::newRow("prefixed seat id, bare cart seat id") << "/seat/t3" << "/cart/t3";
        QTest::newRow("checkout with lines is occupied") << "/seat/t4" << "/cart/checkout";
        QTest::newRow("active without lines is free") << "/seat/t5" << "";
        QTest::newRow("completed with lines is free") << "/seat/t6" << "";
        // Active and checkout are the statuses that occupy a seat here; another one such as paid
        // does not, even with lines.
        QTest::newRow("another status is free") << "/seat/t7" << "";
        // The map holds an active cart with an empty seat id, and two empty ids must not be taken
        // for a match.
        QTest::newRow("an empty seat id matches no seat") << "" << "";
        QTest::newRow("only one leading prefix is removed") << "/seat/seat/t8" << "/cart/t8";
        QTest::newRow("a seat without any cart") << "/seat/t9" << "";
    }
    void activeCartOfASeat()
    {
        QFETCH(QString, seatId);
        QFETCH(QString, cartId);
        MapData map;
        map.carts = {cart("/cart/completed", "/seat/t1", "completed", {line(ago(60))}),
                     cart("/cart/first", "/seat/t1", "active", {line(ago(60))}),
                     cart("/cart/second", "t1", "checkout", {line(ago(30))}),
                     cart("/cart/t2", "/seat/t2", "active", {line(ago(60))}),
                     cart("/cart/t3", "t3", "active", {line(ago(60))}),
                     cart("/cart/checkout", "/seat/t4", "checkout", {line(ago(60))}),
                     cart("/cart/t5", "/seat/t5", "active", {}),
                     cart("/cart/t6", "/seat/t6", "completed", {line(ago(60))}),
                     cart("/cart/t7", "/seat/t7", "paid", {line(ago(60))}),
                     cart("/cart/noseat", "", "active", {line(ago(60))}),
                     cart("/cart/t8", "/seat/seat/t8", "active", {line(ago(60))})};

        const Cart* found = activeCartForSeat(seatId, map);
        QCOMPARE(found ? found->id : QString(), cartId);
        QCOMPARE(isSeatOccupied(seatId, map), !cartId.isEmpty());
        // The index the screen builds once per refresh answers the same.
        const ActiveCarts index(map);
        // Pointers are compared: the index must return the very cart in the map, so it stays
        // usable only while the map lives and its carts do not move.
        QCOMPARE(index.forSeat(seatId), found);
    }

    // --- last activity -------------------------------------------------------------

    void lastActivityOfACart_data()
    {
        QTest::addColumn<QStringList>("addedAt");  // "<none>" for a line without a stamp
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("updatedAt");
        QTest::addColumn<QString>("expected");     // "" for none

        const QString none = QStringLiteral("<none>");
        // Line stamps outrank those of the cart: updatedAt is newer here and still loses.
        QTest::newRow("latest line") << QStringList{ago(600), ago(60), ago(1200)} << ago(3600) << ago(0) << ago(60);
        // 12:00 at +01:00 is 11:00 UTC. The result is the stored text, not a converted one, and a
        // later line replaces it only when strictly newer.
        QTest::newRow("first of equal instants keeps its text")
            << QStringList{"2026-03-14T11:00:00Z", "2026-03-14T12:00:00+01:00"} << "" << "" << "2026-03-14T11:00:00Z";
        // An absent and an empty stamp are treated alike. createdAt comes before updatedAt even
        // though updatedAt is newer.
        QTest::newRow("lines without stamps fall back to createdAt")
            << QStringList{none, ""} << ago(900) << ago(60) << ago(900);
        // A stamp from before 2024 is implausible, and the search goes on to the next source.
        QTest::newRow("createdAt in 2019 falls back to updatedAt")
            << QStringList{none} << "2019-06-01T10:00:00Z" << ago(120) << ago(120);
        // A month 13 fails to parse just as plain words do, and neither hides the good stamp
        // between them.
        QTest::newRow("unreadable line stamps are skipped")
            << QStringList{"gestern", ago(300), "2026-13-01T00:00:00Z"} << "" << "" << ago(300);
        QTest::newRow("2 minutes ahead is the latest") << QStringList{ago(600), ago(-120)} << "" << "" << ago(-120);
        // The limit for clocks running ahead is 300 s, itself included; beyond it a stamp is
        // dropped, not cut back to now.
        QTest::newRow("exactly 300 s ahead still counts") << QStringList{ago(-300)} << "" << "" << ago(-300);
        QTest::newRow("6 minutes ahead is ignored") << QStringList{ago(-360), ago(600)} << "" << "" << ago(600);
        QTest::newRow("6 minutes ahead, then createdAt") << QStringList{ago(-360)} << ago(900) << "" << ago(900);
        // One source per failure: too old, unreadable, empty. Nothing is left to fall back to.
        QTest::newRow("nothing plausible") << QStringList{"2023-12-31T23:00:00Z"} << "x" << "" << "";
        // The year of a stamp with a zone is that of its UTC form; one without a zone is taken as written.
        QTest::newRow("new year with an offset is still 2023 in UTC")
            << QStringList{"2024-01-01T00:30:00+01:00"} << "" << "" << "";
        QTest::newRow("new year without a zone is 2024")
            << QStringList{"2024-01-01T00:30:00"} << "" << "" << "2024-01-01T00:30:00";
    }
    void lastActivityOfACart()
    {
        QFETCH(QStringList, addedAt);
        QFETCH(QString, createdAt);
        QFETCH(QString, updatedAt);
        QFETCH(QString, expected);
        std::vector<CartItem> items;
        for (const QString& stamp : addedAt)
            items.push_back(line(stamp == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(stamp)));
        const Cart c = cart("/cart/1", "/seat/1", "active", items, createdAt, updatedAt);
        QCOMPARE(cartLastItemAt(&c, kNow).value_or(QString()), expected);
        // A free seat has no cart, so null is a valid argument and gives no activity.
        QVERIFY(!cartLastItemAt(nullptr, kNow));
    }

    // --- ages and colours -------------------------------------------------------------

    void agesAndColours_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("palette");

        QTest::newRow("just now") << 0 << 0 << "<1m" << "blue";
        QTest::newRow("59 s") << 59 << 0 << "<1m" << "blue";
        // Stamps slightly ahead are plausible up to 300 s, and their negative age is raised to 0.
        QTest::newRow("2 min ahead (clock drift)") << -120 << 0 << "<1m" << "blue";
        QTest::newRow("1 min") << 60 << 1 << "1m" << "blue";
        QTest::newRow("29 min") << 29 * 60 << 29 << "29m" << "blue";
        // Seconds are cut, so the colour changes at the full 30th minute, not half a minute early.
        QTest::newRow("29 min 59 s") << 29 * 60 + 59 << 29 << "29m" << "blue";
        QTest::newRow("30 min") << 30 * 60 << 30 << "30m" << "amber";
        QTest::newRow("45 min") << 45 * 60 << 45 << "45m" << "amber";
        QTest::newRow("59 min") << 59 * 60 << 59 << "59m" << "amber";
        // A full hour drops the minutes; otherwise they get two digits, so 61 gives 1h 01m.
        QTest::newRow("60 min") << 60 * 60 << 60 << "1h" << "red";
        QTest::newRow("61 min") << 61 * 60 << 61 << "1h 01m" << "red";
        QTest::newRow("120 min") << 120 * 60 << 120 << "2h" << "red";
        QTest::newRow("125 min") << 125 * 60 << 125 << "2h 05m" << "red";
        QTest::newRow("3 h 40 min 30 s") << 220 * 60 + 30 << 220 << "3h 40m" << "red";
        // Hours do not turn into days: 1560 minutes stay 26h.
        QTest::newRow("26 h") << 26 * 3600 << 26 * 60 << "26h" << "red";
    }
    void agesAndColours()
    {
        QFETCH(int, secondsAgo);
        QFETCH(int, minutes);
        QFETCH(QString, age);
        QFETCH(QString, palette);
        const std::optional<QString> stamp = ago(secondsAgo);
        QCOMPARE(minutesSince(stamp, kNow), std::optional<int>(minutes));
        QCOMPARE(formatOccupiedDuration(stamp, kNow), age);
        // The colour is taken from the expected minutes of the row, so a wrong age and a wrong
        // colour fail separately.
        const QColor fill = occupiedColors(minutes).fill;
        // Blue is below 30 minutes, amber from 30 to 59, red from 60 on.
        const QHash<QString, QColor> fills{{"blue", QColor(0xE3F2FD)}, {"amber", QColor(0xFFF8E1)}, {"red", QColor(0xFFEBEE)}};
        QCOMPARE(fill, fills.value(palette));
    }

    void implausibleStampsGiveNoAge_data()
    {
        QTest::addColumn<std::optional<QString>>("stamp");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("unreadable") << std::optional<QString>(QStringLiteral("vor 5 Minuten"));
        QTest::newRow("before 2024") << std::optional<QString>(QStringLiteral("2023-06-01T10:00:00Z"));
        QTest::newRow("6 minutes ahead") << std::optional<QString>(ago(-360));
    }
    void implausibleStampsGiveNoAge()
    {
        QFETCH(std::optional<QString>, stamp);
        // The two functions must agree on plausibility: where one gives no minutes the other gives
        // an empty text, not <1m.
        QVERIFY(!minutesSince(stamp, kNow));
        QCOMPARE(formatOccupiedDuration(stamp, kNow), QString());
    }

    void seatTiles()
    {
        MapData map;
        // One id with the prefix and one without, and one name in lower case, which must still
        // give capitals.
        map.staff = {Staff{.id = "/staff/1001", .firstName = "Maria", .lastName = "Gruber"},
                     Staff{.id = "1002", .firstName = "thomas", .lastName = "berger"}};
        map.carts = {cart("/cart/a", "/seat/a", "active", {line(ago(75 * 60)), line(ago(40 * 60))}, "", "", "/staff/1001"),
                     cart("/cart/b", "b", "active", {line(std::nullopt)}, "2019-01-01T00:00:00Z", "", "/staff/1002"),
                     cart("/cart/c", "/seat/c", "active", {line(ago(90 * 60))}, "", "", "/staff/9999")};
        const ActiveCarts carts(map);

        const SeatTileState a = seatTileState(seat("/seat/a", "s"), carts, map, kNow);
        QVERIFY(a.occupied);
        QCOMPARE(a.ageText, QStringLiteral("40m"));
        QCOMPARE(a.colors, occupiedColors(40));
        QCOMPARE(a.initials, std::optional<QString>(QStringLiteral("MG")));
        QCOMPARE(seatMinutes("/seat/a", carts, kNow), 40);

        // Occupied without a plausible stamp: blue and no age; the staff id matches without its prefix.
        const SeatTileState b = seatTileState(seat("/seat/b", "s"), carts, map, kNow);
        QVERIFY(b.occupied);
        QCOMPARE(b.ageText, QString());
        QVERIFY(!b.minutes);
        QCOMPARE(b.colors, occupiedColors(0));
        QCOMPARE(b.initials, std::optional<QString>(QStringLiteral("TB")));
        // 0 is returned without a plausible stamp and, further down, for a free seat as well, so
        // it can't be used to tell whether a seat is occupied.
        QCOMPARE(seatMinutes("/seat/b", carts, kNow), 0);

        // An unknown staff member gives no badge.
        QVERIFY(!seatTileState(seat("/seat/c", "s"), carts, map, kNow).initials);

        const SeatTileState free = seatTileState(seat("/seat/d", "s"), carts, map, kNow);
        QVERIFY(!free.occupied);
        QCOMPARE(free.colors, freeColors());
        QVERIFY(free.ageText.isEmpty() && !free.initials);
        QCOMPARE(seatMinutes("/seat/d", carts, kNow), 0);

        QVERIFY(!staffInitials(QString(), map));
        QVERIFY(!staffInitials(std::nullopt, map));
        // The map holds the bare id 1002, so the prefix is ignored in this comparison too.
        QCOMPARE(staffInitials(QStringLiteral("/staff/1002"), map), std::optional<QString>(QStringLiteral("TB")));
    }

    // --- grid geometry -------------------------------------------------------------

    void gridGeometryByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("nameSize");
        QTest::addColumn<int>("statusSize");
        QTest::newRow("300") << 300.0 << 2 << 16 << 28 << 12;
        QTest::newRow("619") << 619.0 << 2 << 16 << 28 << 12;
        // Limits belong to the wider layout: 620 already has 3 columns, 619 still 2.
        QTest::newRow("620") << 620.0 << 3 << 16 << 28 << 12;
        QTest::newRow("799.5") << 799.5 << 3 << 16 << 28 << 12;
        // From 800 to 1099 the tiles are compact: the fourth column comes with narrower gaps and
        // smaller type.
        QTest::newRow("800, compact") << 800.0 << 4 << 12 << 22 << 11;
        QTest::newRow("1099, compact") << 1099.0 << 4 << 12 << 22 << 11;
        // The column count stays at 4, but gaps and type return to full size.
        QTest::newRow("1100") << 1100.0 << 4 << 16 << 28 << 12;
        QTest::newRow("1399") << 1399.0 << 4 << 16 << 28 << 12;
        QTest::newRow("1400") << 1400.0 << 5 << 16 << 28 << 12;
    }
    void gridGeometryByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, spacing);
        QFETCH(int, nameSize);
        QFETCH(int, statusSize);
        QCOMPARE(gridGeometry(width), (GridGeometry{columns, spacing, nameSize, statusSize}));
    }

    // --- sections and room groups ----------------------------------------------------

    void sectionKinds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("iconKind");
        QTest::addColumn<int>("contentKind");
        QTest::newRow("table") << "/section/stube" << int(SectionKind::Table) << int(SectionKind::Table);
        QTest::newRow("pre-orders") << "/section/wien-pre-orders-bookings" << int(SectionKind::PreOrders)
                                    << int(SectionKind::PreOrders);
        // The kind is found by a mark inside the id, so the text around it, such as wien- or -2,
        // does not matter.
        QTest::newRow("customers") << "/section/customers-bookings-2" << int(SectionKind::Customers)
                                   << int(SectionKind::Customers);
        QTest::newRow("special") << "special-bookings" << int(SectionKind::SpecialBookings)
                                 << int(SectionKind::SpecialBookings);
        // The icon tries pre-orders first, the content special bookings first.
        QTest::newRow("both marks") << "/section/pre-orders-bookings+special-bookings" << int(SectionKind::PreOrders)
                                    << int(SectionKind::SpecialBookings);
        // Pre-orders win over customers in both functions, even with the mark in second place.
        QTest::newRow("customers and pre-orders") << "customers-bookings/pre-orders-bookings"
                                                  << int(SectionKind::PreOrders) << int(SectionKind::PreOrders);
        QTest::newRow("a plain bookings section is a table section") << "/section/bookings" << int(SectionKind::Table)
                                                                     << int(SectionKind::Table);
    }
    void sectionKinds()
    {
        QFETCH(QString, id);
        QFETCH(int, iconKind);
        QFETCH(int, contentKind);
        QCOMPARE(int(sectionKind(id)), iconKind);
        QCOMPARE(int(sectionContentKind(id)), contentKind);
    }

    void roomGroupsAndVisibleSections()
    {
        const MapData map = roomsMap();
        // No seat in this map has a pre-order, so the pre-order entry has its plain name without a
        // count.
        const std::vector<RoomGroupEntry> entries = roomGroupEntries(map, kNow);
        // Real groups in order of first appearance, named by their first section; then the pseudo groups.
        QCOMPARE(entries, (std::vector<RoomGroupEntry>{{"/rg/aussen", "Außen"},
                                                       {"/rg/innen", "Innen"},
                                                       {kPreOrdersGroupId, "Vorbestellungen"},
                                                       {kCustomersGroupId, "Kunden"},
                                                       {kSpecialBookingsGroupId, "Sonderbuchungen"}}));

        // The ungrouped section comes first in every real group.
        QCOMPARE(ids(visibleSections(map, QStringLiteral("/rg/innen"))),
                 (QStringList{"/section/lounge", "/section/stube", "/section/bar"}));
        // Lounge leads although garten comes earlier in the map: ungrouped sections go in front,
        // then the group's own in map order.
        QCOMPARE(ids(visibleSections(map, QStringLiteral("/rg/aussen"))), (QStringList{"/section/lounge", "/section/garten"}));
        // Without a group, or with one that no longer exists, the ungrouped sections are what
        // remains.
        QCOMPARE(ids(visibleSections(map, std::nullopt)), QStringList{"/section/lounge"});
        QCOMPARE(ids(visibleSections(map, QStringLiteral("/rg/gone"))), QStringList{"/section/lounge"});
        // A pseudo group selects by the kind of section and does not add the ungrouped ones.
        QCOMPARE(ids(visibleSections(map, kPreOrdersGroupId)), QStringList{"/section/wien-pre-orders-bookings"});
        QCOMPARE(ids(visibleSections(map, kCustomersGroupId)), QStringList{"/section/wien-customers-bookings"});
        QCOMPARE(ids(visibleSections(map, kSpecialBookingsGroupId)), QStringList{"/section/wien-special-bookings"});
    }

    void roomGroupNames()
    {
        MapData map;
        // Three sections share a group and only the first names it; the second group has no name at all.
        map.sections = {section("/section/a", "/rg/1", "Erdgeschoss"), section("/section/b", "/rg/1"),
                        section("/section/c", "/rg/1", "Später"), section("/section/d", "/rg/2"),
                        section("/section/e", QString())};
        // The name is fixed by the first section of the group, so Später changes nothing. A group
        // without a name shows its id, and the empty group id of the last section makes no entry.
        QCOMPARE(roomGroupEntries(map, kNow),
                 (std::vector<RoomGroupEntry>{{"/rg/1", "Erdgeschoss"}, {"/rg/2", "/rg/2"}}));

        // Without any room group and booking sections: no entries, every table section visible.
        MapData flat;
        flat.sections = {section("/section/a"), section("/section/b")};
        QVERIFY(roomGroupEntries(flat, kNow).empty());
        QCOMPARE(ids(visibleSections(flat, std::nullopt)), (QStringList{"/section/a", "/section/b"}));
    }

    void duePreOrdersInTheEntryName_data()
    {
        QTest::addColumn<QStringList>("scheduled");  // one pre-order seat each
        QTest::addColumn<QString>("name");
        QTest::newRow("none due") << QStringList{ago(16 * 60), ago(-61 * 60)} << "Vorbestellungen";
        // The bounds are exclusive, the same window as the filter upcoming of the pre-order list;
        // but an unreadable time is listed there and not counted here.
        QTest::newRow("exactly 15 min ago and 60 min ahead are not due")
            << QStringList{ago(15 * 60), ago(-60 * 60)} << "Vorbestellungen";
        QTest::newRow("14 min ago and 59 min ahead are due") << QStringList{ago(14 * 60), ago(-59 * 60)}
                                                              << "Vorbestellungen (2)";
        QTest::newRow("unreadable does not count") << QStringList{"morgen", ago(0)} << "Vorbestellungen (1)";
    }
    void duePreOrdersInTheEntryName()
    {
        QFETCH(QStringList, scheduled);
        QFETCH(QString, name);
        MapData map;
        // The entry exists because of this section, not because of the seats; the seats only
        // supply the number.
        map.sections = {section("/section/x-pre-orders-bookings")};
        int n = 0;
        for (const QString& at : scheduled)
            map.seats.push_back(preOrderSeat(QStringLiteral("/seat/pre-order-%1").arg(++n), at));
        // Neither a seat without a pre-order id nor one without a time counts.
        map.seats.push_back(preOrderSeat("/seat/no-id", ago(0), std::nullopt));
        // The two extra seats are present in every row, so if one of them counted, the expected
        // numbers would all be too low.
        map.seats.push_back(preOrderSeat("/seat/no-time", std::nullopt));
        QCOMPARE(roomGroupEntries(map, kNow), (std::vector<RoomGroupEntry>{{kPreOrdersGroupId, name}}));
    }

    void storedSelectionIsCorrected_data()
    {
        // The third and fourth columns hold corrections, where no value means leave it as it is;
        // the last two hold the final choice.
        QTest::addColumn<std::optional<QString>>("storedGroup");
        QTest::addColumn<std::optional<QString>>("storedSection");
        QTest::addColumn<std::optional<QString>>("firstGroup");    // the first build's correction
        QTest::addColumn<std::optional<QString>>("firstSection");
        QTest::addColumn<std::optional<QString>>("group");         // once settled
        QTest::addColumn<std::optional<QString>>("section");
        using O = std::optional<QString>;

        QTest::newRow("fitting choice stays") << O("/rg/innen") << O("/section/bar") << O() << O() << O("/rg/innen")
                                              << O("/section/bar");
        // Without a group only lounge is visible, so it is chosen, and it stays valid once the
        // first group is in force because ungrouped sections show there too.
        QTest::newRow("nothing stored") << O() << O() << O("/rg/aussen") << O("/section/lounge") << O("/rg/aussen")
                                        << O("/section/lounge");
        // Garten belongs to the group that is chosen instead, yet it is lost: the section is
        // checked against what the vanished group shows, and that is lounge alone.
        QTest::newRow("vanished room group") << O("/rg/gone") << O("/section/garten") << O("/rg/aussen")
                                             << O("/section/lounge") << O("/rg/aussen") << O("/section/lounge");
        QTest::newRow("vanished section") << O("/rg/innen") << O("/section/gone") << O() << O("/section/lounge")
                                          << O("/rg/innen") << O("/section/lounge");
        QTest::newRow("section of another group") << O("/rg/aussen") << O("/section/stube") << O()
                                                  << O("/section/lounge") << O("/rg/aussen") << O("/section/lounge");
        QTest::newRow("pseudo group without section") << O(kCustomersGroupId) << O() << O()
                                                      << O("/section/wien-customers-bookings") << O(kCustomersGroupId)
                                                      << O("/section/wien-customers-bookings");
    }
    void storedSelectionIsCorrected()
    {
        QFETCH(std::optional<QString>, storedGroup);
        QFETCH(std::optional<QString>, storedSection);
        QFETCH(std::optional<QString>, firstGroup);
        QFETCH(std::optional<QString>, firstSection);
        QFETCH(std::optional<QString>, group);
        QFETCH(std::optional<QString>, section);
        const MapData map = roomsMap();
        const std::vector<RoomGroupEntry> entries = roomGroupEntries(map, kNow);
        // The visible sections are those of the stored group, before any correction; a corrected
        // group may show others, which is why the settled choice is checked as well.
        const SelectionCorrection c = correctSelection(entries, visibleSections(map, storedGroup), storedGroup, storedSection);
        QCOMPARE(c.roomGroupId, firstGroup);
        QCOMPARE(c.sectionId, firstSection);
        // Starts from the uncorrected pair and must end in one that fits, without the caller
        // applying the corrections itself.
        QCOMPARE(settledSelection(map, entries, {storedGroup, storedSection}), (MapSelection{group, section}));
    }

    void selectionWithoutEntriesOrSections()
    {
        // No room groups: a stored group is left alone, only the section is corrected.
        MapData flat;
        flat.sections = {section("/section/a"), section("/section/b")};
        const SelectionCorrection c =
            correctSelection({}, visibleSections(flat, QStringLiteral("/rg/x")), QStringLiteral("/rg/x"), std::nullopt);
        QVERIFY(!c.roomGroupId);
        QCOMPARE(c.sectionId, std::optional<QString>(QStringLiteral("/section/a")));
        // Nothing visible: nothing to correct, and no current section.
        QVERIFY(correctSelection({}, {}, std::nullopt, QStringLiteral("/section/x")).isEmpty());
        // Null is the answer for an empty list, so a caller must check before using it.
        QVERIFY(!currentSection({}, QStringLiteral("/section/x")));
        // A selected id that is not visible shows the first visible section.
        const std::vector<const Section*> visible = visibleSections(flat, std::nullopt);
        QCOMPARE(currentSection(visible, QStringLiteral("/section/x"))->id, QStringLiteral("/section/a"));
        QCOMPARE(currentSection(visible, QStringLiteral("/section/b"))->id, QStringLiteral("/section/b"));
    }

    void sectionChosenWithARoomGroup_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<std::optional<QString>>("fromSidebar");
        QTest::addColumn<std::optional<QString>>("fromNarrowChip");
        using O = std::optional<QString>;
        // The group's own first section is chosen, not lounge, which visibleSections puts in
        // front.
        QTest::newRow("real group") << "/rg/innen" << O("/section/stube") << O("/section/stube");
        // The sidebar leaves the section open for a pseudo group; correctSelection can then supply
        // it, as the row with a pseudo group and no section shows above.
        QTest::newRow("pre-orders") << kPreOrdersGroupId << O() << O("/section/wien-pre-orders-bookings");
        QTest::newRow("customers") << kCustomersGroupId << O() << O("/section/wien-customers-bookings");
        QTest::newRow("special bookings") << kSpecialBookingsGroupId << O() << O("/section/wien-special-bookings");
        QTest::newRow("unknown group") << "/rg/gone" << O() << O();
        // The narrow chip takes the first section of any kind that carries the group.
        QTest::newRow("group carried by a booking section") << "/rg/kiosk" << O() << O("/section/kiosk-special-bookings");
    }
    void sectionChosenWithARoomGroup()
    {
        QFETCH(QString, group);
        QFETCH(std::optional<QString>, fromSidebar);
        QFETCH(std::optional<QString>, fromNarrowChip);
        MapData map = roomsMap();
        // A real group whose one section is a booking section: the sidebar finds no table section
        // in it.
        map.sections.push_back(section("/section/kiosk-special-bookings", "/rg/kiosk"));
        QCOMPARE(sectionForSidebarRoomGroup(map, group), fromSidebar);
        QCOMPARE(sectionForNarrowRoomGroup(map, group), fromNarrowChip);
    }

    void occupancyBadges()
    {
        MapData map = roomsMap();
        map.seats.push_back(seat("/seat/g2", "/section/garten"));
        map.seats.push_back(seat("/seat/g3", "/section/garten", false));
        map.seats.push_back(seat("/seat/x1", "/section/empty", false));
        // The first cart uses the bare seat id. The second sits at an inactive seat and must not
        // raise the count.
        map.carts = {cart("/cart/1", "g2", "active", {line(ago(60))}), cart("/cart/2", "/seat/g3", "active", {line(ago(60))})};
        const ActiveCarts carts(map);
        // Inactive seats count neither as occupied nor in the total.
        QCOMPARE(sectionOccupancy(map, "/section/garten", carts), (Occupancy{1, 2}));
        // Its only seat is inactive, leaving 0 of 0. The section itself is not in the map's list,
        // as the count goes by the seats' section ids.
        QCOMPARE(sectionOccupancy(map, "/section/empty", carts), (Occupancy{0, 0}));
        QCOMPARE(activeSeatsOfSection(map, "/section/garten").size(), std::size_t(2));
    }

    void floorPlanAvailability_data()
    {
        QTest::addColumn<std::optional<QString>>("group");
        QTest::addColumn<bool>("available");
        using O = std::optional<QString>;
        QTest::newRow("no group: any placed active seat") << O() << true;
        QTest::newRow("group with placed seats") << O("/rg/aussen") << true;
        // Lounge is visible in this group too, but its seat has no y, and b1 is not placed at all.
        QTest::newRow("group whose only placed seat is inactive") << O("/rg/innen") << false;
        QTest::newRow("pseudo group") << O(kCustomersGroupId) << false;
    }
    void floorPlanAvailability()
    {
        QFETCH(std::optional<QString>, group);
        QFETCH(bool, available);
        MapData map = roomsMap();
        // The indexes follow the seat order of roomsMap: 0 is g1, 1 is s1, 2 is l1.
        map.seats[0].x = 1;  // garden seat placed
        map.seats[0].y = 2;
        map.seats[1].x = 1;  // parlour seat placed but inactive
        map.seats[1].y = 1;
        map.seats[1].active = false;
        // One coordinate is not a position; both are needed.
        map.seats[2].x = 3;  // lounge seat with x only
        QCOMPARE(hasFloorPlan(map, group), available);
    }

    // --- landing and stored choices ---------------------------------------------------

    void landing_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<int>("seats");
        QTest::addColumn<int>("landing");
        QTest::newRow("ordinary map") << false << QStringList{"/section/a", "/section/special-bookings"} << 2
                                      << int(MapLanding::Map);
        QTest::newRow("kiosk branch") << true << QStringList{"/section/a"} << 2 << int(MapLanding::Kiosk);
        // Missing sections or missing seats each suffice; 2 seats without a section still lead to
        // the kiosk.
        QTest::newRow("no sections") << false << QStringList{} << 2 << int(MapLanding::Kiosk);
        QTest::newRow("no seats") << false << QStringList{"/section/a"} << 0 << int(MapLanding::Kiosk);
        QTest::newRow("only special bookings") << false << QStringList{"/s/special-bookings", "/s/x-special-bookings"}
                                               << 2 << int(MapLanding::SpecialBookings);
        // Kiosk mode takes precedence over what the sections alone would give.
        QTest::newRow("kiosk wins over special bookings") << true << QStringList{"/s/special-bookings"} << 2
                                                          << int(MapLanding::Kiosk);
    }
    void landing()
    {
        QFETCH(bool, kiosk);
        QFETCH(QStringList, sections);
        QFETCH(int, seats);
        QFETCH(int, landing);
        MapData map;
        map.branch.isKioskMode = kiosk;
        for (const QString& id : sections)
            map.sections.push_back(section(id));
        // value(0) gives an empty text for an empty list where an index would be out of range,
        // which the row without sections relies on.
        for (int i = 0; i < seats; ++i)
            map.seats.push_back(seat(QStringLiteral("/seat/%1").arg(i), sections.value(0)));
        QCOMPARE(int(mapLanding(map)), landing);
    }

    void storedViewModeAndHeaderWidths()
    {
        // The stored text is matched exactly, capitals included; the other values tried here
        // become grid.
        QCOMPARE(viewModeFromStored(std::nullopt), QStringLiteral("grid"));
        QCOMPARE(viewModeFromStored(QStringLiteral("list")), QStringLiteral("grid"));
        QCOMPARE(viewModeFromStored(QStringLiteral("Plan")), QStringLiteral("grid"));
        QCOMPARE(viewModeFromStored(QStringLiteral("plan")), QStringLiteral("plan"));
        QCOMPARE(viewModeFromStored(QStringLiteral("open")), QStringLiteral("open"));

        // 700 pixels: no name block, a logo, grid and open only.
        QCOMPARE(headerLayout(700), (HeaderLayout{.showStaffName = false, .showLogo = true, .showViewSwitch = true, .offerPlan = false}));
        // The fields are given by position: staff name, logo, view switch, plan.
        QCOMPARE(headerLayout(800), (HeaderLayout{true, true, true, true}));
        // The switch is there from 360 on, the logo only above 600.
        QVERIFY(headerLayout(360).showViewSwitch);
        QVERIFY(!headerLayout(359).showViewSwitch);
        QVERIFY(!headerLayout(600).showLogo);
        QVERIFY(headerLayout(601).showLogo);
    }

    // The header's word on a map the server has not renewed for a minute:
    // minutes up to an hour, then the time of the last answer (its day when
    // that was not today); nothing for a younger map or a clock set back.
    void staleMapNote_data()
    {
        QTest::addColumn<QDateTime>("lastAnswer");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("note");   // "" for none
        const QDateTime noon(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);
        const QString reason = QStringLiteral(" – keine Antwort vom Server");
        QTest::newRow("59 s") << noon << noon.addSecs(59) << "";
        // A full minute is the first age worth a note; below it the result is none.
        QTest::newRow("one minute") << noon << noon.addSecs(60) << "Stand: vor 1 Min." + reason;
        QTest::newRow("2 min 59 s") << noon << noon.addSecs(179) << "Stand: vor 2 Min." + reason;
        // One second short of the hour: minutes are cut, so 59 is the highest number shown.
        QTest::newRow("59 min") << noon << noon.addSecs(59 * 60 + 59) << "Stand: vor 59 Min." + reason;
        QTest::newRow("an hour: the time") << noon << noon.addSecs(3600) << "Stand: 12:00 Uhr" + reason;
        // The switch to a day goes by the calendar date, written without a year.
        QTest::newRow("yesterday: day and time") << noon << noon.addDays(1) << "Stand: 14.03. 12:00 Uhr" + reason;
        QTest::newRow("clock set back") << noon << noon.addSecs(-600) << "";
        // An invalid time means no answer has arrived, so there is no age to state.
        QTest::newRow("no answer yet") << QDateTime() << noon << "";
    }
    void staleMapNote()
    {
        QFETCH(QDateTime, lastAnswer);
        QFETCH(QDateTime, now);
        QFETCH(QString, note);
        QCOMPARE(tablemap::staleMapNote(lastAnswer, now).value_or(QString()), note);
    }
};

VPOS_TEST_MAIN(TableMapRulesTest)
#include "test_table_map_rules.moc"
