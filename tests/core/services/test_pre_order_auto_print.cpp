// The pre-order printer of a branch against the fake back end (due list,
// till settings, mark-printed) and fake receipt printers whose jobs are read
// back with the decoder, on the fake clock: when it polls, what it prints
// where, what it reports, and what it never prints twice.
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/pre_order_provider.h"
#include "core/providers/printer_provider.h"
#include "core/services/pre_order_auto_print_controller.h"
#include "core/services/pre_order_auto_print_service.h"
#include "core/services/pre_order_prints.h"
#include "core/services/printing/printer_transport.h"
#include "core/services/usb_printer_service.h"
#include "core/utils/async.h"

#include "await.h"
#include "backend_fixture.h"
#include "escpos_decoder.h"
#include "fake_printer.h"

#include <QtTest>
#include "test_main.h"

#include <cstdlib>
#include <ctime>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// These ids go into the branch settings and come back as printerId in the reports, which is how
// the tests see which printer a slot was reported for.
const QString kKitchen = QStringLiteral("/printer/wien-kueche");
const QString kBar = QStringLiteral("/printer/wien-schank");

// One item as the due list gives it: the price is gross and for one unit, the tax is a rate in
// percent. The sides are an array even when there are none, while the notes key is missing unless
// notes are given.
Json item(const char* key, const char* name, int quantity, double price, double tax = 10, Json sides = Json::array(),
          std::optional<const char*> notes = std::nullopt)
{
    Json i{{"productId", std::string("/product/") + key}, {"productName", name}, {"quantity", quantity},
           {"price", price}, {"tax", tax}, {"sides", std::move(sides)}};
    if (notes)
        i["notes"] = *notes;
    return i;
}

// The Leitner table's pre-order: two dishes for the kitchen, a drink for the bar.
Json leitner()
{
    // The kitchen slot names a printer and the bar slot does not, so the bar's printer has to come
    // from the settings. The scheduled 18:30 UTC prints as 19:30 in the zone set by initTestCase.
    // The total is 2 × 23.40 + 6.50 + 2 × 3.50 = 60.30.
    return Json{{"preOrder", {{"id", "/pre-order/5001"}, {"scheduledFor", "2026-03-14T18:30:00.000Z"},
                              {"seatId", "/seat/wien-t4"}, {"notes", "Geburtstag"}}},
                {"slots", Json::array({Json{{"slot", "kitchen"}, {"printerId", "/printer/wien-kueche"},
                                            {"items", Json::array({item("schnitzel", "Wiener Schnitzel", 2, 22.90, 10,
                                                                        Json::array({Json{{"id", "/side/erdaepfel"},
                                                                                          {"name", "Petersilerdäpfel"},
                                                                                          {"price", 0.5}}}),
                                                                        "ohne Zitrone"),
                                                                   item("strudel", "Apfelstrudel", 1, 6.50)})}},
                                       Json{{"slot", "bar"}, {"items", Json::array({item("mineral", "Mineral", 2, 3.50, 20)})}}})}};
}

// A pre-order with one kitchen slot of one dish.
Json single(const std::string& id, const char* dish = "Rindsgulasch")
{
    // There is no seat, customer, time or note, so the printed lines fall back to their fixed
    // words. A different dish name tells the tickets apart where several pre-orders are due.
    return Json{{"preOrder", {{"id", id}}},
                {"slots", Json::array({Json{{"slot", "kitchen"}, {"items", Json::array({item("gulasch", dish, 1, 14.90)})}}})}};
}

// The head of the order receipt. Many tests erase it from the answer, because without it no
// receipt prints and each job on the kitchen printer is then a ticket.
Json branchHead()
{
    return Json{{"id", "/branch/wien"}, {"name", "Goldener Hirsch"}, {"address", "Neubaugasse 12"}, {"zip", "1070"},
                {"city", "Wien"}, {"phone", "+43 1 523 45 67"}, {"vatNo", "ATU12345678"}, {"country", "AT"}};
}

Json printerJson(const QString& id, const QString& host, quint16 port)
{
    return Json{{"id", id.toStdString()}, {"name", "Drucker"}, {"ipAddress", host.toStdString()}, {"port", port},
                {"model", "tm-m30"}};
}

// A fake Windows queue that is connected and keeps what it is sent.
class RecordingQueue final : public UsbPrinterService {
public:
    // Connected from the start, so a job can go straight to printData without a scan.
    RecordingQueue() { setConnectedDevice(UsbPrinterDevice{.name = QStringLiteral("Bon"), .portName = QStringLiteral("USB001")}); }
    QCoro::Task<bool> printData(QByteArray bytes) override
    {
        jobs.push_back(bytes);
        co_return true;
    }
    std::vector<QByteArray> jobs;
};

// A Windows queue that is not connected yet: its scan waits until the test
// opens the gate; then it connects and keeps what it is sent.
class GatedQueue final : public UsbPrinterService {
public:
    // The counter goes up before the wait, so the test can tell that a job has reached the scan
    // and is held there.
    QCoro::Task<std::vector<UsbPrinterDevice>> scanForPrinters() override
    {
        ++scans;
        // A signal is not kept for later listeners. A scan that begins after open() must skip the
        // wait, or it would hang for good.
        if (!m_open)
            co_await qCoro(&m_gate, &vpos::detail::RaceSignal::settled);
        co_return std::vector<UsbPrinterDevice>{UsbPrinterDevice{.name = QStringLiteral("Bon"), .portName = QStringLiteral("USB001")}};
    }
    // Takes the device as connected without a further wait, so the gate in the scan is the one
    // place where a job is held up.
    QCoro::Task<bool> connectToPrinter(UsbPrinterDevice device) override
    {
        setConnectedDevice(device);
        co_return true;
    }
    QCoro::Task<bool> printData(QByteArray bytes) override
    {
        jobs.push_back(bytes);
        co_return true;
    }
    void open()
    {
        // Set before the signal goes out: the waiting scan may run on inside the emit, and a scan
        // started from there must already find the gate open.
        m_open = true;
        Q_EMIT m_gate.settled();
    }
    int scans = 0;
    std::vector<QByteArray> jobs;

private:
    vpos::detail::RaceSignal m_gate;
    bool m_open = false;
};

// The tests use this where a ticket and a receipt go to the same printer, since they may arrive in
// either order. The receipt is known by its number line.
bool isReceipt(const QByteArray& job)
{
    return decodeEscPos(job).lineStartingWith(QStringLiteral("Beleg Nr.: ")).has_value();
}

