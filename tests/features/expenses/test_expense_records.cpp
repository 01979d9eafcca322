// What the expense screen reads and checks: the amount as typed in German
// form (in whole cents), and the payment methods in either answer form.
#include "core/json/json.h"
#include "features/expenses/models/expense_records.h"

#include <QtTest>
#include "test_main.h"

#include <optional>

using namespace vpos;

// Checks two readers with tables and without a back end: typed euro text into cents, and payment
// method answers into records. Each _data slot fills the rows and Qt runs the slot of the same
// name once per row, fetching the values by column name. The declaration here lets a test column
// hold an optional amount, which Qt's meta-type system doesn't know by itself.
Q_DECLARE_METATYPE(std::optional<qint64>)

class ExpenseRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void amounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::addColumn<QString>("error");
        // A row value must have exactly its column's type, so the plain number is wrapped first.
        const auto ok = [](qint64 c) { return std::optional<qint64>(c); };
        const std::optional<qint64> refused;
        const QString invalid = QStringLiteral("Ungültiger Betrag");
        QTest::newRow("decimal comma") << "12,50" << ok(1250) << "";
        // A single decimal counts as tenths: "12,5" is 12.50, not 12.05.
        QTest::newRow("one decimal") << "12,5" << ok(1250) << "";
        QTest::newRow("decimal point") << "12.50" << ok(1250) << "";
        QTest::newRow("whole euros") << "12" << ok(1200) << "";
        QTest::newRow("a cent") << "0,01" << ok(1) << "";
        // A missing side of the separator counts as zero, but one side must have a digit; the
        // comma alone is refused below.
        QTest::newRow("comma first") << ",5" << ok(50) << "";
        QTest::newRow("comma last") << "7," << ok(700) << "";
        QTest::newRow("blanks around") << " 7,90 " << ok(790) << "";
        // The longest amount allowed. 99999999999 cents don't fit into 32 bits, hence qint64.
        QTest::newRow("nine digits") << "999999999,99" << ok(99999999999) << "";
        // In doubles 0.29 * 100 is slightly below 29 and would be cut to 28.
        QTest::newRow("float trap 0,29") << "0,29" << ok(29) << "";
        // Only a field without any characters gets the request to enter something; blanks alone
        // count as an invalid amount.
        QTest::newRow("empty") << "" << refused << "Bitte Betrag eingeben";
        QTest::newRow("blanks only") << "   " << refused << invalid;
        QTest::newRow("zero") << "0" << refused << invalid;
        QTest::newRow("zero with decimals") << "0,00" << refused << invalid;
        QTest::newRow("negative") << "-3" << refused << invalid;
        QTest::newRow("letters") << "abc" << refused << invalid;
        // A point is read as a decimal separator, never as a thousands mark, so this has two
        // separators and is refused.
        QTest::newRow("thousands and decimals") << "1.234,56" << refused << invalid;
        // Neither rounded to 1.23 nor taken for 1234: an unclear amount must not be booked.
        QTest::newRow("three decimals") << "1,234" << refused << invalid;
        QTest::newRow("two separators") << "1,2,3" << refused << invalid;
        QTest::newRow("euro sign") << "€12" << refused << invalid;
        QTest::newRow("exponent") << "1e3" << refused << invalid;
        // One digit more than the longest accepted amount.
        QTest::newRow("ten digits") << "1234567890" << refused << invalid;
        QTest::newRow("comma alone") << "," << refused << invalid;
    }
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, cents);
        QFETCH(QString, error);
        QCOMPARE(expenses::parseAmountCents(typed), cents);
        // No error is compared as an empty text. Both functions get the same input, so the message
        // and the parsed value can't drift apart unnoticed.
        QCOMPARE(expenses::amountError(typed).value_or(QString()), error);
    }

    void paymentMethodAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("read");   // id:name:flags (d, c, k)
        const QByteArray bar = R"({"id":"/payment/bar","name":"Bar","isCash":true,"isDefault":true})";
        // A null flag reads as false and the unknown "icon" key is ignored, so only "k" is left
        // for this method.
        const QByteArray card = R"({"id":"/payment/card","name":"Karte","isCard":true,"isDefault":null,"icon":"card"})";
        // Card stands first although cash is the default: the reader keeps the answer's order and
        // doesn't sort.
        QTest::newRow("a list, in its order") << "[" + card + "," + bar + "]" << QStringList{"/payment/card:Karte:k", "/payment/bar:Bar:dc"};
        QTest::newRow("under payments") << R"({"payments":[)" + bar + "]}" << QStringList{"/payment/bar:Bar:dc"};
        // Null and a missing key both mean "no methods" and give an empty list, not an error.
        QTest::newRow("payments null") << QByteArray(R"({"payments":null})") << QStringList{};
        QTest::newRow("payments absent") << QByteArray("{}") << QStringList{};
        QTest::newRow("flags absent")
            << QByteArray(R"([{"id":"/payment/x","name":"X"}])") << QStringList{"/payment/x:X:"};
    }
    void paymentMethodAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, read);
        QStringList got;
        // Flattens each record into one text, flags in the fixed order d, c, k, so that a single
        // comparison covers fields, count and order.
        for (const ExpensePaymentMethod& m : readExpensePaymentMethods(json::parse(answer)))
            got << m.id + QLatin1Char(':') + m.name + QLatin1Char(':') + QString::fromLatin1(m.isDefault ? "d" : "") +
                       QString::fromLatin1(m.isCash ? "c" : "") + QString::fromLatin1(m.isCard ? "k" : "");
        QCOMPARE(got, read);
    }

    // A missing or null flag is tolerated, but a missing id or a value of the wrong type is not.
    void brokenPaymentMethodAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no id") << QByteArray(R"([{"name":"Bar"}])");
        QTest::newRow("id a number") << QByteArray(R"([{"id":7,"name":"Bar"}])");
        QTest::newRow("flag a text") << QByteArray(R"([{"id":"a","name":"Bar","isCash":"ja"}])");
        QTest::newRow("payments a text") << QByteArray(R"({"payments":"Bar"})");
        QTest::newRow("an element not an object") << QByteArray(R"(["Bar"])");
        QTest::newRow("a number") << QByteArray("3");
    }
    void brokenPaymentMethodAnswers()
    {
        QFETCH(QByteArray, answer);
        // The answers are all well-formed JSON, so what is refused is their shape. The check also
        // fails if another exception type is thrown.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, readExpensePaymentMethods(json::parse(answer)));
    }
};

VPOS_TEST_MAIN(ExpenseRecordsTest)
#include "test_expense_records.moc"
