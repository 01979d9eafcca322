// The demo back end's closings, driven through the till's own service: a
// paid table shows in the day's open figures, the closing takes it (and
// the day's expenses) and is then in the history; nothing is left to close
// after it. A shift closure takes the chosen member's invoices once.
#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/services/order_service.h"
#include "demo_backend.h"
#include "features/closing/models/closing_rules.h"
#include "features/closing/services/closing_service.h"

#include "await.h"
#include "fake_backend.h"
#include "test_main.h"
#include "test_platform.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {
// Drives the demo back end over its own address with the till's closing service, so each answer
// passes through the same request and reading code as in the till. Before each test init() starts
// a new back end with a fixed clock and one expense; a test then pays table 2, reads the open
// figures, creates a closing and reads it back. The order matters: the open figures have to be
// read between payment and closing, because the closing empties them. The fixed clock keeps kNow
// and kToday on the same day whenever the tests run.
const QDateTime kNow(QDate(2026, 3, 14), QTime(20, 15));
const QString kToday = QStringLiteral("2026-03-14");

// Gives a failed creation as the text the till would show, so the tests compare wording and not
// exception types.
QString failureText(const std::exception_ptr& error) { return closing::formatTurnoverCreateError(error); }

// Runs the task to its end and hands back whatever it threw, of any type; a task that succeeds
// gives a null pointer. The task is moved into await(), so the caller can't use it again.
template <class Task>
std::exception_ptr failureOf(Task task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
}  // namespace

class DemoClosingsTest : public QObject {
    Q_OBJECT

