// The pre-order list's rules on a fixed clock in Vienna's time zone: the time
// filters across local midnight and both changes of daylight saving time, the
// status filters, search and order, and the texts of due times and amounts.
#include "features/map/presentation/pre_order_rules.h"

#include "core/json/json_writer.h"
#include "test_main.h"

#include <QtTest>

#include <ctime>

using namespace vpos;
using namespace vpos::preorders;

namespace {

// Read in the process's local zone, which is set to Vienna in initTestCase; Qt Test calls that
// before any _data function, so the rows below get the right zone too.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// A due time as the back end writes it: UTC with a zone designator.
QString utc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// The due text is stored as given, so a test can pass an absent or unreadable time. Without a name
// the id becomes the name, which is what names() reports.
Seat preOrder(QString id, std::optional<QString> due, std::optional<QString> status = std::nullopt, QString name = {})
{
    Seat s;
    s.id = QStringLiteral("/seat/pre-order-") + id;
    s.name = name.isEmpty() ? id : name;
    s.section = QStringLiteral("/section/wien-pre-orders-bookings");
    s.preOrderId = QStringLiteral("/pre-order/") + id;
    s.preOrderScheduledFor = std::move(due);
    s.preOrderStatus = std::move(status);
    return s;
}

QStringList names(const std::vector<Seat>& seats)
{
    QStringList out;
    for (const Seat& s : seats)
        out << s.name;
    return out;
}

// Wraps the array's entries one by one, strings and other non-objects too, so readItems meets the
// malformed entries a test puts in.
std::vector<json::Value> items(const json::Object& array)
{
    std::vector<json::Value> out;
    for (const auto& item : array)
        out.push_back(json::Value::fromObject(item));
    return out;
}

}  // namespace

