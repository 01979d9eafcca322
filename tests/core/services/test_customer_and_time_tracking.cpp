/*
 * Checks the customer list and the clocking in and out of staff against a fake back end, once at
 * the level of the services and once through the notifiers that hold the state for the screens.
 * The customer service fetches, creates and filters, and its notifier keeps the full list, the
 * filtered list, a busy flag and an error text. The time tracking notifier keeps one open entry
 * per member, which clocking in creates and clocking out looks up. The two treat failures
 * differently: a failed customer load ends in the state, while a failed clock-in or clock-out is
 * also raised to the caller. Both start empty when the container changes to another server.
 */
#include "core/error/exceptions.h"
#include "core/providers/customer_provider.h"
#include "core/providers/time_tracking_provider.h"

#include "await.h"
#include "data_services_fixture.h"
#include "event_loop.h"
#include "task_probe.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// A private customer has no company, so the name shown is built from first and last name.
Json person(const std::string& id, const std::string& first, const std::string& last, const std::string& email)
{
    return Json{{"id", id}, {"type", "private"}, {"firstName", first}, {"lastName", last}, {"email", email}};
}

// Keeps the order of the list, so comparing the ids checks the order as well as the choice.
QStringList idsOf(const std::vector<Customer>& customers)
{
    QStringList ids;
    for (const Customer& c : customers)
        ids << c.id;
    return ids;
}

}  // namespace

class CustomerAndTimeTrackingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        f = std::make_unique<DataServicesFixture>();
        // Three customers of different shape, on which the counts and search results below depend.
        // The second is a business with a null e-mail; the third has a capital umlaut in the
        // e-mail that occurs nowhere in the name, so a match on it must come from that field.
        f->data.customers = Json::array(
            {person("/customer/1", "Jürgen", "Öller", "j.oeller@example.at"),
             Json{{"id", "/customer/2"}, {"type", "business"}, {"companyName", "Bäckerei Groß"}, {"email", nullptr},
                  {"street", "Hauptstraße"}, {"houseNumber", "1"}, {"phone", "+43 1"}},
             person("/customer/3", "Anna", "Berg", "ÄRGER@example.at")});
    }
    void cleanup() { f.reset(); }

    // --- customers -------------------------------------------------------------

    void fetchCustomers()
    {
        CustomerService service(f->backend.baseUrl());
        const auto customers = await(service.fetchCustomers());
        QCOMPARE(idsOf(customers), QStringList({"/customer/1", "/customer/2", "/customer/3"}));
        // A business shows its company name. Reaching this point also means that the null e-mail
        // did not stop the list from being read.
        QCOMPARE(customers[1].displayName(), QStringLiteral("Bäckerei Groß"));
        QVERIFY(f->backend.requests().back().authorized);
    }

    // `success` must be the boolean true, not a text, and `customers` must be present and not
    // null. The 500 carries an otherwise valid body, which shows that the status decides first.
    // One customer with a number as id makes the whole load fail instead of being skipped.
    void fetchCustomersFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("success false") << 200 << QByteArray(R"({"success": false, "customers": []})")
                                       << "Exception: Invalid response format";
        QTest::newRow("no customers") << 200 << QByteArray(R"({"success": true})") << "Exception: Invalid response format";
        QTest::newRow("customers null") << 200 << QByteArray(R"({"success": true, "customers": null})")
                                        << "Exception: Invalid response format";
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success": "true", "customers": []})")
                                         << "Exception: Invalid response format";
        QTest::newRow("status 500") << 500 << QByteArray(R"({"success": true, "customers": []})")
                                    << "Exception: Failed to load customers: 500";
        QTest::newRow("bad customer") << 200 << QByteArray(R"({"success": true, "customers": [{"id": 3}]})")
                                      << "FormatException";
        QTest::newRow("no json") << 200 << QByteArray("<html>") << "FormatException";
    }
    void fetchCustomersFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Takes the place of the regular answer built from the customers set in `init()`.
        f->backend.route("GET", "/api/pos/customers", Response::text(body, status, "application/json"));
        CustomerService service(f->backend.baseUrl());
        QVERIFY(errorText(failureOf(service.fetchCustomers())).startsWith(expected));
    }

    void createCustomerSendsOnlyGivenFieldsInOrder()
    {
        CustomerService service(f->backend.baseUrl());
        // The fields are filled in a different order from the one expected in the body, so the
        // order sent cannot come from the order of assignment.
        NewCustomer customer;
        customer.type = QStringLiteral("business");
        customer.phone = QStringLiteral("+43 660 1");
        customer.companyName = QStringLiteral("Seewirt & Co");
        customer.city = QStringLiteral("Gmunden");
        customer.zip = QStringLiteral("4810");
        const QString id = await(service.createCustomer(customer));
        // The fake back end numbers what it creates by itself, and this id is also carried by a
        // customer from `init()`. The checks below therefore take the last entry of the list and
        // do not search by id.
        QCOMPARE(id, QStringLiteral("/customer/1"));
        // Compared byte for byte: fields that were not given are left out rather than sent as null
        // or empty, and `isActive` is sent although the test never set it.
        QCOMPARE(f->backend.requests().back().body,
                 QByteArray(R"({"type":"business","companyName":"Seewirt & Co","zip":"4810","city":"Gmunden","phone":"+43 660 1","isActive":true})"));
        QCOMPARE(f->data.customers.size(), size_t(4));

        // The back end lists the new customer on the next load.
        const auto all = await(service.fetchCustomers());
        QCOMPARE(all.back().displayName(), QStringLiteral("Seewirt & Co"));
        // With no street or house number the address is just postcode and town, without stray
        // separators in front.
        QCOMPARE(all.back().fullAddress(), QStringLiteral("4810 Gmunden"));
    }

    void createCustomerFailures()
    {
        CustomerService service(f->backend.baseUrl());
        // The type is refused by the back end, not before sending, as the 400 in the text shows.
        NewCustomer invalid;
        invalid.type = QStringLiteral("alien");
        QCOMPARE(errorText(failureOf(service.createCustomer(invalid))), QStringLiteral("Exception: Failed to create customer: 400"));

        // The request succeeds, but the id is a number where a text is expected. It is reported as
        // a format error and not converted.
        f->backend.route("POST", "/api/pos/customers", Response::json(Json{{"customerId", 17}}));
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service.createCustomer(NewCustomer{})), format));

        // With nobody listening there is no status, so the socket error comes through with its own
        // type.
        CustomerService unreachable(closedPortAddress());
        std::optional<SocketException> socket;
        QVERIFY(as(failureOf(unreachable.createCustomer(NewCustomer{})), socket));
    }

    // The search looks for the text anywhere in a field and ignores case, umlauts included. "anna
    // b" lies in neither name alone but in the shown name "Anna Berg". " berg " finds nothing
    // because its blanks are searched for too. "example.at" passes over the second customer, whose
    // e-mail is null.
    void searchCustomers_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty gives all") << "" << QStringList({"/customer/1", "/customer/2", "/customer/3"});
        QTest::newRow("capitals find lower-case e-mail") << "J.OELLER" << QStringList({"/customer/1"});
        QTest::newRow("umlauts ignore case") << "ärger" << QStringList({"/customer/3"});
        QTest::newRow("umlaut in capitals") << "ÖLLER" << QStringList({"/customer/1"});
        QTest::newRow("company name") << "bäckerei" << QStringList({"/customer/2"});
        QTest::newRow("display name across parts") << "anna b" << QStringList({"/customer/3"});
        QTest::newRow("not trimmed") << " berg " << QStringList();
        QTest::newRow("domain matches two") << "example.at" << QStringList({"/customer/1", "/customer/3"});
    }
    void searchCustomers()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        CustomerService service(f->backend.baseUrl());
        // The list comes from the service, so the search runs on customers as they are really
        // read, with the null e-mail among them.
        const auto customers = await(service.fetchCustomers());
        QCOMPARE(idsOf(CustomerService::searchCustomers(customers, query)), expected);
    }

    void customerNotifierLoadsSearchesAndKeepsListsOnFailure()
    {
        auto container = f->makeContainer();
        QObject screen;
        std::vector<CustomerState> seen;
        container->watch(customerProvider, &screen, [&](const CustomerState& s) { seen.push_back(s); });
        // `watch()` reports the present state during the call, so there is an entry to look at
        // before anything was loaded.
        QVERIFY(seen.back().customers.empty() && !seen.back().isLoading);

        auto notifier = container->notifier(customerProvider);
        await(notifier->loadCustomers());
        // Exactly three states: the empty one from the start, one busy, one loaded. An extra
        // notification would make this fail.
        QCOMPARE(seen.size(), size_t(3));
        QVERIFY(seen[1].isLoading);
        QVERIFY(!seen[2].isLoading && !seen[2].error);
        QCOMPARE(seen[2].customers.size(), size_t(3));
        QCOMPARE(seen[2].filteredCustomers.size(), size_t(3));

        // Searching changes only the filtered list. The full list stays, so a later search starts
        // again from all customers and needs no request.
        notifier->searchCustomers(QStringLiteral("berg"));
        QCOMPARE(idsOf(seen.back().filteredCustomers), QStringList({"/customer/3"}));
        QCOMPARE(seen.back().customers.size(), size_t(3));
        QCOMPARE(notifier->getCustomerById("/customer/2")->companyName, QStringLiteral("Bäckerei Groß"));
        QVERIFY(!notifier->getCustomerById("/customer/9"));

        f->backend.route("GET", "/api/pos/customers", Response::error(503, "Wartung"));
        // Returns normally in spite of the 503: the failure is kept as text in the state, and a
        // caller has to look there.
        await(notifier->loadCustomers());
        QCOMPARE(seen.back().error, QStringLiteral("Exception: Failed to load customers: 503"));
        QVERIFY(!seen.back().isLoading);
        QCOMPARE(seen.back().customers.size(), size_t(3));
        // Not only the list but also the result of the search survives the failed load.
        QCOMPARE(idsOf(seen.back().filteredCustomers), QStringList({"/customer/3"}));

        // The next load clears the error at once.
        f->backend.removeRoutes();
        f->data.install(f->backend);
        // Started but not awaited, so the state can be seen before the answer arrives. The old
        // error has to be gone by the time the call returns, without waiting for the result.
        auto probe = startTask(notifier->loadCustomers());
        QVERIFY(!seen.back().error && seen.back().isLoading);
        QTRY_VERIFY(probe->done);
        // An empty text lifts the filter and shows all customers again.
        notifier->searchCustomers(QString());
        QCOMPARE(seen.back().filteredCustomers.size(), size_t(3));
    }

    void customersStartEmptyOnANewServer()
    {
        auto container = f->makeContainer();
        await(container->notifier(customerProvider)->loadCustomers());
        QCOMPARE(container->read(customerProvider).customers.size(), size_t(3));

        FakeBackend second;
        // No customers are given to the second back end, so a list that is still filled could only
        // be left over from the first.
        backend::MasterDataRoutes secondData;
        secondData.install(second);
        DataServicesFixture::changeServer(*container, second.baseUrl());
        QVERIFY(container->read(customerProvider).customers.empty());
        QCOMPARE(container->read(customerServiceProvider)->baseUrl(), second.baseUrl());
        // The notifier is asked for again after the change, and its load has to reach the second
        // server.
        await(container->notifier(customerProvider)->loadCustomers());
        QCOMPARE(second.requestsTo("/api/pos/customers").size(), size_t(1));
    }

    // --- time tracking ---------------------------------------------------------

    void clockInAndOutOfOneMember()
    {
        auto container = f->makeContainer();
        auto notifier = container->notifier(timeTrackingProvider);
        // Taken from the fixture's clock, which the test moves by hand. That is why the clock-in
        // time can be compared for equality.
        const QDateTime start = f->platform.clock().now();
        await(notifier->clockIn("/branch/b1", "/staff/1"));
        // The call names the branch first and the member second, while the body has them the other
        // way round. Both are texts, so the compiler would not notice a swap; this check does.
        QCOMPARE(f->backend.requests().back().body, QByteArray(R"({"staffId":"/staff/1","branchId":"/branch/b1"})"));
        const TimeEntry* entry = notifier->state().entryFor("/staff/1");
        QVERIFY(entry);
        QCOMPARE(entry->timeEntryId, QStringLiteral("/time-entry/1"));
        QCOMPARE(entry->clockInTime, start);
        QVERIFY(!notifier->state().isLoading);
        QVERIFY(f->data.openEntryOf("/staff/1"));
        QVERIFY(f->logged("[TimeTrackingService] 🕐 Clocking in: staffId=/staff/1, branchId=/branch/b1"));
        QVERIFY(f->logged("[TimeTrackingService] Response status: 200"));
        QVERIFY(f->logged("[TimeTrackingService] ✅ Clocked in successfully: /time-entry/1"));
        QVERIFY(f->loggedStartingWith("[TimeTrackingNotifier] ✅ Clocked in at "));

        f->platform.clock().advance(2h + 5min);
        QCOMPARE(notifier->formattedDuration("/staff/1"), QStringLiteral("02:05"));
        // The break comes first, then the member. The caller never handles the entry id: the
        // notifier finds it through the open entry of that member.
        await(notifier->clockOut(30, "/staff/1"));
        QCOMPARE(f->backend.requests().back().body, QByteArray(R"({"timeEntryId":"/time-entry/1","breakMinutes":30})"));
        QVERIFY(!notifier->state().isClockedIn("/staff/1"));
        QVERIFY(!f->data.openEntryOf("/staff/1"));
        QCOMPARE(f->data.timeEntries[0].breakMinutes, 30);
        // The duration is the full time from clock-in to clock-out, 2 h 5 min. The break of 30
        // minutes is sent to the back end but not taken off here.
        QVERIFY(f->logged("[TimeTrackingNotifier] ✅ Clocked out. Duration: 02:05"));
        QVERIFY(f->logged("[TimeTrackingService] ✅ Clocked out successfully"));
    }

    void eachMemberHasTheirOwnEntry()
    {
        auto container = f->makeContainer();
        auto notifier = container->notifier(timeTrackingProvider);
        await(notifier->clockIn("/branch/b1", "/staff/1"));
        f->platform.clock().advance(1h);
        // Another member serves now: not clocked in, whatever the first did.
        QVERIFY(!notifier->state().isClockedIn("/staff/2"));
        QCOMPARE(notifier->formattedDuration("/staff/2"), QStringLiteral("00:00"));

        // Clocking out the second member sends nothing and ends nobody's entry.
        QObject drawer;
        int notifications = 0;
        // The last argument suppresses the call with the present state, so the counter starts at
        // zero and counts only what happens afterwards.
        container->watch(timeTrackingProvider, &drawer, [&](const TimeTrackingState&) { ++notifications; }, false);
        const size_t before = f->backend.requests().size();
        await(notifier->clockOut(0, "/staff/2"));
        QCOMPARE(f->backend.requests().size(), before);
        // Nothing was sent, yet the watchers are told once.
        QCOMPARE(notifications, 1);
        QVERIFY(notifier->state().isClockedIn("/staff/1"));

        await(notifier->clockIn("/branch/b1", "/staff/2"));
        QVERIFY(notifier->state().isClockedIn("/staff/2"));
        // Still one hour, as the clock has not moved since. The second member's clock-in did not
        // restart the first one's time.
        QCOMPARE(notifier->formattedDuration("/staff/1"), QStringLiteral("01:00"));
        await(notifier->clockOut(0, "/staff/2"));
        // The id is that of the second entry. Sending the first one would end the wrong member's
        // time.
        QCOMPARE(f->backend.requests().back().body, QByteArray(R"({"timeEntryId":"/time-entry/2","breakMinutes":0})"));
        QVERIFY(notifier->state().isClockedIn("/staff/1"));
        QVERIFY(f->data.openEntryOf("/staff/1"));
        QVERIFY(!f->data.openEntryOf("/staff/2"));
    }

    // A refusal shows the back end's text from `error` if there is one; a body with another key or
    // no JSON at all falls back to the general text. So an HTML page with status 502 is no format
    // error. With status 200 the body has to hold an entry id as text, and then a format error is
    // raised.
    void failedClockInReachesTheCaller_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused with reason") << 409 << QByteArray(R"({"error": "Mitarbeiter ist bereits eingestempelt"})")
                                             << "Exception: Mitarbeiter ist bereits eingestempelt";
        QTest::newRow("refused without reason") << 500 << QByteArray(R"({"message": "x"})") << "Exception: Failed to clock in";
        QTest::newRow("proxy page") << 502 << QByteArray("<html>Bad Gateway</html>") << "Exception: Failed to clock in";
        QTest::newRow("no entry id") << 200 << QByteArray(R"({"success": true})") << "FormatException";
        QTest::newRow("entry id not a text") << 200 << QByteArray(R"({"timeEntryId": 5})") << "FormatException";
    }
    void failedClockInReachesTheCaller()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        f->backend.route("POST", "/api/pos/time-tracking/clock-in", Response::text(body, status, "application/json"));
        auto container = f->makeContainer();
        auto notifier = container->notifier(timeTrackingProvider);
        const std::exception_ptr failure = failureOf(notifier->clockIn("/branch/b1", "/staff/1"));
        // Prints the text actually received when a row fails, which a plain QVERIFY would not
        // show.
        QVERIFY2(errorText(failure).startsWith(expected), qPrintable(errorText(failure)));
        // A failed clock-in leaves nothing behind: no half-made entry that would show the member
        // as clocked in, and no busy flag that would stay on.
        QVERIFY(notifier->state().openEntries.empty());
        QVERIFY(!notifier->state().isLoading);
        QVERIFY(f->loggedStartingWith("[TimeTrackingNotifier] ❌ Clock in error: " + expected));
    }

    void failedClockOutKeepsTheEntryOpen()
    {
        auto container = f->makeContainer();
        auto notifier = container->notifier(timeTrackingProvider);
        await(notifier->clockIn("/branch/b1", "/staff/1"));
        f->data.timeEntries.clear();  // the back end lost the entry
        QCOMPARE(errorText(failureOf(notifier->clockOut(10, "/staff/1"))), QStringLiteral("Exception: Kein offener Zeiteintrag"));
        // The entry is removed only after the back end has agreed, so the member still counts as
        // clocked in and clocking out can be tried again.
        QVERIFY(notifier->state().isClockedIn("/staff/1"));
        QVERIFY(!notifier->state().isLoading);
        QVERIFY(f->loggedStartingWith("[TimeTrackingNotifier] ❌ Clock out error: "));

        ApiConfig::setConfiguredAddress(closedPortAddress());
        DataServicesFixture::changeServer(*container, closedPortAddress());
        // Asked for again because time tracking starts anew with each server.
        auto offline = container->notifier(timeTrackingProvider);
        std::optional<SocketException> socket;
        QVERIFY(as(failureOf(offline->clockIn("/branch/b1", "/staff/1")), socket));
    }

    void busyWhileARequestRuns()
    {
        Response slow = Response::json(Json{{"timeEntryId", "/time-entry/9"}});
        // Keeps the request open long enough for the state in between to be checked.
        slow.delayMs = 150;
        f->backend.route("POST", "/api/pos/time-tracking/clock-in", slow);
        auto container = f->makeContainer();
        auto notifier = container->notifier(timeTrackingProvider);
        auto probe = startTask(notifier->clockIn("/branch/b1", "/staff/1"));
        QVERIFY(notifier->state().isLoading);
        // The member does not count as clocked in while the answer is pending; the entry needs the
        // id that only the answer brings.
        QVERIFY(!notifier->state().isClockedIn("/staff/1"));
        QTRY_VERIFY(probe->done);
        QVERIFY(!probe->error);
        QVERIFY(!notifier->state().isLoading);
        QVERIFY(notifier->state().isClockedIn("/staff/1"));
    }

    // The hours are not wrapped into days and may grow beyond two digits: 125 * 60 minutes give
    // "125:00". 125 minutes are 2 * 60 + 5, hence "02:05".
    void formattedDuration_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("2 h 5 min") << qint64(125) << "02:05";
        QTest::newRow("125 h") << qint64(125 * 60) << "125:00";
        QTest::newRow("59 min 59 s") << qint64(59) << "00:59";
    }
    void formattedDuration()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, expected);
        // The added 59 seconds check that seconds are cut off and not rounded: 0 min 59 s stays
        // "00:00", and 59 min 59 s stays "00:59" instead of becoming "01:00".
        QCOMPARE(TimeTrackingNotifier::formatDuration(std::chrono::minutes(minutes) + 59s), expected);
        // No duration at all, as for a member who is not clocked in, is shown as zero.
        QCOMPARE(TimeTrackingNotifier::formatDuration(std::nullopt), QStringLiteral("00:00"));
    }

    void aNewServerStartsWithNobodyClockedIn()
    {
        auto container = f->makeContainer();
        await(container->notifier(timeTrackingProvider)->clockIn("/branch/b1", "/staff/1"));
        FakeBackend second;
        backend::MasterDataRoutes secondData;
        secondData.install(second);
        DataServicesFixture::changeServer(*container, second.baseUrl());
        // Fetched after the change, so it is the notifier that belongs to the second server.
        auto notifier = container->notifier(timeTrackingProvider);
        QVERIFY(notifier->state().openEntries.empty());
        // The same member can clock in here although the entry on the first server was never
        // closed; the open entries of one server do not count on another.
        await(notifier->clockIn("/branch/b1", "/staff/1"));
        QCOMPARE(second.requestsTo("/api/pos/time-tracking/clock-in").size(), size_t(1));
    }

private:
    // Made anew by `init()` for each test and data row, and released by `cleanup()`.
    std::unique_ptr<DataServicesFixture> f;
};

VPOS_TEST_MAIN(CustomerAndTimeTrackingTest)
#include "test_customer_and_time_tracking.moc"