QStringList texts(const QByteArray& job)
{
    return decodeEscPos(job).texts();
}

}  // namespace

// The tests steer a poll through the members below: the routes registered in init read them when a
// request arrives, so a change made between two polls shows in the next answer. Timers run on the
// fake clock and fire only when a test moves it, while requests and print jobs travel through the
// event loop and have to be waited for. A test therefore sets the state, makes and starts a
// controller, moves the clock, waits, and then looks at jobs, reports and log lines.
class PreOrderAutoPrintTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> f;
    std::unique_ptr<FakeNetworkPrinter> m_kitchen;
    std::unique_ptr<FakeNetworkPrinter> m_bar;
    std::unique_ptr<state::ProviderContainer> m_container;
    // Shared with the container, which hands it out in place of the till's own USB service, so the
    // test can read the jobs afterwards.
    std::shared_ptr<RecordingQueue> m_queue;
    std::shared_ptr<PreOrderAutoPrintController> m_controller;

    // The back end's state.
    Json m_due;                   // the answer, without "items"
    // With m_forgetReports on, the report handler takes slots out of this list, so it may be
    // shorter after a poll than the test made it.
    Json m_items;                 // the due pre-orders; a reported slot leaves its pre-order
    std::map<std::string, Json> m_settings;   // branch id -> till settings
    // When false, a reported slot stays on the list, as if the back end had not taken note of the
    // report.
    bool m_forgetReports = true;  // a reported slot is no longer listed
    // With a status other than 200 the report is refused and the list stays as it is.
    int m_markStatus = 200;
    // Holds back the finished answer. Its content is fixed when the request arrives, so a delayed
    // answer can be out of date on arrival.
    int m_dueDelayMs = 0;

    platform::FakeClock& clock() { return f->platform.clock(); }
    std::vector<Request> dueRequests() const { return f->backend.requestsTo(QStringLiteral("/api/pos/pre-orders/due")); }
    // The path contains the id of the pre-order, so the reports are picked by their ending.
    std::vector<Request> marks() const
    {
        std::vector<Request> out;
        for (const Request& r : f->backend.requests())
            if (r.path.endsWith(QLatin1String("/mark-printed")))
                out.push_back(r);
        return out;
    }
    QStringList markBodies() const
    {
        QStringList bodies;
        for (const Request& r : marks())
            bodies << r.path + QLatin1Char(' ') + QString::fromUtf8(r.body);
        // The slots of a pre-order may be reported in either order. Sorted, the bar comes before
        // the kitchen for the same pre-order, and the tests can compare fixed lists.
        bodies.sort();
        return bodies;
    }
    int logCount(const QString& line) const { return int(f->logLines.count(line)); }

    // A printer that is not given is sent as an explicit null, not as a missing key. The branch
    // argument only fills the answer; which branch gets these settings is decided by the key in
    // m_settings.
    Json settings(std::optional<Json> kitchen, std::optional<Json> bar, const char* branch = "/branch/wien")
    {
        return Json{{"id", "/pos-settings/1"}, {"branchId", branch}, {"monitorEnabled", false},
                    {"orderOutputMode", "printer-only"}, {"kitchenPrinter", kitchen ? *kitchen : Json(nullptr)},
                    {"barPrinter", bar ? *bar : Json(nullptr)}};
    }
    // Reads the address and port of the running fake printer, so the printers must exist before
    // settings are built from it.
    Json kitchenPrinter() const { return printerJson(kKitchen, m_kitchen->address(), m_kitchen->port()); }
    Json barPrinter() const { return printerJson(kBar, m_bar->address(), m_bar->port()); }

    std::shared_ptr<PreOrderAutoPrintController> makeController(const QString& branch = QStringLiteral("wien"))
    {
        // The controller works on a reference to the container. Storing a new one drops the
        // previous one from the fixture, so that one has to be disposed first: cleanup only looks
        // after the last.
        m_controller = std::make_shared<PreOrderAutoPrintController>(*m_container, branch);
        return m_controller;
    }

    // Moves the fake time on and waits until the poll it starts, and every
    // job of it, has ended: the printers have read every ticket sent to them
    // (the till may be done with a connection before the printer's side has
    // taken its last bytes).
    void advanceAndSettle(std::chrono::milliseconds by)
    {
        // Moving the clock only fires the timers that are due; the requests and jobs they start
        // need the event loop, which the two waits below keep running. The limit of 8000 ms is
        // meant for a slow machine and is not part of the behaviour tested.
        clock().advance(by);
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isBusy(), 8000);
        // Each job comes on a connection of its own, so a printer has read everything once it
        // holds as many jobs as it had connections.
        QTRY_VERIFY_WITH_TIMEOUT(int(m_kitchen->jobs().size()) == m_kitchen->connectionCount() &&
                                     int(m_bar->jobs().size()) == m_bar->connectionCount(),
                                 8000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The till's local time is an hour ahead of UTC here: "Für 19:30"
        // for 18:30 UTC, whatever the machine's zone.
        qputenv("TZ", "CET-1");
        // In this form of TZ the sign is reversed, so -1 lies an hour ahead of UTC, and with no
        // second zone name there is no summer time. The C library takes over the changed variable
        // with this call.
        tzset();
    }

    void init()
    {
        f = std::make_unique<BackendFixture>();
        // Reached by a static call, so its state is not part of the fixture. It is cleared by
        // hand, or one test's printers could influence the next.
        printing::PrinterAvailability::clear();
        // Two loopback addresses make the printers differ by host and not just by port.
        m_kitchen = std::make_unique<FakeNetworkPrinter>(FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.2"));
        m_bar = std::make_unique<FakeNetworkPrinter>(FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.3"));
        QVERIFY(m_kitchen->isReady() && m_bar->isReady());
        m_queue = std::make_shared<RecordingQueue>();
        // The override has to be given when the container is built, so the queue is made first.
        m_container = std::make_unique<state::ProviderContainer>(
            std::vector<state::Override>{usbPrinterServiceProvider.overrideWithValue(m_queue)});

        m_due = Json{{"branchId", "/branch/wien"}, {"leadMinutes", 30}, {"disabled", false}, {"branch", branchHead()}};
        m_items = Json::array();
        m_settings.clear();
        // Comes after the printers were made, because the settings carry their addresses and
        // ports.
        m_settings["/branch/wien"] = settings(kitchenPrinter(), barPrinter());
        m_forgetReports = true;
        m_markStatus = 200;
        m_dueDelayMs = 0;

        f->backend.route("GET", "/api/pos/pre-orders/due", [this](const Request&) {
            // A copy, so that the items go into the answer only and m_due stays without them. Both
            // members are read at the time of the request.
            Json answer = m_due;
            answer["items"] = m_items;
            Response response = Response::json(answer);
            response.delayMs = m_dueDelayMs;
            return response;
        });
        f->backend.route("POST", "/api/pos/pre-orders/:id/mark-printed", [this](const Request& r) {
            // Refused before the list is touched, so the slot stays due in the next answer.
            if (m_markStatus != 200)
                return Response::error(m_markStatus, QStringLiteral("kaputt"));
            if (m_forgetReports) {
                const std::string slot = r.json()->at("slot").get<std::string>();
                for (Json& entry : m_items) {
                    // The slash in front makes the whole last part of the id count: a report for
                    // "1" must not match "/pre-order/11".
                    if (QString::fromStdString(entry.at("preOrder").value("id", "")).endsWith(QLatin1Char('/') + r.params["id"])) {
                        Json kept = Json::array();
                        // A slot without a name counts as the kitchen's. The remaining slots are
                        // collected in a new array, so nothing is erased while the loop runs over
                        // it.
                        for (const Json& s : entry.at("slots"))
                            if (s.value("slot", "kitchen") != slot)
                                kept.push_back(s);
                        entry["slots"] = kept;
                    }
                }
                // A pre-order whose last slot was reported disappears altogether; left in with no
                // slots, it would still count as due.
                Json left = Json::array();
                for (const Json& entry : m_items)
                    if (!entry.at("slots").empty())
                        left.push_back(entry);
                m_items = left;
            }
            return Response::json({{"success", true}});
        });
        f->backend.route("GET", "/api/pos/settings", [this](const Request& r) {
            // The keys carry the "/branch/" prefix, so the till has to ask with the full id. A
            // branch that is not in the map gets a 404.
            const auto found = m_settings.find(r.queryValue(QStringLiteral("branchId")).toStdString());
            return found == m_settings.end() ? Response::error(404, QStringLiteral("unbekannt")) : Response::json(found->second);
        });
    }

    void cleanup()
    {
        // The tests of the pure parts make no controller, and the last test has already released
        // its own. Otherwise the running work must end first, because it still uses the container,
        // the printers and the back end, which are destroyed after it in that order.
        if (m_controller) {
            m_controller->dispose();
            QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isBusy(), 8000);
        }
        m_controller.reset();
        m_container.reset();
        m_queue.reset();
        m_bar.reset();
        m_kitchen.reset();
        f.reset();
    }

    // --- pure parts ------------------------------------------------------------

    void theTableAndServerLines_data()
    {
        // An empty text in the first four columns stands for a field the pre-order does not have.
        QTest::addColumn<QString>("externalId");
        QTest::addColumn<QString>("customerId");
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QString>("scheduledFor");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("label");   // "-" for none
        // The first field present wins: the booking number, then the customer, then the seat, and
        // with none of them the plain word. The customer's id loses its prefix and is cut to 8
        // characters.
        QTest::newRow("booking first") << "B-17" << "/customer/1" << "/seat/t4" << "" << "Booking B-17" << "-";
        QTest::newRow("customer cut to 8") << "" << "/customer/abcdefghij" << "/seat/t4" << "" << "Kunde abcdefgh" << "-";
        QTest::newRow("customer of 8 stays whole") << "" << "/customer/abcdefgh" << "" << "" << "Kunde abcdefgh" << "-";
        QTest::newRow("seat") << "" << "" << "/seat/wien-t4" << "" << "Tisch wien-t4" << "-";
        QTest::newRow("nothing") << "" << "" << "" << "" << "Vorbestellung" << "-";
        QTest::newRow("UTC time in local time") << "" << "" << "" << "2026-03-14T08:05:00Z" << "Vorbestellung" << "Für 09:05";
        // 20:30 at two hours ahead is 18:30 UTC, which is 19:30 in the zone of the tests. The
        // offset in the text has to be used, not dropped.
        QTest::newRow("time with offset") << "" << "" << "" << "2026-03-14T20:30:00+02:00" << "Vorbestellung" << "Für 19:30";
        // A time that cannot be read gives no label and no error, so the pre-order can still
        // print.
        QTest::newRow("time that is none") << "" << "" << "" << "morgen" << "Vorbestellung" << "-";
    }
    void theTableAndServerLines()
    {
        QFETCH(QString, externalId);
        QFETCH(QString, customerId);
        QFETCH(QString, seatId);
        QFETCH(QString, scheduledFor);
        QFETCH(QString, header);
        QFETCH(QString, label);
        auto given = [](const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); };
        const DuePreOrder p{.id = QStringLiteral("/pre-order/1"),
                            .scheduledFor = given(scheduledFor),
                            .seatId = given(seatId),
                            .customerId = given(customerId),
                            .externalId = given(externalId)};
        QCOMPARE(pre_order_print::headerLineFor(p), header);
        // A missing label becomes "-", so one text column can hold both cases.
        QCOMPARE(pre_order_print::scheduledLabelFor(p).value_or(QStringLiteral("-")), label);
    }

    void receiptNumbers()
    {
        // The prefix is dropped and the rest cut to 8 characters, so ten digits lose the last two.
        // An id that is shorter or has no prefix is taken as it stands.
        QCOMPARE(pre_order_print::receiptNumberFor(QStringLiteral("/pre-order/0123456789")), QStringLiteral("V-01234567"));
        QCOMPARE(pre_order_print::receiptNumberFor(QStringLiteral("/pre-order/01234567")), QStringLiteral("V-01234567"));
        QCOMPARE(pre_order_print::receiptNumberFor(QStringLiteral("abc")), QStringLiteral("V-abc"));
    }

    // Gross with sides times quantity; the VAT contained in each line; the
    // sums in cents, so that subtotal and VAT add up to the total.
    void orderReceiptSums_data()
    {
        QTest::addColumn<QByteArray>("slotList");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("subtotal");
        QTest::newRow("no VAT at rate 0") << QByteArray(R"([{"items": [{"productId": "a", "price": 5, "tax": 0}]}])") << 5.0
                                          << 0.0 << 5.0;
        // The VAT is contained in the gross price, so it is price × rate / (100 + rate): 11.90 ×
        // 19 / 119 = 1.90, which leaves 10.00.
        QTest::newRow("19 % of 11.90") << QByteArray(R"([{"items": [{"productId": "a", "price": 11.9, "tax": 19}]}])") << 11.9
                                       << 1.9 << 10.0;
        // The two sides are added to the unit price before the quantity counts: 2 × (10 + 0.50 +
        // 1) = 23.00. The VAT in it is 23 × 10 / 110 = 2.09, and the subtotal 20.91.
        QTest::newRow("sides count per unit")
            << QByteArray(R"([{"items": [{"productId": "a", "quantity": 2, "price": 10, "tax": 10,
                               "sides": [{"price": 0.5}, {"price": 1}]}]}])")
            << 23.0 << 2.09 << 20.91;
        // Shows that the VAT is rounded for each line: 9.99 at the default 10 % gives 0.91 and
        // 4.90 at 20 % gives 0.82, together 1.73. Rounding only the sum of the exact values,
        // 1.7248, would give 1.72. The subtotal is what remains, 14.89 − 1.73 = 13.16.
        QTest::newRow("both slots, in cents")
            << QByteArray(R"([{"items": [{"productId": "a", "quantity": 3, "price": 3.33}]},
                              {"slot": "bar", "items": [{"productId": "b", "price": 4.9, "tax": 20}]}])")
            << 14.89 << 1.73 << 13.16;
    }
    void orderReceiptSums()
    {
        QFETCH(QByteArray, slotList);
        QFETCH(double, total);
        QFETCH(double, vat);
        QFETCH(double, subtotal);
        // Goes through fromJson, so the defaults for a missing quantity, rate and slot name are
        // tested along with the sums.
        const DuePreOrder p = DuePreOrder::fromJson(json::parse(QByteArray(R"({"preOrder": {"id": "x"}, "slots": )") + slotList + "}"));
        const std::optional<ReceiptData> receipt = pre_order_print::orderReceipt(p, DueBranch{}, clock().now());
        QVERIFY(receipt);
        QCOMPARE(receipt->total, total);
        QCOMPARE(receipt->taxAmount, vat);
        QCOMPARE(receipt->subtotal, subtotal);
        // Without any item there is nothing to charge and the result is empty, not a receipt over
        // 0.
        QVERIFY(!pre_order_print::orderReceipt(DuePreOrder{.id = QStringLiteral("x")}, DueBranch{}, clock().now()));
    }

    void theRequests()
    {
        // The short and the full branch id must lead to the same query. The slashes stay as they
        // are, but an ampersand is encoded, since it would otherwise begin a new parameter.
        QCOMPARE(PreOrderAutoPrintService::dueQueryPath(QStringLiteral("42")), QStringLiteral("/api/pos/pre-orders/due?branchId=/branch/42"));
        QCOMPARE(PreOrderAutoPrintService::dueQueryPath(QStringLiteral("/branch/42")),
                 QStringLiteral("/api/pos/pre-orders/due?branchId=/branch/42"));
        QCOMPARE(PreOrderAutoPrintService::dueQueryPath(QStringLiteral("a&b")),
                 QStringLiteral("/api/pos/pre-orders/due?branchId=/branch/a%26b"));
        QCOMPARE(PreOrderAutoPrintService::markPrintedPath(QStringLiteral("/pre-order/abc")),
                 QStringLiteral("/api/pos/pre-orders/abc/mark-printed"));
        QCOMPARE(PreOrderAutoPrintService::markPrintedPath(QStringLiteral("abc")), QStringLiteral("/api/pos/pre-orders/abc/mark-printed"));
        // Only a prefix at the very start is removed; the same text further inside belongs to the
        // id.
        QCOMPARE(PreOrderAutoPrintService::markPrintedPath(QStringLiteral("x/pre-order/abc")),
                 QStringLiteral("/api/pos/pre-orders/x/pre-order/abc/mark-printed"));
    }

    // --- the run ---------------------------------------------------------------

    void pollsFiveSecondsAfterTheStartThenEveryThirty()
    {
        auto controller = makeController();
        controller->start();
        // A second start must not add a second timer, which would show below as two requests where
        // one is expected.
        controller->start();  // another order screen of the branch
        QVERIFY(controller->isStarted());
        clock().advance(4999ms);
        QCOMPARE(dueRequests().size(), size_t(0));
        // The 5 s are complete now. One millisecond earlier nothing may have been asked.
        advanceAndSettle(1ms);
        QCOMPARE(dueRequests().size(), size_t(1));
        QCOMPARE(dueRequests()[0].queryValue(QStringLiteral("branchId")), QStringLiteral("/branch/wien"));
        QVERIFY(dueRequests()[0].authorized);
        advanceAndSettle(24999ms);
        QCOMPARE(dueRequests().size(), size_t(1));
        // The sum is 30 s since the start, so the second poll comes 25 s after the first: the
        // interval runs from the start and not from the first poll. The third follows at 60 s.
        advanceAndSettle(1ms);
        QCOMPARE(dueRequests().size(), size_t(2));
        advanceAndSettle(30s);
        QCOMPARE(dueRequests().size(), size_t(3));
        // nothing due: no settings read, nothing printed, no line in the log
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/settings")).size(), size_t(0));
        QVERIFY(!f->loggedStartingWith(QStringLiteral("[PreOrderAutoPrint]")));

        controller->stop();
        QVERIFY(!controller->isStarted());
        // Long enough for three more ticks, had the timer survived the stop.
        advanceAndSettle(90s);
        QCOMPARE(dueRequests().size(), size_t(3));
        controller->start();  // afresh: 5 s from now
        advanceAndSettle(5s);
        QCOMPARE(dueRequests().size(), size_t(4));
        // A stopped controller can be started again, a disposed one cannot: the start after it is
        // ignored, and the 60 s bring no request.
        controller->dispose();
        controller->start();
        QVERIFY(!controller->isStarted());
        advanceAndSettle(60s);
        QCOMPARE(dueRequests().size(), size_t(4));
    }

    // One pre-order: the kitchen ticket and the order receipt on the kitchen
    // printer, the bar ticket on the bar printer, each slot reported with its
    // printer's id.
    void printsTheTicketsAndTheReceiptOfADuePreOrder()
    {
        m_items = Json::array({leitner()});
        makeController()->start();
        advanceAndSettle(5s);

        QCOMPARE(m_kitchen->jobs().size(), size_t(2));
        QCOMPARE(m_bar->jobs().size(), size_t(1));
        // The kitchen ticket and the receipt are separate jobs on one printer and may come in
        // either order, so the job is identified before it is read.
        const bool receiptFirst = isReceipt(m_kitchen->jobs()[0]);
        const QByteArray receipt = m_kitchen->jobs()[receiptFirst ? 0 : 1];
        const QByteArray kitchen = m_kitchen->jobs()[receiptFirst ? 1 : 0];

        const PrintedDocument ticket = decodeEscPos(kitchen);
        QVERIFY2(ticket.errors.isEmpty(), qPrintable(ticket.errors.join(", ")));
        // The server line carries the time for which the food is ordered, 19:30 local, while the
        // date line below shows another time, 12:00. The note and the side follow their dish, and
        // the rules fill the width of 48 characters.
        QCOMPARE(ticket.texts(), (QStringList{"Tisch: Tisch wien-t4", "Mitarbeiter: Für 19:30", "14.03.2026 12:00",
                                              QString(48, QLatin1Char('-')), "2x Wiener Schnitzel", "  > ohne Zitrone",
                                              "  + Petersilerdäpfel", "1x Apfelstrudel", QString(48, QLatin1Char('-'))}));
        QVERIFY(ticket.lines[0].isDouble() && ticket.lines[0].bold);
        QVERIFY(ticket.endsWithCut());
        QCOMPARE(texts(m_bar->jobs()[0]).mid(0, 2), (QStringList{"Tisch: Tisch wien-t4", "Mitarbeiter: Für 19:30"}));
        QVERIFY(texts(m_bar->jobs()[0]).contains(QStringLiteral("2x Mineral")));

        const PrintedDocument bon = decodeEscPos(receipt);
        QVERIFY2(bon.errors.isEmpty(), qPrintable(bon.errors.join(", ")));
        const QStringList lines = bon.texts();
        for (const char* expected : {"Goldener Hirsch", "Neubaugasse 12", "1070 Wien", "UID: ATU12345678", "Tel: +43 1 523 45 67",
                                     "Beleg Nr.: V-5001", "Datum: 14.03.2026", "Tisch: Tisch wien-t4", "Bedienung: Für 19:30",
                                     "Zahlungsart: Vorbestellung", "Bezahlt: € 60,30", "Notiz: Geburtstag"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), expected);
        // 2 × (22.90 + 0.50) + 6.50 at 10 %, 2 × 3.50 at 20 %
        QVERIFY(bon.lineStartingWith(QStringLiteral("Zwischensumme:"))->text.endsWith(QStringLiteral("€ 54,29")));
        // Rounded line by line: 46.80 at 10 % contains 4.25, 6.50 contains 0.59 and 7.00 at 20 %
        // contains 1.17, together 6.01. The subtotal is 60.30 − 6.01 = 54.29.
        QVERIFY(bon.lineStartingWith(QStringLiteral("MwSt:"))->text.endsWith(QStringLiteral("€ 6,01")));
        QVERIFY(bon.lineStartingWith(QStringLiteral("GESAMT:"))->text.endsWith(QStringLiteral("€ 60,30")));
        // The amount of the line includes the side for both portions, 2 × (22.90 + 0.50), although
        // the side is also listed below with its own price.
        QVERIFY(bon.lineStartingWith(QStringLiteral("2x  Wiener Schnitzel"))->text.endsWith(QStringLiteral("€ 46,80")));
        QVERIFY(lines.contains(QStringLiteral("  + Petersilerdäpfel (+€ 0,50)")));

        // The due list gave the bar slot no printer, so the id in its report comes from the
        // settings.
        QCOMPARE(markBodies(), (QStringList{R"(/api/pos/pre-orders/5001/mark-printed {"slot":"bar","printerId":"/printer/wien-schank"})",
                                            R"(/api/pos/pre-orders/5001/mark-printed {"slot":"kitchen","printerId":"/printer/wien-kueche"})"}));
        for (const Request& r : marks())
            QVERIFY(r.authorized);
        QCOMPARE(logCount(QStringLiteral("[PreOrderAutoPrint] 1 fällige Vorbestellung(en) gefunden — beginne Druck.")), 1);
        QCOMPARE(logCount(QStringLiteral("[PreOrderAutoPrint] ✅ kitchen gedruckt für /pre-order/5001")), 1);
        QCOMPARE(logCount(QStringLiteral("[PreOrderAutoPrint] ✅ bar gedruckt für /pre-order/5001")), 1);
        QCOMPARE(logCount(QStringLiteral("[PreOrderAutoPrint] ✅ Bestellbon gedruckt für /pre-order/5001")), 1);

        // reported: the back end lists it no more, and nothing prints again
        advanceAndSettle(25s);
        // The second poll did take place, so the unchanged count of three jobs means that it found
        // nothing more to print.
        QCOMPARE(dueRequests().size(), size_t(2));
        QCOMPARE(m_kitchen->jobs().size() + m_bar->jobs().size(), size_t(3));
    }

    // Tickets without a branch head; the receipt waits for an answer with one.
    void anAnswerWithoutBranchPrintsNoReceipt()
    {
        m_due.erase("branch");
        m_forgetReports = false;
        m_markStatus = 500;   // so the slot is remembered and the next poll only adds the receipt
        // One slot with one dish, so the first poll can print one ticket and the second can add
        // the receipt alone.
        m_items = Json::array({single("/pre-order/7")});
        makeController()->start();
        advanceAndSettle(5s);
        QCOMPARE(m_kitchen->jobs().size(), size_t(1));
        QVERIFY(!isReceipt(m_kitchen->jobs()[0]));
        m_due["branch"] = branchHead();
        advanceAndSettle(25s);
        // The pre-order was listed in both answers. The ticket is not repeated although its report
        // failed, so the one new job must be the receipt.
        QCOMPARE(m_kitchen->jobs().size(), size_t(2));
        QVERIFY(isReceipt(m_kitchen->jobs()[1]));
    }

    // A slot that printed: after a report the back end decides; after a failed
    // report this till never prints it again.
    void aPrintedSlotAtTheNextPoll_data()
    {
        QTest::addColumn<int>("markStatus");
        QTest::addColumn<bool>("forget");
        QTest::addColumn<int>("tickets");
        QTest::addColumn<int>("reports");
        QTest::newRow("reported, no longer listed") << 200 << true << 1 << 1;
        // After an accepted report the till keeps no memory of the slot. If the back end lists it
        // again, that is taken as a wish for another ticket, which is then reported as well.
        QTest::newRow("reported, listed again") << 200 << false << 2 << 2;
        // The ticket was printed but the back end does not know it. The till remembers the slot
        // and skips it, and it does not send the report a second time either.
        QTest::newRow("report failed, still listed") << 503 << false << 1 << 1;
    }
    void aPrintedSlotAtTheNextPoll()
    {
        QFETCH(int, markStatus);
        QFETCH(bool, forget);
        QFETCH(int, tickets);
        QFETCH(int, reports);
        m_markStatus = markStatus;
        m_forgetReports = forget;
        // Without the branch head no receipt is printed, so the number of jobs on the kitchen
        // printer is the number of tickets.
        m_due.erase("branch");
        m_items = Json::array({single("/pre-order/9")});
        makeController()->start();
        advanceAndSettle(5s);
        // 5 s and 25 s make the second poll at 30 s, which is the one the rows are about.
        advanceAndSettle(25s);
        QCOMPARE(int(m_kitchen->jobs().size()), tickets);
        QCOMPARE(int(marks().size()), reports);
        QCOMPARE(f->loggedStartingWith(QStringLiteral("[PreOrderAutoPrint] mark-printed Aufruf fehlgeschlagen für /pre-order/9 (kitchen): ")),
                 markStatus != 200);
    }

    // A ticket that did not print is not reported and prints at a later poll;
    // the order receipt that did print is not printed again.
    void aFailedTicketPrintsAtTheNextPoll()
    {
        // The bar's settings point to a port where nobody listens, so its ticket fails while the
        // kitchen's goes through.
        m_settings["/branch/wien"] = settings(kitchenPrinter(), printerJson(kBar, QStringLiteral("127.0.0.1"), freePort()));
        m_items = Json::array({leitner()});
        makeController()->start();
        advanceAndSettle(5s);
        QCOMPARE(m_kitchen->jobs().size(), size_t(2));   // kitchen ticket and receipt
        QCOMPARE(markBodies().size(), qsizetype(1));
        QVERIFY(markBodies()[0].contains(QLatin1String("\"slot\":\"kitchen\"")));
        QCOMPARE(logCount(QStringLiteral("[PreOrderAutoPrint] ❌ bar fehlgeschlagen für /pre-order/5001 — wird beim nächsten "
                                         "Poll erneut versucht.")),
                 1);

        // Puts the working printer back. The controller keeps running and takes it up at its next
        // poll, so the settings are not kept from the first one.
        m_settings["/branch/wien"] = settings(kitchenPrinter(), barPrinter());
        advanceAndSettle(25s);
        QCOMPARE(m_bar->jobs().size(), size_t(1));
        // The kitchen slot was reported and is no longer listed, but the pre-order itself still
        // is, because of the bar. That the count stays at 2 shows that the receipt was remembered.
        QCOMPARE(m_kitchen->jobs().size(), size_t(2));
        QCOMPARE(markBodies().size(), qsizetype(2));
        // The bodies are sorted, so the bar's report is the first although it was sent last.
        QVERIFY(markBodies()[0].contains(QLatin1String(R"({"slot":"bar","printerId":"/printer/wien-schank"})")));
    }

    // A poll that is slow is not started a second time by the next tick, and a
    // job still printing or reporting is not started again by a later poll.
    void nothingStartsTwiceWhileItRuns()
    {
        m_due.erase("branch");
        m_items = Json::array({single("/pre-order/3")});
        // Holds the due list back long enough for the next tick to fall into the waiting time.
        m_dueDelayMs = 1500;
        makeController()->start();
        // The clock is moved directly, since advanceAndSettle would wait for the poll to end and
        // there would be nothing left to overlap.
        clock().advance(5s);
        QTRY_COMPARE_WITH_TIMEOUT(dueRequests().size(), size_t(1), 5000);
        clock().advance(25s);   // the tick at 30 s, while the first poll waits
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isBusy(), 8000);
        // The tick at 30 s found a poll running and was dropped, not put off: no second request
        // follows when the first one ends.
        QCOMPARE(dueRequests().size(), size_t(1));
        QCOMPARE(m_kitchen->jobs().size(), size_t(1));

        // A job still on its way is not started again: the Windows queue is
        // found only once the test opens the gate, and the back end lists the
        // slot all the while.
        auto queue = std::make_shared<GatedQueue>();
        // The old controller refers to the container that is replaced next, and makeController
        // drops it from the fixture, so it is ended first.
        m_controller->dispose();
        m_container = std::make_unique<state::ProviderContainer>(
            std::vector<state::Override>{usbPrinterServiceProvider.overrideWithValue(queue)});
        f->platform.preferences().setString("printer_connection_type", "usb");
        f->platform.preferences().setString("usb_printer_device", "Bon");
        // With no printer in the branch settings the slot goes to the till's own queue, which is
        // the one that waits at the gate.
        m_settings["/branch/wien"] = settings(std::nullopt, std::nullopt);
        m_dueDelayMs = 0;
        m_items = Json::array({single("/pre-order/4")});
        makeController()->start();
        clock().advance(5s);
        // One scan means that the job has started and is now held before it could print.
        QTRY_COMPARE_WITH_TIMEOUT(queue->scans, 1, 5000);
        clock().advance(25s);
        // One of the three lines is from the first half of the test and two are from this
        // controller, so the second poll did see the slot as due while its job was still waiting.
        QTRY_COMPARE_WITH_TIMEOUT(logCount(QStringLiteral("[PreOrderAutoPrint] 1 fällige Vorbestellung(en) gefunden — beginne Druck.")),
                                  3, 5000);
        queue->open();
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isBusy(), 8000);
        QCOMPARE(queue->jobs.size(), size_t(1));
        // One report for each of the two pre-orders of this test. The second job was neither
        // printed nor reported twice.
        QCOMPARE(marks().size(), size_t(2));
    }

    // An answer made before the back end had the report of a slot may still
    // list it; printing it again would give the kitchen a second ticket.
    void anAnswerOlderThanTheReportPrintsNothing()
    {
        m_due.erase("branch");
        m_items = Json::array({single("/pre-order/6")});
        makeController()->start();
        // Moved without settling: the log line awaited next says that printing has begun, and the
        // second poll has to start before that job is reported.
        clock().advance(5s);
        QTRY_VERIFY_WITH_TIMEOUT(f->logged(QStringLiteral("[PreOrderAutoPrint] 1 fällige Vorbestellung(en) gefunden — beginne Druck.")),
                                 5000);
        // The next poll's answer is made now, while the ticket is still on its
        // way, and arrives after the report.
        m_dueDelayMs = 3000;
        clock().advance(25s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isBusy(), 10000);
        // Both polls asked, and the second answer still listed the slot. One report and one job
        // show that the till compares the answer with the report that came in between.
        QCOMPARE(dueRequests().size(), size_t(2));
        QCOMPARE(marks().size(), size_t(1));
        QCOMPARE(m_kitchen->jobs().size(), size_t(1));
    }

    // One bad pre-order is left out and named; the others print. A malformed
    // answer as a whole ends the poll, and the next one asks again.
    void malformedAnswers()
    {
        m_due.erase("branch");
        Json bad = single("/pre-order/2");
        // Removes the product id from the only item of the middle pre-order, so the entries before
        // and after it show whether the loop goes on.
        bad["slots"][0]["items"][0].erase("productId");
        m_items = Json::array({single("/pre-order/1", "Gulasch eins"), bad, single("/pre-order/3", "Gulasch drei")});
        makeController()->start();
        advanceAndSettle(5s);
        QVERIFY(f->loggedStartingWith(QStringLiteral("[PreOrderAutoPrint] ⚠️ Vorbestellung /pre-order/2 übersprungen (fehlerhafte Daten): ")));
        // The count in the log leaves the skipped pre-order out: two of the three are printed.
        QVERIFY(f->logged(QStringLiteral("[PreOrderAutoPrint] 2 fällige Vorbestellung(en) gefunden — beginne Druck.")));
        QStringList printed;
        for (const QByteArray& job : m_kitchen->jobs())
            printed << texts(job).filter(QStringLiteral("Gulasch"));
        // The tickets may arrive in either order, so the dish lines are sorted before they are
        // compared.
        printed.sort();
        QCOMPARE(printed, (QStringList{"1x Gulasch drei", "1x Gulasch eins"}));

        m_items = Json::array();
        // A text where a boolean belongs makes the answer as a whole unreadable, unlike a fault
        // inside a single pre-order.
        m_due["disabled"] = "nein";
        advanceAndSettle(25s);
        QVERIFY(f->loggedStartingWith(QStringLiteral("[PreOrderAutoPrint] Polling fehlgeschlagen: FormatException: ")));
        QVERIFY(m_controller->isStarted());
        m_due["disabled"] = false;
        m_items = Json::array({single("/pre-order/8", "Gulasch acht")});
        advanceAndSettle(30s);
        // Two tickets from the first poll and one from this, so the failed poll in between did not
        // stop the timer.
        QCOMPARE(m_kitchen->jobs().size(), size_t(3));

        // a pre-order without id could never be reported: it would print at every poll
        m_items = Json::array({Json{{"slots", single("x").at("slots")}}});
        advanceAndSettle(30s);
        QCOMPARE(m_kitchen->jobs().size(), size_t(3));
        QVERIFY(f->loggedStartingWith(QStringLiteral("[PreOrderAutoPrint] ⚠️ Vorbestellung ohne ID übersprungen")));
    }

    // A branch whose printing the back end has switched off prints nothing;
    // the till asks again at every tick.
    void aDisabledBranchIsAskedAgain()
    {
        m_due["disabled"] = true;
        m_items = Json::array({leitner()});
        makeController()->start();
        advanceAndSettle(5s);
        advanceAndSettle(25s);
        // Both polls were made and both ended here, although the answers listed a pre-order with
        // work for both printers.
        QCOMPARE(logCount(QStringLiteral("[PreOrderAutoPrint] Filiale hat Auto-Print deaktiviert — überspringe Polling.")), 2);
        QCOMPARE(m_kitchen->jobs().size() + m_bar->jobs().size(), size_t(0));
        QCOMPARE(marks().size(), size_t(0));
    }

    // The controller of a branch prints on its own branch's printers, whatever
    // branch the till shows; settings that cannot be read end the poll.
    void usesTheSettingsOfItsOwnBranch()
    {
        m_container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("graz")));
        // The branch shown at the till has the bar printer for both slots. If the controller took
        // these settings by mistake, the ticket would come out at the bar.
        m_settings["/branch/graz"] = settings(barPrinter(), barPrinter(), "/branch/graz");
        // Its own branch has no settings for now, so the request for them is answered with 404.
        m_settings.erase("/branch/wien");
        m_due.erase("branch");
        m_items = Json::array({single("/pre-order/5")});
        makeController()->start();
        advanceAndSettle(5s);
        // The poll ends without printing and does not fall back on the branch shown. The slot
        // stays due for the next poll.
        QVERIFY(f->loggedStartingWith(QStringLiteral("[PreOrderAutoPrint] Polling fehlgeschlagen: ")));
        QCOMPARE(m_kitchen->jobs().size() + m_bar->jobs().size(), size_t(0));

        m_settings["/branch/wien"] = settings(kitchenPrinter(), barPrinter());
        advanceAndSettle(25s);
        // The kitchen ticket came out on the printer of the controller's own branch, and none at
        // the bar.
        QCOMPARE(m_bar->jobs().size(), size_t(0));
        QCOMPARE(m_kitchen->jobs().size(), size_t(1));
        const auto read = f->backend.requestsTo(QStringLiteral("/api/pos/settings"));
        QCOMPARE(read.back().queryValue(QStringLiteral("branchId")), QStringLiteral("/branch/wien"));
        QCOMPARE(markBodies(), QStringList{R"(/api/pos/pre-orders/5/mark-printed {"slot":"kitchen","printerId":"/printer/wien-kueche"})"});
    }

    // Without a printer for the slot in the settings, the till's own Windows
    // queue prints, and the slot is reported as printed locally; with no
    // queue either, it stays due.
    void aSlotWithoutBranchPrinter_data()
    {
        QTest::addColumn<bool>("queue");
        QTest::newRow("local queue") << true;
        QTest::newRow("no printer at all") << false;
    }
    void aSlotWithoutBranchPrinter()
    {
        QFETCH(bool, queue);
        // The queue of the fixture is connected in both rows. These two preferences are what makes
        // the till use it.
        if (queue) {
            f->platform.preferences().setString("printer_connection_type", "usb");
            f->platform.preferences().setString("usb_printer_device", "Bon");
        }
        m_settings["/branch/wien"] = settings(std::nullopt, std::nullopt);
        m_items = Json::array({single("/pre-order/11")});
        makeController()->start();
        advanceAndSettle(5s);
        if (!queue) {
            // Nothing printed means nothing reported, so the back end goes on listing the slot.
            // The ticket and the receipt each log the reason on their own.
            QCOMPARE(m_queue->jobs.size(), size_t(0));
            QCOMPARE(marks().size(), size_t(0));
            QVERIFY(f->logged(QStringLiteral("[PreOrderAutoPrint] Kein lokaler Drucker verbunden und kein Netzwerk-Drucker im "
                                             "Backend konfiguriert — Slot wird im nächsten Poll erneut probiert.")));
            QVERIFY(f->logged(QStringLiteral("[PreOrderAutoPrint] Bestellbon: weder lokaler noch Netzwerk-Drucker verfügbar — "
                                             "wird im nächsten Poll erneut probiert.")));
            return;
        }
        // The queue takes both the ticket and the receipt, in either order.
        QCOMPARE(m_queue->jobs.size(), size_t(2));
        const bool receiptFirst = isReceipt(m_queue->jobs[0]);
        const PrintedDocument ticket = decodeEscPos(m_queue->jobs[receiptFirst ? 1 : 0]);
        QVERIFY(ticket.texts().contains(QStringLiteral("1x Rindsgulasch")));
        // The second line of the ticket names the server. Without a scheduled time it shows a
        // fixed word, which differs from the one on the receipt.
        QCOMPARE(ticket.texts()[1], QStringLiteral("Mitarbeiter: Auto-Druck"));
        const PrintedDocument bon = decodeEscPos(m_queue->jobs[receiptFirst ? 0 : 1]);
        QVERIFY(bon.texts().contains(QStringLiteral("Bezahlt: € 14.90")));   // the queue's amounts
        QVERIFY(bon.texts().contains(QStringLiteral("Bedienung: Vorbestellung")));
        // No printer of the branch was involved, so the report carries a fixed local id in place
        // of a printer's.
        QCOMPARE(markBodies(), QStringList{R"(/api/pos/pre-orders/11/mark-printed {"slot":"kitchen","printerId":"local:auto-print"})"});
    }

    // A controller belongs to one sign-in on one server. A change of staff or
    // branch leaves it running; signing out or another server ends it, and
    // the next order screen gets a new one.
    void endsWithTheSignInAndTheServer()
    {
        f->backend.route("POST", "/api/pos/login",
                         Response::json({{"user", {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"},
                                                   {"lastName", "Berger"}, {"role", "waiter"},
                                                   {"branches", Json::array({{{"id", "/branch/wien"}, {"name", "Wien"}}})}}}}));
        auto& c = *m_container;
        auto auth = c.notifier(authStateProvider);
        // The sign-in state begins as loading. The login waits until that has ended, so the two do
        // not overlap.
        QTRY_VERIFY_WITH_TIMEOUT(!c.read(authStateProvider).isLoading(), 5000);
        await(auth->login(QStringLiteral("anna"), QStringLiteral("geheim")));

        const auto first = c.read(preOrderAutoPrintControllerProvider(QStringLiteral("/branch/wien")));
        // The long and the short id must lead to the same controller, or two order screens of one
        // branch would each print the tickets. It keeps the id without the prefix.
        QCOMPARE(c.read(preOrderAutoPrintControllerProvider(QStringLiteral("wien"))), first);
        QCOMPARE(first->branchId(), QStringLiteral("wien"));
        first->start();
        await(auth->selectBranch(QStringLiteral("/branch/wien")));
        await(auth->selectStaff(QStringLiteral("/staff/1")));
        QVERIFY(first->isStarted());

        await(auth->logout());
        // The sign-out ends the controller itself; no one calls stop or dispose here. The 60 s
        // that follow would cover the first poll and the next, and bring no request.
        QVERIFY(first->isDisposed());
        clock().advance(60s);
        QCOMPARE(dueRequests().size(), size_t(0));

        await(auth->login(QStringLiteral("anna"), QStringLiteral("geheim")));
        const auto second = c.read(preOrderAutoPrintControllerProvider(QStringLiteral("wien")));
        // The next sign-in gets a new object, which is idle until a screen starts it.
        QVERIFY(second != first);
        QVERIFY(!second->isStarted() && !second->isDisposed());
        second->start();

        FakeBackend other;
        ApiConfig::setConfiguredAddress(other.baseUrl());
        // Checked right after the change of address with no event processing in between, so the
        // controller must be ended within that call. Neither server may get a request from it
        // afterwards.
        QVERIFY(second->isDisposed());
        clock().advance(60s);
        QCOMPARE(dueRequests().size(), size_t(0));
        QCOMPARE(other.requestsTo(QStringLiteral("/api/pos/pre-orders/due")).size(), size_t(0));
        // The configured address is set by a static call and outlasts this function, while the
        // other back end is destroyed at its end.
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
    }

    // The controller and its container go while a poll waits for the back end
    // and while a ticket is being reported: the work ends on its own, and
    // nothing is left behind.
    void goesWhileItsRequestsArePending_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::newRow("due list") << "due";
        QTest::newRow("report") << "report";
    }
    void goesWhileItsRequestsArePending()
    {
        QFETCH(QString, pending);
        m_due.erase("branch");
        m_items = Json::array({single("/pre-order/12")});
        // One row holds back the due list, the other the answer to the report. The route for the
        // report is registered anew with a handler that captures nothing of the test.
        if (pending == QLatin1String("due"))
            m_dueDelayMs = 500;
        else
            f->backend.route("POST", "/api/pos/pre-orders/:id/mark-printed", [](const Request&) {
                Response response = Response::json({{"success", true}});
                response.delayMs = 500;
                return response;
            });
        // A weak reference shows when the last owner is gone, including work that still holds the
        // controller while it waits for its answer.
        std::weak_ptr<PreOrderAutoPrintController> weak = makeController();
        m_controller->start();
        clock().advance(5s);
        // The teardown may begin only when the request has reached the back end; earlier, there
        // would be no pending request to leave behind.
        if (pending == QLatin1String("due"))
            QTRY_COMPARE_WITH_TIMEOUT(dueRequests().size(), size_t(1), 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(marks().size(), size_t(1), 5000);
        m_controller->dispose();
        m_controller.reset();
        // Unlike in cleanup, the container goes while the work is still waiting, so what runs
        // after the answer must not touch it.
        m_container.reset();
        QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 8000);
        // With the due list pending nothing was printed, and the late answer must not start a job
        // after the dispose. With the report pending the ticket was already out, and it stays the
        // only one.
        QCOMPARE(m_kitchen->jobs().size(), size_t(pending == QLatin1String("due") ? 0 : 1));
    }
};

VPOS_TEST_MAIN(PreOrderAutoPrintTest)
#include "test_pre_order_auto_print.moc"
