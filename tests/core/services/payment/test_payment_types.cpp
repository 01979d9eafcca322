/*
 * Checks the plain value types behind a payment: reading a payment method from JSON, choosing its
 * terminal provider, turning an amount into cents, and building results with their text form. No
 * backend, coroutine or shared state is involved, so the tests can run in any order. Where a
 * function has a twin ending in _data, Qt Test fills a table from the twin and runs the function
 * once for each row. Broken JSON entries go through failureOf(), which turns the thrown error into
 * text that a row can compare.
 */
#include "core/services/payment/payment_method.h"
#include "core/services/payment/payment_terminal_provider.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include "test_main.h"

using namespace vpos;

namespace {

// "PaymentMethod.key" of the format error, or "" when the entry reads.
QString failureOf(const QByteArray& text)
{
    // Only json::FormatError becomes text. Another exception type leaves the function and fails
    // the test, so a row cannot pass through a different kind of failure.
    try {
        PaymentMethod::fromJson(json::parse(text));
    } catch (const json::FormatError& e) {
        // The dot is added even when the key is empty, which is why an error about the entry as a
        // whole reads "PaymentMethod.".
        return e.record() + QLatin1Char('.') + e.key();
    }
    return QString();
}

}  // namespace

class PaymentTypesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void methodReadsEveryField()
    {
        const PaymentMethod m = PaymentMethod::fromJson(json::parse(QByteArray(
            R"({"id":"/payment/karte","name":"Karte","isDefault":true,"isCash":false,"isCard":true,"isDisabled":true,
                "isSumUp":false,"terminalProvider":"zvt-hobex","icon":"credit_card","isTip":false,"isExpense":true,"extra":[1]})")));
        QCOMPARE(m.id, QStringLiteral("/payment/karte"));
        QCOMPARE(m.name, QStringLiteral("Karte"));
        // True and false flags are mixed, so reading a true one from the key of a false one would
        // show.
        QVERIFY(m.isDefault && m.isCard && m.isDisabled && !m.isCash && !m.isSumUp);
        QCOMPARE(m.terminalProvider, QStringLiteral("zvt-hobex"));
        QCOMPARE(m.icon, QStringLiteral("credit_card"));
    }

    void methodFlagsDefaultToFalse()
    {
        const PaymentMethod m = PaymentMethod::fromJson(json::parse(QByteArray(R"({"id":"bar","name":"Bar"})")));
        QVERIFY(!m.isDefault && !m.isCash && !m.isCard && !m.isDisabled && !m.isSumUp);
        QVERIFY(!m.terminalProvider && !m.icon);
    }

    void invalidMethods_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no id") << QByteArray(R"({"name":"Bar"})") << "PaymentMethod.id";
        QTest::newRow("id a number") << QByteArray(R"({"id":3,"name":"Bar"})") << "PaymentMethod.id";
        QTest::newRow("no name") << QByteArray(R"({"id":"bar"})") << "PaymentMethod.name";
        // Types are not coerced: the text "true" is no bool here, and below the number 0 does not
        // pass for false.
        QTest::newRow("flag a text") << QByteArray(R"({"id":"a","name":"b","isCash":"true"})") << "PaymentMethod.isCash";
        QTest::newRow("provider a number") << QByteArray(R"({"id":"a","name":"b","terminalProvider":1})") << "PaymentMethod.terminalProvider";
        QTest::newRow("icon an object") << QByteArray(R"({"id":"a","name":"b","icon":{}})") << "PaymentMethod.icon";
        QTest::newRow("isTip a text") << QByteArray(R"({"id":"a","name":"b","isTip":"ja"})") << "PaymentMethod.isTip";
        QTest::newRow("isExpense a number") << QByteArray(R"({"id":"a","name":"b","isExpense":0})") << "PaymentMethod.isExpense";
        QTest::newRow("not an object") << QByteArray(R"(["a"])") << "PaymentMethod.";
    }
    void invalidMethods()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf(text), failure);
    }

    void resolvedTerminalProvider_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("resolved");  // "-" for none
        // A non-empty terminalProvider comes first, then isSumUp gives "sumup", else there is
        // none. An empty provider text counts as absent.
        QTest::newRow("provider wins over SumUp") << QByteArray(R"("terminalProvider":"zvt","isSumUp":true)") << "zvt";
        QTest::newRow("empty provider, SumUp") << QByteArray(R"("terminalProvider":"","isSumUp":true)") << "sumup";
        QTest::newRow("empty provider only") << QByteArray(R"("terminalProvider":"","isSumUp":false)") << "-";
        QTest::newRow("null provider") << QByteArray(R"("terminalProvider":null)") << "-";
        QTest::newRow("nothing") << QByteArray(R"("isCash":true)") << "-";
    }
    void resolvedTerminalProvider()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, resolved);
        // The row's fields are spliced in after a comma, giving for example
        // {"id":"k","name":"K","isCash":true}, so a row needs at least one field to stay valid
        // JSON.
        const PaymentMethod m = PaymentMethod::fromJson(json::parse(R"({"id":"k","name":"K",)" + fields + "}"));
        QCOMPARE(m.resolvedTerminalProvider().value_or(QStringLiteral("-")), resolved);
    }

    void amountCents_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("12.5") << 12.5 << qint64(1250);
        // 0.125 is exact in binary and gives exactly 12.5 cents, so this row tests the rounding
        // rule itself and not a representation error.
        QTest::newRow("0.125 half up") << 0.125 << qint64(13);
        // As a double, 19.99 * 100 lies just below 1999, so cutting off the fraction would give
        // 1998.
        QTest::newRow("19.99") << 19.99 << qint64(1999);
        QTest::newRow("0.004") << 0.004 << qint64(0);
        QTest::newRow("negative half away from zero") << -0.125 << qint64(-13);
        QTest::newRow("not a number") << std::nan("") << qint64(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(0);
        // 1e300 is finite, so it is clamped to the largest qint64, while NaN and infinity above
        // give 0.
        QTest::newRow("huge saturates") << 1e300 << std::numeric_limits<qint64>::max();
    }
    void amountCents()
    {
        QFETCH(double, amount);
        QFETCH(qint64, cents);
        PaymentRequest request;
        request.amount = amount;
        QCOMPARE(request.amountCents(), cents);
    }

    void resultsAndStatusText()
    {
        const auto ok = PaymentTerminalResult::success(QStringLiteral("TX-1"), 2.5);
        QCOMPARE(ok.status(), PaymentTerminalStatus::success);
        QVERIFY(!ok.message());
        QCOMPARE(ok.transactionCode(), QStringLiteral("TX-1"));
        QCOMPARE(ok.tipAmount(), 2.5);
        const auto cancelled = PaymentTerminalResult::cancelled(std::nullopt);
        QVERIFY(!cancelled.message() && !cancelled.transactionCode());
        QCOMPARE(PaymentTerminalResult::unsupported(QStringLiteral("x")).message(), QStringLiteral("x"));
        QCOMPARE(toText(PaymentTerminalStatus::notConfigured), QStringLiteral("PaymentTerminalStatus.notConfigured"));
        QCOMPARE(toText(PaymentTerminalStatus::success), QStringLiteral("PaymentTerminalStatus.success"));
    }
};

// The Q_OBJECT class lives in a .cpp file, so the generated .moc has to be included after it.
VPOS_TEST_MAIN(PaymentTypesTest)
#include "test_payment_types.moc"
