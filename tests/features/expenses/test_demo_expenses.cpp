// The demo back end's expenses, driven through the till's own request: a
// booked expense is kept and shows among the special bookings of the day's
// closing; a body that lacks a key or carries a wrong one is refused.
#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "demo_backend.h"
#include "features/closing/services/closing_service.h"
#include "features/expenses/data/expense_providers.h"
#include "features/expenses/models/expense_records.h"

#include "await.h"
#include "fake_backend.h"
#include "test_main.h"
#include "test_platform.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {
// Books expenses through the till's own request function and checks both sides of the demo back
// end: what it keeps and what it refuses. cleaning() gives a valid entry, expenseBody() turns it
// into the request, and the tests send it unchanged, filled up or with one key altered. Kept
// expenses are looked up through the closing service, because that is where they must appear. Each
// test and each data row gets a new back end, so no booking carries over to the next.
const QDateTime kNow(QDate(2026, 3, 14), QTime(20, 15));

// Sets only the fields an expense needs; supplier, invoice number, notes and receipt stay unset.
// The amount is in cents here and in euros in the request: 2490 becomes 24.9.
expenses::ExpenseEntry cleaning()
{
    return {.description = QStringLiteral("Putzmittel"),
            .category = QStringLiteral("Reinigung"),
            .amountCents = 2490,
            .taxRate = 0.2,
            .paymentMethod = QStringLiteral("/payment/bar"),
            .branchId = QStringLiteral("wien"),
            .staffName = QStringLiteral("Maria Gruber")};
}
}  // namespace

class DemoExpensesTest : public QObject {
    Q_OBJECT

    std::shared_ptr<ApiClient> api() const { return std::make_shared<ApiClient>(); }
    // Turns the outcome into a number for the table. 200 stands for "nothing was thrown" and is
    // not read from the answer; an exception other than ApiError passes through and fails the
    // test.
    int statusOf(json::Object body) const
    {
        try {
            await(expenses::addExpense(api(), std::move(body)));
        } catch (const ApiError& error) {
            return error.statusCode();
        }
        return 200;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        demo::DemoOptions options;
        // Puts the back end on the same day that the bodies are dated with.
        options.now = [] { return kNow; };
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), options);
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aBookedExpenseIsInTheDaysClosing()
    {
        ClosingService closings(api());
        const QString today = QStringLiteral("2026-03-14");
        // No expense is seeded here, so the two found later are the two booked below.
        QVERIFY(await(closings.getClosingData(QStringLiteral("wien"), today)).specialTransactions.empty());

        expenses::ExpenseEntry withEverything = cleaning();
        withEverything.supplier = QStringLiteral("METRO");
        withEverything.invoiceNumber = QStringLiteral("RE-1");
        withEverything.notes = QStringLiteral("Großpackung");
        withEverything.receiptImageUrl = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        // One entry with every optional field filled, then one with none: both forms must be
        // accepted.
        await(expenses::addExpense(api(), expenses::expenseBody(withEverything, kNow)));
        await(expenses::addExpense(api(), expenses::expenseBody(cleaning(), kNow)));   // the nulls

        const ClosingData open = await(closings.getClosingData(QStringLiteral("wien"), today));
        QCOMPARE(open.specialTransactions.size(), size_t(2));
        QCOMPARE(open.specialTransactions[0].category, QStringLiteral("Reinigung"));
        // Both bookings share category and amount, so the check holds whichever comes first.
        QCOMPARE(open.specialTransactions[0].amount, 24.9);
        // Another branch's day stays as it was.
        QVERIFY(await(closings.getClosingData(QStringLiteral("graz"), today)).specialTransactions.empty());
    }

    // Each row changes a single key of an otherwise valid body, so the status can be put down to
    // that key.
    void refusedBodies_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");   // JSON text; "-" removes the key
        QTest::addColumn<int>("status");
        QTest::newRow("supplier missing") << "supplier" << "-" << 400;
        // A key that is left out is refused, while the same key with null is accepted, as the
        // second booking above shows.
        QTest::newRow("receipt missing") << "receiptImageUrl" << "-" << 400;
        QTest::newRow("unknown key") << "amountCents" << "2490" << 400;
        QTest::newRow("amount as text") << "amount" << "\"24,90\"" << 400;
        QTest::newRow("amount zero") << "amount" << "0" << 400;
        // The rate is a fraction: 0.2 means 20 percent.
        QTest::newRow("rate in percent") << "taxRate" << "20" << 400;
        QTest::newRow("method by name") << "paymentMethod" << "\"Bar\"" << 400;
        QTest::newRow("date not a date") << "date" << "\"heute\"" << 400;
        // The value has the right form but names no branch, hence 404 and not 400.
        QTest::newRow("unknown branch") << "branchId" << "\"mars\"" << 404;
        QTest::newRow("receipt not an image") << "receiptImageUrl" << "\"http://x/y.png\"" << 400;
        // The counter-check: a changed body can still pass, so the refusals don't come from the
        // changing itself.
        QTest::newRow("all right") << "notes" << "\"ok\"" << 200;
    }
    void refusedBodies()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, status);
        json::Object body = expenses::expenseBody(cleaning(), kNow);
        // "-" alone is not valid JSON, so it can't be mistaken for a value.
        if (value == QLatin1String("-"))
            body.erase(key.toStdString());
        else
            body[key.toStdString()] = json::Object::parse(value.toStdString());
        QCOMPARE(statusOf(std::move(body)), status);
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

VPOS_TEST_MAIN(DemoExpensesTest)
#include "test_demo_expenses.moc"