// The rules get now as an argument, so the wall clock plays no part; the zone is process-wide
// state, set before the first test and put back after the last. Functions ending in _data supply
// the rows for the test of the same name, which runs once per row.
class PreOrderRulesTest : public QObject {
    Q_OBJECT
    QByteArray m_oldTz;

private Q_SLOTS:
    void initTestCase()
    {
        // An unset variable comes back as a null array, which cleanupTestCase uses to unset it
        // again rather than set it to nothing.
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Vienna");
        // The C library may go on using its cached zone until tzset reads TZ anew.
        tzset();
        // The zone is in force: 29 March 2026 has 23 hours in Vienna.
        QCOMPARE(local(2026, 3, 29, 0, 0).secsTo(local(2026, 3, 30, 0, 0)), 23 * 3600);
    }
    void cleanupTestCase()
    {
        // An unset variable must be removed, since an empty TZ is a value of its own and means UTC
        // to the C library.
        if (m_oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }

    // "today" and a chosen date are local calendar days, with strict bounds,
    // also on the days of 23 and 25 hours.
    void dayFiltersFollowTheLocalCalendar_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<bool>("listed");
        // The date rows reuse this as now, though their days are weeks or months away: a chosen
        // date does not depend on the clock.
        const QDateTime saturday = local(2026, 3, 14, 23, 50);
        QTest::newRow("today: ten minutes before midnight, due before it") << "today" << saturday << local(2026, 3, 14, 23, 55) << true;
        QTest::newRow("today: due just after midnight is tomorrow") << "today" << saturday << local(2026, 3, 15, 0, 10) << false;
        // The lower bound is strict: midnight itself is not listed, one minute later is.
        QTest::newRow("today: due exactly at today's midnight") << "today" << saturday << local(2026, 3, 14, 0, 0) << false;
        QTest::newRow("today: a minute after today's midnight") << "today" << saturday << local(2026, 3, 14, 0, 1) << true;
        QTest::newRow("today: past midnight the new day counts")
            << "today" << local(2026, 3, 15, 0, 5) << local(2026, 3, 15, 0, 10) << true;
        QTest::newRow("today: past midnight yesterday's late one is gone")
            << "today" << local(2026, 3, 15, 0, 5) << local(2026, 3, 14, 23, 55) << false;
        // 29 March 2026: clocks go from 02:00 to 03:00, the day has 23 hours.
        const QDateTime spring = local(2026, 3, 29, 10, 0);
        QTest::newRow("spring: late evening of the short day") << "today" << spring << local(2026, 3, 29, 23, 30) << true;
        // A day counted as 24 hours from midnight would reach 01:00 summer time on 30 March and
        // wrongly list this one.
        QTest::newRow("spring: half past midnight is the next day") << "today" << spring << local(2026, 3, 30, 0, 30) << false;
        QTest::newRow("spring: after the gap") << "today" << spring << local(2026, 3, 29, 3, 15) << true;
        // 25 October 2026: clocks go from 03:00 back to 02:00, the day has 25 hours.
        const QDateTime autumn = local(2026, 10, 25, 10, 0);
        // Counted as 24 hours from midnight, the day would end at 23:00 winter time and lose this
        // one.
        QTest::newRow("autumn: the last hour of the long day") << "today" << autumn << local(2026, 10, 25, 23, 30) << true;
        QTest::newRow("autumn: the next day") << "today" << autumn << local(2026, 10, 26, 0, 30) << false;
        QTest::newRow("date: the short day's last half hour")
            << "date:2026-03-29" << saturday << local(2026, 3, 29, 23, 30) << true;
        QTest::newRow("date: not the next day's first hour")
            << "date:2026-03-29" << saturday << local(2026, 3, 30, 0, 30) << false;
        QTest::newRow("date: the long day's last half hour")
            << "date:2026-10-25" << saturday << local(2026, 10, 25, 23, 30) << true;
        QTest::newRow("date: its midnight is not in it") << "date:2026-10-25" << saturday << local(2026, 10, 25, 0, 0) << false;
    }
    void dayFiltersFollowTheLocalCalendar()
    {
        QFETCH(QString, filter);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, due);
        QFETCH(bool, listed);
        const std::vector<Seat> seats{preOrder("1", utc(due))};
        QCOMPARE(filteredPreOrders(seats, filter, "all", {}, now).size(), std::size_t(listed ? 1 : 0));
    }

    // The windows around now: 15 minutes back, an hour ahead, and the past;
    // and what a pre-order without a readable time does under each filter.
    void timeWindows_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("listed");
        // Both ends are excluded: 15 minutes back and 60 ahead are out, 14 and 59 are in. A
        // pre-order without a readable time stays listed as long as the filter is not past or a
        // date.
        QTest::newRow("upcoming") << "upcoming" << QStringList{"-14", "+59", "none"};
        QTest::newRow("today") << "today" << QStringList{"-15", "-14", "+59", "+60", "none"};
        // Upcoming and past overlap: the pre-order 14 minutes late is in both.
        QTest::newRow("past") << "past" << QStringList{"yesterday", "-15", "-14"};
        QTest::newRow("all") << "all" << QStringList{"yesterday", "-15", "-14", "+59", "+60", "none"};
        QTest::newRow("a date") << "date:2026-03-13" << QStringList{"yesterday"};
        // A date in the wrong format acts like the filter all instead of emptying the list.
        QTest::newRow("an unreadable date filters nothing") << "date:13.03.2026"
                                                           << QStringList{"yesterday", "-15", "-14", "+59", "+60", "none"};
        QTest::newRow("an unknown filter filters nothing") << "bald" << QStringList{"yesterday", "-15", "-14", "+59", "+60", "none"};
    }
    void timeWindows()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, listed);
        const QDateTime now = local(2026, 3, 14, 12, 0);
        // The input is not sorted by time and yesterday's seat comes last, yet the lists above
        // start with it: the result is put in order.
        const std::vector<Seat> seats{preOrder("a", utc(now.addSecs(-15 * 60)), {}, "-15"),
                                      preOrder("b", utc(now.addSecs(-14 * 60)), {}, "-14"),
                                      preOrder("c", utc(now.addSecs(59 * 60)), {}, "+59"),
                                      preOrder("d", utc(now.addSecs(60 * 60)), {}, "+60"),
                                      preOrder("e", QStringLiteral("morgen"), {}, "none"),
                                      preOrder("f", utc(local(2026, 3, 13, 19, 0)), {}, "yesterday")};
        QCOMPARE(names(filteredPreOrders(seats, filter, "all", {}, now)), listed);
    }

    void statusFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("listed");
        // Open does not simply mean not closed: the unknown status odd is missing along with
        // completed and cancelled.
        QTest::newRow("open") << "open" << QStringList{"pending", "none", "confirmed", "in-preparation", "ready"};
        QTest::newRow("pending counts the absent status") << "pending" << QStringList{"pending", "none"};
        QTest::newRow("confirmed") << "confirmed" << QStringList{"confirmed"};
        QTest::newRow("completed") << "completed" << QStringList{"completed"};
        QTest::newRow("all") << "all"
                             << QStringList{"pending", "none", "confirmed", "in-preparation", "ready", "completed", "cancelled", "odd"};
        QTest::newRow("another value keeps only its own") << "odd" << QStringList{"odd"};
    }
    void statusFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, listed);
        std::vector<Seat> seats;
        int minute = 0;
        // The minute grows with each status, giving due times 18:00 to 18:07, so the sorted result
        // keeps the order of this list.
        for (const char* status : {"pending", "none", "confirmed", "in-preparation", "ready", "completed", "cancelled", "odd"}) {
            const QString s = QString::fromLatin1(status);
            // The word none is only the seat's name here; its status is left absent.
            seats.push_back(preOrder(s, utc(local(2026, 3, 14, 18, minute++)),
                                     s == "none" ? std::nullopt : std::optional(s), s));
        }
        QCOMPARE(names(filteredPreOrders(seats, "all", filter, {}, local(2026, 3, 14, 12, 0))), listed);
    }

    // Earliest first, the unreadable ones last; seats without a pre-order
    // never; the search (trimmed, any case) looks at names, notes and products.
    void orderAndSearch()
    {
        // No pre-order id is set, so this seat must not appear even when both filters are all.
        Seat plain;
        plain.id = QStringLiteral("/seat/other");
        plain.name = QStringLiteral("Kein Vorbestellplatz");
        Seat withNotes = preOrder("2", utc(local(2026, 3, 14, 19, 0)), {}, "Maier");
        withNotes.preOrderNotes = QStringLiteral("Geburtstag mit Torte");
        Seat withItems = preOrder("3", utc(local(2026, 3, 14, 18, 0)), {}, "Huber");
        json::Object list = json::array();
        list.push_back(json::Object{{"productName", "Wiener Schnitzel"}, {"quantity", 2}});
        withItems.preOrderItems = items(list);
        const std::vector<Seat> seats{preOrder("1", std::nullopt, {}, "Ohne Zeit"), withNotes, plain, withItems,
                                      preOrder("4", utc(local(2026, 3, 14, 17, 0)), {}, "Früh")};
        const QDateTime now = local(2026, 3, 14, 12, 0);
        QCOMPARE(names(filteredPreOrders(seats, "all", "all", {}, now)), (QStringList{"Früh", "Huber", "Maier", "Ohne Zeit"}));
        // Torte stands only in Maier's notes and Schnitzel only among Huber's products, so these
        // hits cannot come from the names.
        QCOMPARE(names(filteredPreOrders(seats, "all", "all", "  TORTE ", now)), QStringList{"Maier"});
        QCOMPARE(names(filteredPreOrders(seats, "all", "all", "schnitzel", now)), QStringList{"Huber"});
        QCOMPARE(names(filteredPreOrders(seats, "all", "all", "hub", now)), QStringList{"Huber"});
    }

    void scheduledTimeTexts_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("scheduled");
        QTest::addColumn<QString>("until");
        const QDateTime noon = local(2026, 3, 14, 12, 0);
        // Hours are cut, not rounded: 6 h 30 min gives 6.
        QTest::newRow("today") << noon << utc(local(2026, 3, 14, 18, 30)) << "Heute, 18:30" << "in 6 Std.";
        QTest::newRow("tomorrow") << noon << utc(local(2026, 3, 15, 9, 5)) << "Morgen, 09:05" << "in 21 Std.";
        QTest::newRow("yesterday") << noon << utc(local(2026, 3, 13, 23, 15)) << "Gestern, 23:15" << "vor 12 Std.";
        QTest::newRow("another day") << noon << utc(local(2026, 3, 7, 18, 30)) << "07.03.2026, 18:30" << "vor 6 Tag(en)";
        // Without a zone designator the text is taken as local time; read as UTC it would show
        // 20:45.
        QTest::newRow("local time without a zone") << noon << "2026-03-14T19:45:00" << "Heute, 19:45" << "in 7 Std.";
        // Within the first minute either way the number is 0, and the wording alone tells ahead
        // from behind.
        QTest::newRow("the last minute before") << noon << utc(noon.addSecs(30)) << "Heute, 12:00" << "in 0 Min.";
        QTest::newRow("the first minute after") << noon << utc(noon.addSecs(-30)) << "Heute, 11:59" << "vor 0 Min.";
        QTest::newRow("59 minutes") << noon << utc(noon.addSecs(59 * 60)) << "Heute, 12:59" << "in 59 Min.";
        QTest::newRow("60 minutes") << noon << utc(noon.addSecs(60 * 60)) << "Heute, 13:00" << "in 1 Std.";
        QTest::newRow("90 minutes") << noon << utc(noon.addSecs(90 * 60)) << "Heute, 13:30" << "in 1 Std.";
        // Units change at 60 minutes and at 24 hours; 24 hours is already one day.
        QTest::newRow("24 hours") << noon << utc(noon.addSecs(24 * 3600)) << "Morgen, 12:00" << "in 1 Tag(en)";
        // Two texts from two rules: the day name compares calendar dates, the distance counts
        // elapsed hours, and 30 of them hold one full day.
        QTest::newRow("30 hours ago") << noon << utc(noon.addSecs(-30 * 3600)) << "Gestern, 06:00" << "vor 1 Tag(en)";
        QTest::newRow("unreadable") << noon << "bald" << "Keine Zeitangabe" << "";
        // Seen from the days of 23 and 25 hours, the next and the last day keep their names.
        QTest::newRow("tomorrow, seen from the short day")
            << local(2026, 3, 29, 10, 0) << utc(local(2026, 3, 30, 8, 0)) << "Morgen, 08:00" << "in 22 Std.";
        // The clock suggests 24 h 15 min between them, but 25 h 15 min pass because the 25th is an
        // hour longer; the day name still follows the calendar.
        QTest::newRow("yesterday after the autumn change")
            << local(2026, 10, 26, 0, 30) << utc(local(2026, 10, 25, 0, 15)) << "Gestern, 00:15" << "vor 1 Tag(en)";
    }
    void scheduledTimeTexts()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, due);
        QFETCH(QString, scheduled);
        QFETCH(QString, until);
        QCOMPARE(formatScheduledTime(due, now), scheduled);
        QCOMPARE(timeUntil(due, now), until);
        QCOMPARE(formatScheduledTime(std::nullopt, now), QStringLiteral("Keine Zeitangabe"));
    }

    void filterTexts()
    {
        // The noun is singular for a count of 1; 0 takes the plural.
        QCOMPARE(headerLine("upcoming", "open", 1), QStringLiteral("Bald fällig (1 Std.) · Offen — 1 Vorbestellung"));
        QCOMPARE(headerLine("date:2026-03-29", "all", 3), QStringLiteral("29.03.2026 · Alle Status — 3 Vorbestellungen"));
        QCOMPARE(headerLine("all", "ready", 0), QStringLiteral("Alle · Bereit — 0 Vorbestellungen"));
        // An unreadable date and an unknown status give an empty label rather than the raw value.
        QCOMPARE(timeFilterLabel("date:kaputt"), QString());
        QCOMPARE(statusFilterLabel("odd"), QString());
        QCOMPARE(emptyText("date:kaputt"), QStringLiteral("Keine Vorbestellungen am "));
        QCOMPARE(emptyText("upcoming"), QStringLiteral("Keine Vorbestellungen in der nächsten Stunde"));
        QCOMPARE(emptyText("odd"), QStringLiteral("Keine Vorbestellungen vorhanden"));
        // The third entry is the date entry: a prompt until a date is chosen, then the date
        // itself.
        QCOMPARE(timeMenuEntries("today")[2].label, QStringLiteral("Datum wählen..."));
        QCOMPARE(timeMenuEntries("date:2026-03-29")[2].label, QStringLiteral("Datum: 29.03.2026"));
        QCOMPARE(statusLabel(std::nullopt), QStringLiteral("Ausstehend"));
        QCOMPARE(statusLabel(QStringLiteral("confirmed")), QStringLiteral("Bestätigt"));
        // An unknown status is shown as pending, though the filter pending does not list it, as
        // the rows of statusFilters show.
        QCOMPARE(statusLabel(QStringLiteral("weird")), QStringLiteral("Ausstehend"));
    }

    // Totals with sides and quantities; values of another type count as absent.
    void itemsAndTotals()
    {
        // Four entries go in and three come out: the bare string is dropped, the object with
        // unusable values stays.
        json::Object list = json::array();
        // (14.5 + 1.5 + 0) × 2 = 32: a side without a price adds nothing but stays in the list,
        // and the side that is not an object is dropped.
        list.push_back(json::Object{{"productName", "Schnitzel"}, {"quantity", 2}, {"price", 14.5},
                                    {"sides", json::Object::array({json::Object{{"name", "Salat"}, {"price", 1.5}},
                                                                   json::Object{{"name", "Gratis"}}, "kein Objekt"})}});
        // A number as name gives a question mark and a text as price counts as 0, so the bad line
        // does not spoil the sum.
        list.push_back(json::Object{{"productName", 7}, {"price", "teuer"}});
        list.push_back("kein Artikel");
        // Without a quantity the line counts once and its chip has no multiplier in front.
        list.push_back(json::Object{{"productName", "Bier"}, {"price", 4.2}});
        const std::vector<PreOrderItem> read = readItems(items(list));
        QCOMPARE(read.size(), std::size_t(3));
        QCOMPARE(lineTotal(read[0]), 32.0);
        QCOMPARE(read[0].sides.size(), std::size_t(2));
        QCOMPARE(itemChip(read[0]), QStringLiteral("2x Schnitzel"));
        QCOMPARE(itemChip(read[1]), QStringLiteral("?"));
        QCOMPARE(lineTotal(read[1]), 0.0);
        QCOMPARE(itemChip(read[2]), QStringLiteral("Bier"));
        QCOMPARE(eurAmount(itemsTotal(read)), QStringLiteral("36.20 EUR"));
        QCOMPARE(eurAmount(12.5), QStringLiteral("12.50 EUR"));
    }

    void targetSeats()
    {
        // A pre-order with both a seat and a customer goes to the seat; the customer key is used
        // when no seat is set.
        Seat table = preOrder("1", std::nullopt);
        table.preOrderSeatId = QStringLiteral("/seat/wien-t4");
        table.preOrderCustomerId = QStringLiteral("/customer/7");
        QCOMPARE(targetSeatKey(table), QStringLiteral("wien-t4"));
        Seat customer = preOrder("2", std::nullopt);
        customer.preOrderCustomerId = QStringLiteral("/customer/42");
        // /customer/42 becomes customer-42 and still names its kind, while a seat id simply loses
        // its prefix.
        QCOMPARE(targetSeatKey(customer), QStringLiteral("customer-42"));
        QCOMPARE(targetSeatKey(preOrder("3", std::nullopt)), std::nullopt);
        QVERIFY(isClosed(QStringLiteral("completed")));
        QVERIFY(isClosed(QStringLiteral("cancelled")));
        QVERIFY(!isClosed(std::nullopt));
    }
};

VPOS_TEST_MAIN(PreOrderRulesTest)
#include "test_pre_order_rules.moc"
