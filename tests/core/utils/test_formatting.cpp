/*
 * Pins down the exact text of the money formats and of the address line, one QtTest slot per
 * helper. Each tested slot but the last takes its rows from the slot of the same name ending in
 * _data: QtTest runs that one first and then calls the test once per row, where QFETCH picks the
 * columns by name. A column name and type must therefore agree in both slots. The expected strings
 * are literal, so a change of separator, sign position or rounding shows as a failed row.
 */
#include "core/json/json.h"
#include "core/utils/address_format.h"
#include "core/utils/currency_format.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;

namespace {
// A no-break space, U+00A0. It looks like a plain space in a failure message but does not compare
// equal to one.
const QString nbsp(QChar(0x00A0));
}

class FormattingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortForms_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("signedCurrency");
        QTest::newRow("zero") << 0.0 << "0,00" << "€0,00" << "€0,00";
        // Negative zero compares equal to zero but carries a sign bit that number formatting can
        // print, so this row rules out a text such as -0,00.
        QTest::newRow("negative zero") << -0.0 << "0,00" << "€0,00" << "€0,00";
        // The sign has to follow the rounded value: -0.004 becomes 0,00 at two decimals and gets
        // neither a minus nor a plus.
        QTest::newRow("rounds to zero from below") << -0.004 << "0,00" << "€0,00" << "€0,00";
        QTest::newRow("one decimal") << 12.5 << "12,50" << "€12,50" << "+€12,50";
        QTest::newRow("no grouping") << 1234.5 << "1234,50" << "€1234,50" << "+€1234,50";
        QTest::newRow("millions stay ungrouped") << 1234567.891 << "1234567,89" << "€1234567,89" << "+€1234567,89";
        // The two currency forms place the minus differently: formatCurrency puts it after the
        // euro sign, formatSignedCurrency before it. The signed form also marks amounts above zero
        // with a plus.
        QTest::newRow("negative: minus after the euro sign") << -3.0 << "-3,00" << "€-3,00" << "-€3,00";
        QTest::newRow("side price") << 1.5 << "1,50" << "€1,50" << "+€1,50";
        QTest::newRow("negative side price") << -2.0 << "-2,00" << "€-2,00" << "-€2,00";
        // 0.1 + 0.2 is 0.30000000000000004: the sum of two prices shows as 0,30
        QTest::newRow("float sum") << 0.1 + 0.2 << "0,30" << "€0,30" << "+€0,30";
        // the exact binary value of 2.675 lies below 2.675
        QTest::newRow("binary value rounds down") << 2.675 << "2,67" << "€2,67" << "+€2,67";
        // 0.125 is a sum of powers of two and so exactly representable, which makes it a true half
        // at two decimals. It separates half-up, 0,13, from half-to-even, 0,12.
        QTest::newRow("exact half rounds up") << 0.125 << "0,13" << "€0,13" << "+€0,13";
    }
    void shortForms()
    {
        QFETCH(double, amount);
        QFETCH(QString, amountText);
        QFETCH(QString, currency);
        QFETCH(QString, signedCurrency);
        QCOMPARE(formatAmount(amount), amountText);
        QCOMPARE(formatCurrency(amount), currency);
        QCOMPARE(formatSignedCurrency(amount), signedCurrency);
    }

    void austrianForm_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped thousands") << 1234.5 << "EUR" + nbsp + "1" + nbsp + "234,50";
        QTest::newRow("below a thousand") << 999.99 << "EUR" + nbsp + "999,99";
        QTest::newRow("exactly a thousand") << 1000.0 << "EUR" + nbsp + "1" + nbsp + "000,00";
        QTest::newRow("millions") << 1234567.0 << "EUR" + nbsp + "1" + nbsp + "234" + nbsp + "567,00";
        QTest::newRow("zero") << 0.0 << "EUR" + nbsp + "0,00";
        QTest::newRow("negative zero") << -0.0 << "EUR" + nbsp + "0,00";
        QTest::newRow("negative: minus before the code") << -1234.5 << "-EUR" + nbsp + "1" + nbsp + "234,50";
        QTest::newRow("small negative") << -3.0 << "-EUR" + nbsp + "3,00";
        // Rounding must come before grouping: 999.999 has three digits before the point, but
        // rounds to 1000.00 and then needs a separator.
        QTest::newRow("rounding carries into a new group") << 999.999 << "EUR" + nbsp + "1" + nbsp + "000,00";
    }
    void austrianForm()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatCurrencyDeAt(amount), expected);
    }

    void cityLine_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QByteArray(R"({"zip":"1010","city":"Wien"})") << "1010 Wien";
        QTest::newRow("trimmed") << QByteArray(R"({"zip":" 1010 ","city":"  Wien\n"})") << "1010 Wien";
        QTest::newRow("zip only") << QByteArray(R"({"zip":"1010","city":"  "})") << "1010";
        QTest::newRow("city only") << QByteArray(R"({"city":"Graz"})") << "Graz";
        // An object with neither field gives an empty line; other fields such as the street are
        // not used instead.
        QTest::newRow("neither") << QByteArray(R"({"street":"Ring 1"})") << "";
        QTest::newRow("nulls") << QByteArray(R"({"zip":null,"city":null})") << "";
        // A zip stored as a JSON number is accepted and written like the text form.
        QTest::newRow("numeric zip") << QByteArray(R"({"zip":8010,"city":"Graz"})") << "8010 Graz";
        QTest::newRow("not an object") << QByteArray(R"(["1010","Wien"])") << "";
    }
    void cityLine()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, expected);
        QCOMPARE(buildCityLine(json::parse(address)), expected);
    }

    // A missing address is passed as nullopt instead of a JSON value and gives an empty string
    // too.
    void cityLineWithoutAddress() { QCOMPARE(buildCityLine(std::nullopt), QString()); }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
VPOS_TEST_MAIN(FormattingTest)
#include "test_formatting.moc"
