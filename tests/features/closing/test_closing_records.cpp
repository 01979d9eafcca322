// Reading the closings' answers: what is required, what defaults, which
// kinds fail the whole answer, and the payment rows' alternative keys.
#include "features/closing/models/closing_records.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;

namespace {

// A closing answer with `extra` spliced into its object (JSON text without braces).
QByteArray closing(const char* extra = "")
{
    // The outer object stays open here and is closed on return. With no `extra`, the empty summary
    // is the one "{}" in the text, and the failures table relies on that when it replaces "{}"
    // with a broken summary.
    QByteArray text = R"({"date": "2024-05-01", "summary": {})";
    // The comma comes only with something behind it, because a trailing comma would not be valid
    // JSON. closing() gives {"date": "2024-05-01", "summary": {}}.
    if (*extra)
        text += QByteArray(", ") + extra;
    return text + "}";
}

// Where a reading failed ("Record.key"), or "" when it read.
template <class F>
QString failureOf(F read)
{
    // Other exception types pass through, so a JSON syntax slip in a test's own text is not
    // mistaken for a failed record.
    try {
        read();
    } catch (const json::FormatError& e) {
        // An empty key leaves a trailing dot: "ShiftClosureHistory." means the answer as a whole
        // had the wrong kind.
        return e.record() + QLatin1Char('.') + e.key();
    }
    return QString();
}

}  // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class ClosingRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A summary without keys is all zeros; missing lists are empty; no period.
    void defaults()
    {
        const json::Value answer = json::parse(closing());
        const ClosingData data = ClosingData::fromJson(answer);
        QCOMPARE(data.date, QStringLiteral("2024-05-01"));
        QVERIFY(!data.fromDate && !data.toDate);
        QCOMPARE(data.summary, ClosingSummary{});
        QVERIFY(data.revenueByPayment.empty() && data.paymentSummary.empty() && data.categorySummary.empty() &&
                data.staffSummary.empty() && data.taxSummary.empty() && data.specialTransactions.empty());

        // An explicit null counts like a missing key. For the period and the revenue list it is
        // enough here that reading does not throw.
        const json::Value nulls = json::parse(closing(R"("fromDate": null, "revenueByPayment": null, "taxSummary": null)"));
        QVERIFY(ClosingData::fromJson(nulls).taxSummary.empty());

        // The revenue row carries its required keys but no flags and no icon; the special row has
        // no category and a null type. The whole number 12 must arrive as the double 12.0.
        const json::Value rows = json::parse(closing(R"("revenueByPayment": [{"paymentMethod": "Bar", "count": 2, "amount": 12}],
            "specialTransactions": [{"amount": -3.5, "type": null}])"));
        const ClosingData read = ClosingData::fromJson(rows);
        QCOMPARE(read.revenueByPayment.front().amount, 12.0);
        QVERIFY(!read.revenueByPayment.front().isCash && !read.revenueByPayment.front().isCard);
        QVERIFY(!read.revenueByPayment.front().icon);
        // QString compares null and empty as equal, so this accepts either form of "no category".
        QCOMPARE(read.specialTransactions.front().category, QString());
        QCOMPARE(read.specialTransactions.front().amount, -3.5);
    }

    // The printout's payment rows take "paymentMethodName", "orderCount" and
    // "totalAmount" before the short keys; a null one lets the next speak.
    void paymentSummaryKeys_data()
    {
        // Cells are streamed in the order of these columns and must have exactly their types,
        // hence the qint64 casts in the rows.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<double>("amount");
        QTest::newRow("long keys") << QByteArray(R"({"paymentMethodName": "Bar", "orderCount": 3, "totalAmount": 45.5})")
                                   << "Bar" << qint64(3) << 45.5;
        QTest::newRow("short keys") << QByteArray(R"({"paymentMethod": "Karte", "count": 2, "amount": 12})") << "Karte"
                                    << qint64(2) << 12.0;
        // Both spellings carry different values, so taking a short key would show at once: count 9
        // instead of 1, amount 1 instead of 2.
        QTest::newRow("long before short")
            << QByteArray(R"({"paymentMethod": "x", "paymentMethodName": "Bar", "count": 9, "orderCount": 1, "amount": 1, "totalAmount": 2})")
            << "Bar" << qint64(1) << 2.0;
        // Neither count key is present, so the count falls to 0, while name and amount come from
        // the short keys.
        QTest::newRow("null long key") << QByteArray(R"({"paymentMethodName": null, "paymentMethod": "Bar", "totalAmount": null, "amount": 12})")
                                       << "Bar" << qint64(0) << 12.0;
        // Unlike a revenueByPayment row, which fails without its count, a row here may be
        // completely empty.
        QTest::newRow("nothing") << QByteArray("{}") << "Unbekannt" << qint64(0) << 0.0;
    }
    void paymentSummaryKeys()
    {
        QFETCH(QByteArray, row);
        // The spliced text is a temporary that lives to the end of this full expression, long
        // enough for closing() to copy from its pointer.
        const json::Value answer = json::parse(closing(("\"paymentSummary\": [" + row + "]").constData()));
        // Copied into a value on purpose: the ClosingData is a temporary, and a reference to its
        // first row would dangle after this line.
        const ClosingPaymentSummary read = ClosingData::fromJson(answer).paymentSummary.front();
        QTEST(read.paymentMethod, "method");
        // QTEST needs the same type as the column, so the count is widened to qint64.
        QTEST(qint64(read.count), "count");
        QTEST(read.amount, "amount");
    }

    // What fails a whole closing answer, and where.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("where");
        // The place names the record that owns the bad key: ClosingData for the outer object, the
        // nested record's name for keys further in.
        QTest::newRow("no date") << QByteArray(R"({"summary": {}})") << "ClosingData.date";
        QTest::newRow("no summary") << QByteArray(R"({"date": "2024-05-01"})") << "ClosingData.summary";
        QTest::newRow("summary as text") << closing().replace("{}", "\"viel\"") << "ClosingData.summary";
        // 2.0 is a whole value but is written as a JSON float, and a count takes integers only.
        QTest::newRow("count with a fraction") << closing().replace("{}", R"({"paidOrders": 2.0})") << "ClosingSummary.paidOrders";
        QTest::newRow("amount as text") << closing().replace("{}", R"({"totalRevenue": "12"})") << "ClosingSummary.totalRevenue";
        QTest::newRow("payment row without count")
            << closing(R"("revenueByPayment": [{"paymentMethod": "Bar", "amount": 1}])") << "RevenueByPayment.count";
        // An element of the wrong kind is blamed on the list's key in ClosingData, since no row
        // record could be started; a missing key inside a proper row, as above, names the row's
        // record.
        QTest::newRow("payment row not an object") << closing(R"("revenueByPayment": [3])") << "ClosingData.revenueByPayment";
        // Null or a missing key gives an empty list, an empty object does not.
        QTest::newRow("list as an object") << closing(R"("taxSummary": {})") << "ClosingData.taxSummary";
        QTest::newRow("description as a number")
            << closing(R"("specialTransactions": [{"amount": 1, "description": 5}])") << "ClosingSpecialTransaction.description";
        QTest::newRow("tax rate as text") << closing(R"("taxSummary": [{"rate": "20"}])") << "ClosingTaxSummary.rate";
    }
    void failures()
    {
        QFETCH(QByteArray, answer);
        const json::Value value = json::parse(answer);
        QTEST(failureOf([&] { ClosingData::fromJson(value); }), "where");
    }

    // Optional keys fall back: no status reads as "open", no staff name as empty, no cancelled
    // count as 0. createdAt is taken as text without being checked as a date, so "x" passes.
    void history()
    {
        const json::Value answer = json::parse(QByteArray(R"({"turnovers": [
            {"id": "/turnover/1", "date": "2024-05-01", "createdAt": "2024-05-01T22:00:00Z", "totalRevenue": 10, "totalOrders": 2},
            {"id": "/turnover/2", "date": "2024-05-02", "createdAt": "x", "totalRevenue": 1.5, "totalOrders": 1,
             "status": "finalized", "staffName": "Eva", "isAutomated": true, "totalCanceledOrders": 3,
             "totalCanceledAmount": null, "fromDate": "2024-05-01"},
            {"id": "t3", "date": "d", "createdAt": "c", "totalRevenue": 0, "totalOrders": 0, "status": "Finalized"}]})"));
        const std::vector<TurnoverHistoryEntry> entries = readTurnoverHistory(answer);
        QCOMPARE(entries.size(), size_t(3));
        QCOMPARE(entries[0].status, QStringLiteral("open"));
        QVERIFY(!entries[0].isFinalized());
        QCOMPARE(entries[0].staffName, QString());
        QCOMPARE(entries[0].totalCanceledOrders, 0);
        QVERIFY(entries[1].isFinalized());
        QVERIFY(entries[1].isAutomated);
        QCOMPARE(entries[1].fromDate, std::optional<QString>(QStringLiteral("2024-05-01")));
        QVERIFY(!entries[2].isFinalized());   // only the exact text

        // The list itself is required here, unlike the lists inside a closing.
        QCOMPARE(failureOf([] { readTurnoverHistory(json::parse(QByteArray("{}"))); }), QStringLiteral("TurnoverHistory.turnovers"));
        // Optional covers absent and null, not another kind: null passed for this amount above,
        // the text "2" fails.
        QCOMPARE(failureOf([] {
                     readTurnoverHistory(json::parse(QByteArray(R"({"turnovers": [{"id": "a", "date": "d", "createdAt": "c",
                         "totalRevenue": 1, "totalOrders": 1, "totalCanceledAmount": "2"}]})")));
                 }),
                 QStringLiteral("TurnoverHistoryEntry.totalCanceledAmount"));
    }

    // Same shape as the turnover history, with a list of staff names in place of one name.
    void shiftClosureHistory()
    {
        const json::Value answer = json::parse(QByteArray(R"({"closures": [
            {"id": "/shift-closure/1", "date": "2024-05-01", "createdAt": "2024-05-01T16:30:00Z", "totalRevenue": 100,
             "totalOrders": 4, "staffNames": ["Maria", 7, 2.5, true], "fromDate": null, "totalCanceledOrders": 1},
            {"id": "/shift-closure/2", "date": "2024-05-01", "createdAt": "c", "totalRevenue": 1, "totalOrders": 1}]})"));
        const std::vector<ShiftClosureHistoryEntry> entries = readShiftClosureHistory(answer);
        // Names that are not text are turned into text instead of failing the answer.
        QCOMPARE(entries[0].staffNames, (QStringList{"Maria", "7", "2.5", "true"}));
        QVERIFY(entries[1].staffNames.isEmpty());

        // The entry is left open after totalOrders, so `extra` must bring its own leading comma,
        // unlike with closing().
        const auto entryWith = [](const char* extra) {
            return json::parse(QByteArray(R"({"closures": [{"id": "a", "date": "d", "totalRevenue": 1, "totalOrders": 1)") + extra +
                               "}]}");
        };
        QCOMPARE(failureOf([&] { readShiftClosureHistory(entryWith("")); }), QStringLiteral("ShiftClosureHistoryEntry.createdAt"));
        // createdAt is supplied from here on; without it the reading would already stop there, as
        // the line above shows.
        QCOMPARE(failureOf([&] { readShiftClosureHistory(entryWith(R"(, "createdAt": "c", "totalCanceledAmount": "2")")); }),
                 QStringLiteral("ShiftClosureHistoryEntry.totalCanceledAmount"));
        QCOMPARE(failureOf([&] { readShiftClosureHistory(entryWith(R"(, "createdAt": "c", "toDate": 3)")); }),
                 QStringLiteral("ShiftClosureHistoryEntry.toDate"));
        QCOMPARE(failureOf([] { readShiftClosureHistory(json::parse(QByteArray("[]"))); }), QStringLiteral("ShiftClosureHistory."));
    }

    // Every key of a closure's summary is required; a whole number widens.
    void shiftClosureData()
    {
        const QStringList keys{R"("totalOrders": 3)", R"("paidOrders": 2)", R"("canceledOrders": 1)", R"("totalRevenue": 40)",
                               R"("totalTax": 6.67)", R"("totalTips": 5)", R"("canceledValue": 9.5)", R"("averageOrder": 20)"};
        const auto answer = [&](const QString& leftOut) {
            QStringList kept = keys;
            // The quotes on both sides make the match a whole key. An empty `leftOut` looks for
            // two quotes in a row, which no entry starts with, so answer(QString()) keeps all
            // eight keys.
            kept.removeIf([&](const QString& k) { return k.startsWith(QLatin1Char('"') + leftOut + QLatin1Char('"')); });
            return json::parse((QStringLiteral(R"({"date": "2024-05-01", "summary": {)") + kept.join(QStringLiteral(", ")) +
                                QStringLiteral(R"(}, "staffSummary": [{"staffName": "Eva", "orderCount": 2, "totalRevenue": 40}]})"))
                                   .toUtf8());
        };
        const json::Value full = answer(QString());
        const ShiftClosureData data = ShiftClosureData::fromJson(full);
        QCOMPARE(data.summary.totalTips, 5.0);
        QCOMPARE(data.summary.canceledOrders, 1);
        QCOMPARE(data.staffSummary.front().staffName, QStringLiteral("Eva"));
        QVERIFY(data.paymentSummary.empty());

        // One count and two amounts stand for the eight keys. A failed QCOMPARE leaves the slot,
        // so later keys are not tried after a mismatch.
        for (const QString key : {"totalOrders", "totalTips", "averageOrder"}) {
            const json::Value broken = answer(key);
            QCOMPARE(failureOf([&] { ShiftClosureData::fromJson(broken); }), QStringLiteral("ShiftClosureSummary.") + key);
        }
    }
};

// The .moc include below has to stay: a Q_OBJECT class declared in a .cpp needs moc's output
// compiled into the same unit.
VPOS_TEST_MAIN(ClosingRecordsTest)
#include "test_closing_records.moc"
