// Reading the rows of a closing answer into the rows of the printed report.
#include "core/json/json.h"
#include "core/services/printing/receipt_records.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;

namespace {
// Takes a C string literal, so the rows can be written as raw strings. The data-driven tests hand
// their QByteArray to json::parse directly.
json::Value parse(const char* text)
{
    return json::parse(std::string_view(text));
}
}  // namespace

// Four fromJson functions turn one JSON row each into a report row, and the tests pin down their
// common rule. A missing or null key gives the default, a value of the wrong kind throws
// json::FormatError. Payment rows add a second step, in which a preferred key is tried before its
// plain one.
class ClosingSummariesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyRowsGiveTheDefaults()
    {
        const auto staff = ClosingStaffSummary::fromJson(parse("{}"));
        QCOMPARE(staff.staffName, QStringLiteral("Unbekannt"));
        QCOMPARE(staff.orderCount, 0);
        QCOMPARE(staff.amount, 0.0);
        // Null is written out here while the other rows leave the keys away: both must lead to the
        // same defaults.
        const auto category = ClosingCategorySummary::fromJson(parse(R"({"categoryName": null, "totalRevenue": null})"));
        QCOMPARE(category.categoryName, QStringLiteral("Unbekannt"));
        QCOMPARE(category.amount, 0.0);
        const auto payment = ClosingPaymentSummary::fromJson(parse("{}"));
        QCOMPARE(payment.paymentMethod, QStringLiteral("Unbekannt"));
        const auto tax = ClosingTaxSummary::fromJson(parse("{}"));
        QCOMPARE(tax.rate, 0.0);
    }

    void rowsReadTheirKeys()
    {
        // The amount comes as the whole number 345 and is still accepted for a double field.
        const auto staff = ClosingStaffSummary::fromJson(parse(R"({"staffName": "Jörg", "orderCount": 12, "totalRevenue": 345})"));
        QCOMPARE(staff.staffName, QStringLiteral("Jörg"));
        QCOMPARE(staff.orderCount, 12);
        QCOMPARE(staff.amount, 345.0);
        const auto category = ClosingCategorySummary::fromJson(
            parse(R"({"categoryName": "Getränke", "totalQuantity": 9000000000, "totalRevenue": 12.5})"));
        // 9000000000 is beyond the 32-bit limit of 2147483647, so the quantity has to stay 64 bits
        // wide all the way.
        QCOMPARE(category.totalQuantity, std::int64_t(9000000000));
        const auto tax = ClosingTaxSummary::fromJson(parse(R"({"rate": 10, "amount": 4.55})"));
        QCOMPARE(tax.rate, 10.0);
        QCOMPARE(tax.amount, 4.55);
    }

    void paymentRowsTakeTheFirstNonNullKey_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<double>("amount");
        QTest::newRow("plain keys") << QByteArray(R"({"paymentMethod": "Bar", "count": 3, "amount": 7.5})") << "Bar" << qint64(3) << 7.5;
        // Both keys of each pair are present with different values: the name comes from
        // paymentMethodName, 4 beats 1 and 20 beats 1.
        QTest::newRow("preferred keys win")
            << QByteArray(R"({"paymentMethod": "cash", "paymentMethodName": "Bar", "count": 1, "orderCount": 4, "amount": 1, "totalAmount": 20})")
            << "Bar" << qint64(4) << 20.0;
        // A null in the preferred key counts as absent, so "Karte" and 12 come from the plain
        // keys. No count key exists at all, hence 0.
        QTest::newRow("null falls through") << QByteArray(R"({"paymentMethodName": null, "paymentMethod": "Karte", "totalAmount": null, "amount": 12})")
                                            << "Karte" << qint64(0) << 12.0;
    }
    void paymentRowsTakeTheFirstNonNullKey()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, method);
        QFETCH(qint64, count);
        QFETCH(double, amount);
        const auto payment = ClosingPaymentSummary::fromJson(json::parse(row));
        QCOMPARE(payment.paymentMethod, method);
        QCOMPARE(payment.count, count);
        QCOMPARE(payment.amount, amount);
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("key");
        // Counts must be written as integers: 2.0 is refused although its value is whole.
        QTest::newRow("count as fraction") << QByteArray(R"({"orderCount": 2.0})") << "orderCount";
        // Text is not converted, so an amount in quotes is an error and never a silent 0.
        QTest::newRow("amount as text") << QByteArray(R"({"totalAmount": "12,50"})") << "totalAmount";
        // Only null falls through to the next key. A number in the preferred key is an error even
        // though a usable "Bar" follows.
        QTest::newRow("name as number") << QByteArray(R"({"paymentMethodName": 7, "paymentMethod": "Bar"})") << "paymentMethodName";
    }
    void wrongKindsFail()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, key);
        try {
            ClosingPaymentSummary::fromJson(json::parse(row));
            // Reached only when fromJson accepted the row.
            QFAIL("no error");
        } catch (const json::FormatError& e) {
            // The error must name the key that was at fault, so that a bad closing answer can be
            // traced to its field.
            QCOMPARE(e.key(), key);
            QCOMPARE(e.record(), QStringLiteral("ClosingPaymentSummary"));
        }
        QVERIFY_THROWS_EXCEPTION(json::FormatError, ClosingStaffSummary::fromJson(parse(R"({"orderCount": "3"})")));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, ClosingTaxSummary::fromJson(parse(R"({"rate": true})")));
        // A row has to be an object: an empty array is not taken for an empty row with defaults.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, ClosingCategorySummary::fromJson(parse("[]")));
    }
};

VPOS_TEST_MAIN(ClosingSummariesTest)
#include "test_closing_summaries.moc"