    ClosingService service() const { return ClosingService(std::make_shared<ApiClient>()); }
    // The creator, Eva Leitner, is the name the history later shows as the closing's staff member.
    json::Object turnoverBody(const QString& date) const
    {
        return closing::turnoverCreateBody(date, QStringLiteral("wien"),
                                           User{.id = "/user/demo", .email = "demo@x", .firstName = "Eva", .lastName = "Leitner"});
    }
    // Table 2: two Märzen at 4.90 and a Schweinsbraten at 16.50, paid in cash.
    QString payTable2() const
    {
        // 2 x 4.90 + 16.50 gives the 26.30 that both tests expect.
        return await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t2"}))["id"].toString();
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        demo::DemoOptions options;
        // The back end takes its day from here, so a checkout made by a test falls on kToday.
        options.now = [] { return kNow; };
        // An expense of the day, as the expense screen records it.
        options.extendSeed = [](demo::DemoData& d) {
            // Same branch and same day as the payment, so it belongs to the closing that
            // aPaidTableIsClosedOnce() makes.
            d.expenses.push_back(backend::Json{{"date", "2026-03-14T09:30:00.000"}, {"description", "Putzmittel"},
                                               {"category", "Reinigung"}, {"amount", 12.9}, {"branchId", "wien"},
                                               {"staffName", "Maria Gruber"}});
        };
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), options);
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(). The configured address is static and would
        // outlive the test, so it is cleared too.
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aPaidTableIsClosedOnce()
    {
        // The seeded history: yesterday's closing first, readable as the till reads it.
        const std::vector<TurnoverHistoryEntry> seeded = await(service().getTurnoverHistory(QStringLiteral("wien")));
        QCOMPARE(seeded.size(), size_t(2));
        QCOMPARE(seeded[0].date, QStringLiteral("2026-03-13"));
        QVERIFY(seeded[1].isAutomated);
        const ClosingData yesterday = await(service().getTurnover(seeded[0].id));
        // Compared in whole cents, 2418.40 as 241840, so the last bits of a double don't matter.
        QCOMPARE(closing::cents(yesterday.summary.totalRevenue), 241840);

        // The starting point: with nothing paid yet, the one order found further down can only be
        // table 2's.
        QCOMPARE(await(service().getClosingData(QStringLiteral("wien"), kToday)).summary.paidOrders, 0);
        payTable2();
        const ClosingData open = await(service().getClosingData(QStringLiteral("wien"), kToday));
        QCOMPARE(open.date, kToday);
        QCOMPARE(open.summary.paidOrders, 1);
        // QCOMPARE allows doubles a tiny relative difference, so a sum of prices may be compared
        // with 26.30 directly.
        QCOMPARE(open.summary.totalRevenue, 26.30);
        QCOMPARE(open.revenueByPayment.size(), size_t(1));
        // The checkout named the method by its id, "/payment/bar"; the figures carry its display
        // name.
        QCOMPARE(open.revenueByPayment[0].paymentMethod, QStringLiteral("Bar"));
        QVERIFY(open.revenueByPayment[0].isCash);
        QCOMPARE(open.paymentSummary[0].amount, 26.30);
        QCOMPARE(open.specialTransactions.size(), size_t(1));
        QCOMPARE(open.specialTransactions[0].category, QStringLiteral("Reinigung"));
        // The tax rows must add up to the total tax. The sum is built in doubles and both sides
        // are turned into cents before they are compared.
        double taxes = 0;
        for (const ClosingTaxSummary& t : open.taxSummary)
            taxes += t.amount;
        QCOMPARE(closing::cents(taxes), closing::cents(open.summary.totalTax));
        // An earlier day does not see today's invoice.
        QCOMPARE(await(service().getClosingData(QStringLiteral("wien"), QStringLiteral("2026-03-13"))).summary.paidOrders, 0);

        const TurnoverCreated created = await(service().createTurnover(turnoverBody(kToday)));   // 201
        QVERIFY(created.turnoverId);
        // One order went in, the same number the open figures showed just before.
        QCOMPARE(created.includedOrderCount, std::optional<std::int64_t>(1));
        // Read back by the new id: the stored closing keeps the revenue although the day's open
        // figures are empty from now on.
        const ClosingData stored = await(service().getTurnover(*created.turnoverId));
        QCOMPARE(stored.summary.totalRevenue, 26.30);
        QVERIFY(stored.fromDate && stored.toDate);
        const std::vector<TurnoverHistoryEntry> history = await(service().getTurnoverHistory(QStringLiteral("wien")));
        // The newest closing comes first, ahead of the two seeded ones.
        QCOMPARE(history.front().id, *created.turnoverId);
        QCOMPARE(history.front().staffName, QStringLiteral("Eva Leitner"));
        QVERIFY(history.front().isFinalized());

        const ClosingData after = await(service().getClosingData(QStringLiteral("wien"), kToday));
        QCOMPARE(after.summary.paidOrders, 0);
        // The expense went into the closing with the invoice, so it can't be counted a second
        // time.
        QVERIFY(after.specialTransactions.empty());
        // A second closing of the same day has nothing to take and is refused with its own
        // message.
        QCOMPARE(failureText(failureOf(service().createTurnover(turnoverBody(kToday)))),
                 QStringLiteral("Keine Bestellungen für den Abschluss vorhanden."));
    }

    void shiftClosureOfAMember()
    {
        payTable2();
        const std::vector<ShiftClosureHistoryEntry> seeded = await(service().getShiftClosureHistory(QStringLiteral("wien")));
        QCOMPARE(seeded.size(), size_t(1));
        const User creator{.id = "/user/demo", .email = "demo@x", .firstName = "Eva", .lastName = "Leitner"};
        // The ids are deliberately not in ascending order; the history check below expects the
        // names in the order the body gave them.
        const QStringList ids{QStringLiteral("/staff/1002"), QStringLiteral("/staff/1001")};
        const json::Object body = closing::shiftClosureCreateBody(kToday, QStringLiteral("wien"), ids,
                                                                  {QStringLiteral("Thomas Berger"), QStringLiteral("Maria Gruber")}, creator);
        const std::optional<QString> id = await(service().createShiftClosure(body));
        QVERIFY(id);
        const ShiftClosureData data = await(service().getShiftClosure(*id));
        QCOMPARE(data.summary.paidOrders, 1);
        QCOMPARE(data.summary.totalRevenue, 26.30);
        // Two members were chosen but only one row comes back: a member without invoices gets
        // none.
        QCOMPARE(data.staffSummary.size(), size_t(1));
        const std::vector<ShiftClosureHistoryEntry> history = await(service().getShiftClosureHistory(QStringLiteral("wien")));
        QCOMPARE(history.front().staffNames, (QStringList{"Thomas Berger", "Maria Gruber"}));
        // The same body again fails, since the first closure has taken the invoice. Only the start
        // of the message is checked; what follows it is left open.
        QVERIFY(failureText(failureOf(service().createShiftClosure(body))).startsWith(QStringLiteral("Fehler beim Erstellen: ")));
    }

private:
    // Declared before the back end, so that it is also destroyed after it.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

VPOS_TEST_MAIN(DemoClosingsTest)
#include "test_demo_closings.moc"
