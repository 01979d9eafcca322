// A seat's work against a second tap: for each piece of work that moves
// food or money (send, pay, split, transfer, leave, storno, special
// booking) and each thing that can happen while it runs (back, pay, a
// product added, "−", the seat opened again, the screen gone, another till
// writing the cart), against the fake back end and two fake printers whose
// tickets are decoded. Afterwards:
// - every unit on a kitchen or bar ticket (less its storno) is counted as
//   printed on the server, and every unit counted printed is on a ticket:
//   each unit reaches kitchen and bar exactly once;
// - no line is lost or doubled: the seat's open carts (and the special
//   booking) hold what was there, typed and written by the other till;
// - the till shows the lines the server holds; a seat has one open cart.
#include "features/order/services/order_kitchen_output.h"
#include "features/order/services/seat_sessions.h"
#include "features/order/services/table_moves_work.h"
#include "features/order/models/line_edits.h"

#include "core/network/api_client.h"
#include "core/services/cart_operations_service.h"

#include "order_output_bed.h"
#include "task_probe.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

#define WAIT_FOR(condition, what) QVERIFY2(waitUntil([&] { return bool(condition); }, 5000), "waited for " what)

namespace {

enum class Work { send, pay, split, transfer, leave, storno, specialBooking };
enum class Second { back, pay, addProduct, minus, reopen, screenGone, otherTill };

const char* nameOf(Work w)
{
    static const char* names[] = {"send", "pay", "split", "transfer", "leave", "storno", "special booking"};
    return names[int(w)];
}
const char* nameOf(Second s)
{
    static const char* names[] = {"back", "pay", "add product", "minus", "reopen", "screen gone", "other till"};
    return names[int(s)];
}

// Units per product name, from tickets or carts.
using Units = QMap<QString, int>;

// The units on the tickets a printer took, storno tickets apart.
void countTickets(const FakeNetworkPrinter& printer, Units& printed, Units& cancelled)
{
    for (const QByteArray& job : printer.jobs()) {
        const QStringList texts = decodeEscPos(job).texts();
        const bool storno = std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(QLatin1String("STORNO")); });
        for (const QString& line : productLines(job)) {
            const int x = line.indexOf(QLatin1Char('x'));
            (storno ? cancelled : printed)[line.mid(x + 1).trimmed()] += line.left(x).toInt();
        }
    }
}

struct Race {
    Work work;
    Second second;
};

}  // namespace

Q_DECLARE_METATYPE(Race)

class SeatSessionRacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondEventWhileWorkRuns_data()
    {
        QTest::addColumn<Race>("race");
        for (Work w : {Work::send, Work::pay, Work::split, Work::transfer, Work::leave, Work::storno, Work::specialBooking})
            for (Second s : {Second::back, Second::pay, Second::addProduct, Second::minus, Second::reopen, Second::screenGone,
                             Second::otherTill})
                QTest::newRow(qPrintable(QStringLiteral("%1 + %2").arg(nameOf(w), nameOf(s)))) << Race{w, s};
    }
    void aSecondEventWhileWorkRuns()
    {
        QFETCH(Race, race);
        Fixture f;
        const bool special = race.work == Work::specialBooking;
        const QString seat = special ? QStringLiteral("special-bruch-b1") : QStringLiteral("t1");
        const QString backendSeat = QStringLiteral("/seat/") + seat;
        std::vector<Json> bookings;
        f.bed.backend.route("POST", "/api/pos/special-order", [&](const Request& r) {
            bookings.push_back(*r.json());
            Response answer = Response::json(Json{{"success", true}});
            answer.delayMs = 150;  // on its way while the second event happens
            return answer;
        });

        f.bed.backend.route("POST", "/api/pos/cart-operations", [&](const Request& r) {
            Response answer = f.bed.store().cartOperation(r);
            answer.delayMs = 150;  // the move is made, its answer still on its way
            return answer;
        });

        // Two schnitzel on a ticket already and two beers, new.
        const Json start = Json::array({stored("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2),
                                        stored("/product/bier", "Bier", 2, 4.5, 20, std::nullopt)});
        f.bed.store().addCart(backendSeat, QStringLiteral("b1"), start);
        Till& till = f.bed.addTill(seat);
        Fixture::configure(till);
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QVERIFY(till.c().canEdit());
        QPointer<SeatSession> session = till.controller;
        const auto out = [&] { return OrderOutput::of(*session, *till.container); };
        auto api = till.container->read(apiClientProvider);

        Units expected{{"Schnitzel", 2}, {"Bier", 2}};
        bool minusMayBeDropped = false;

        // --- the work, held at the gate on its first write of the cart
        till.gate->setHolding(true);
        QCoro::Task<> work = [](Work w, OrderOutput o, std::shared_ptr<ApiClient> api) -> QCoro::Task<> {
            try {
                switch (w) {
                case Work::send: co_await sendToKitchen(o); break;
                case Work::pay: co_await payCart(o); break;
                case Work::split: {
                    order::SplitSelection one;
                    one.add(o.controller->cartItems(), 1);  // a beer
                    co_await splitToSeat(o.controller, api, QStringLiteral("/staff/1"), one, QStringLiteral("/seat/t2"),
                                         QStringLiteral("T2"));
                    break;
                }
                case Work::transfer:
                    co_await transferTable(o.controller, api, QStringLiteral("/staff/1"), QStringLiteral("/seat/t2"),
                                           QStringLiteral("T2"));
                    break;
                case Work::leave: co_await leaveTable(o, true); break;
                case Work::storno:
                    co_await printPendingCancellations(o);
                    break;
                case Work::specialBooking: co_await payCart(o); break;
                }
            } catch (const std::exception& e) {
                qInfo("work ended with %s", e.what());
            }
        }(race.work, [&] {
            if (race.work == Work::storno) {
                // a printed schnitzel taken away: its storno is queued behind the write
                spawn(till.c().removeFromCart(0));
                expected["Schnitzel"] = 1;
                minusMayBeDropped = true;  // refused when another till wrote first
            }
            return out();
        }(), api);
        if (special)
            WAIT_FOR(!bookings.empty(), "the special booking on its way");
        else if (race.work == Work::split || race.work == Work::transfer)
            WAIT_FOR(!f.bed.backend.requestsTo("/api/pos/cart-operations").empty(), "the move on its way");
        else
            WAIT_FOR(!till.gate->pending().empty(), "the work's write at the gate");

        // --- the second event
        switch (race.second) {
        case Second::back: spawn(leaveTable(out(), true)); break;
        case Second::pay: spawn(payCart(out())); break;
        case Second::addProduct: {
            OrderLines lines = till.c().cartItems();
            OrderScreenCartItem soup = newLine(QStringLiteral("/product/suppe"), 1, 5.5);
            soup.name = QStringLiteral("Suppe");
            lines.push_back(soup);
            QVERIFY(till.c().setCartItems(std::move(lines)));
            spawn([](QPointer<SeatSession> s) -> QCoro::Task<> {
                try {
                    if (s)
                        co_await s->saveCart();
                } catch (const std::exception&) {
                }
            }(session));
            expected["Suppe"] = 1;
            break;
        }
        case Second::minus:
            spawn(till.c().removeFromCart(0));
            expected["Schnitzel"] -= 1;
            minusMayBeDropped = true;  // moved away with the cart, or refused by the back end
            break;
        case Second::reopen: {
            // The screen closes and the seat is opened again at once: the
            // new screen attaches to the running session and sends.
            till.c().release();
            SeatSession* again = till.container->read(seatSessionsProvider)->open(QStringLiteral("b1"), seat, *till.container, till.gate);
            QCOMPARE(again, session.data());
            spawn(sendToKitchen(out()));
            break;
        }
        case Second::screenGone: till.c().release(); break;
        case Second::otherTill: {
            // Another till adds a soup to the seat's cart (or to the cart
            // where the move has taken it already).
            std::optional<Json> open = f.bed.store().openCartOfSeat(backendSeat);
            if (!open)
                open = f.bed.store().openCartOfSeat(QStringLiteral("/seat/t2"));
            QVERIFY(open);
            Json items = (*open)["items"];
            items.push_back(stored("/product/suppe", "Suppe", 1, 5.5, 7, std::nullopt));
            f.bed.store().writeCart(QString::fromStdString((*open)["id"].get<std::string>()), items);
            expected["Suppe"] = 1;
            break;
        }
        }

        // --- everything lands
        till.gate->setHolding(false);
        till.gate->flush();
        QVERIFY2(waitUntil([&] { return work.isReady(); }, 8000), "the work to end");
        QVERIFY2(waitUntil([&] { return !session || !session->isSaveChainBusy(); }, 8000), "the session's queue to run empty");
        till.gate->flush();
        QTest::qWait(150);  // tickets still on the wire
        QVERIFY(OrderTestBed::waitForSaves(till));
        // The waiter leaves the table (when the screen is still there): the
        // storno tickets and the new units go out now at the latest.
        if (session && session->isMounted()) {
            QCoro::Task<bool> leave = leaveTable(out(), true);
            QVERIFY2(waitUntil([&] { return leave.isReady(); }, 8000), "leaving to end");
            QVERIFY2(waitUntil([&] { return !session || !session->isSaveChainBusy(); }, 8000), "the leave ticket");
        }
        QVERIFY2(waitUntil([&] { return !session || !session->isSaveChainBusy(); }, 8000), "the storno of a closed screen");
        QTest::qWait(150);

        // --- each unit on the tickets once, and counted as printed on the server
        Units ticketed;
        Units cancelled;
        countTickets(f.kitchen, ticketed, cancelled);
        countTickets(f.bar, ticketed, cancelled);
        Units onServer;
        for (const Json& cart : f.bed.store().carts())
            if (cart["status"] != "completed")
                for (const Json& line : cart["items"])
                    onServer[QString::fromStdString(line["productName"].get<std::string>())] += line["quantity"].get<int>();
        Units printedOnServer;
        for (const Json& cart : f.bed.store().carts())
            for (const Json& line : cart["items"])
                printedOnServer[QString::fromStdString(line["productName"].get<std::string>())] += line.value("printedQuantity", 0);
        for (const QString& name : {QStringLiteral("Schnitzel"), QStringLiteral("Bier"), QStringLiteral("Suppe")}) {
            const int before = name == QLatin1String("Schnitzel") ? 2 : 0;  // on a ticket before the test
            const int onTickets = before + ticketed.value(name) - cancelled.value(name);
            const bool closed = special && printedOnServer.value(name) == 0;  // the seat was cleared after booking
            if (!closed)
                QVERIFY2(onTickets == printedOnServer.value(name),
                         qPrintable(QStringLiteral("%1: %2 on tickets (less storno), %3 counted printed on the server")
                                        .arg(name)
                                        .arg(onTickets)
                                        .arg(printedOnServer.value(name))));
            QVERIFY2(ticketed.value(name) <= expected.value(name) + (minusMayBeDropped ? 1 : 0),
                     qPrintable(QStringLiteral("%1 on tickets %2 times").arg(name).arg(ticketed.value(name))));
        }

        // --- no line lost or doubled
        Units booked;
        for (const Json& booking : bookings)
            for (const Json& item : booking["items"])
                booked[QString::fromStdString(item["productName"].get<std::string>())] += item["quantity"].get<int>();
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (race.work == Work::specialBooking && race.second == Second::otherTill && it.key() == QLatin1String("Suppe"))
                QEXPECT_FAIL("", "clearing the seat after a special booking is not versioned: a line another till wrote "
                                 "while the booking ran goes with it", Continue);
            const int held = onServer.value(it.key()) + booked.value(it.key());
            const bool ok = held == it.value() || (minusMayBeDropped && it.key() == QLatin1String("Schnitzel") && held == it.value() + 1);
            QVERIFY2(ok, qPrintable(QStringLiteral("%1: %2 held, %3 expected").arg(it.key()).arg(held).arg(it.value())));
        }

        // --- one open cart per seat, and the till shows the server's
        for (const QString& s : {backendSeat, QStringLiteral("/seat/t2")}) {
            int open = 0;
            for (const Json& cart : f.bed.store().carts())
                open += backend::seatKey(QString::fromStdString(cart["seatId"].get<std::string>())) == backend::seatKey(s) &&
                        cart["status"] != "completed";
            QVERIFY2(open <= 1, qPrintable(s + QStringLiteral(" has %1 open carts").arg(open)));
        }
        if (session && session->canEdit()) {
            const auto cart = f.bed.store().openCartOfSeat(backendSeat);
            const QString server = cart ? remoteCartItemsKey(Cart::fromJson(json::Value::fromObject(*cart)).items) : QString();
            QCOMPARE(cartItemsKey(session->cartItems()), server);
        }
    }

    // Another till moves the table while this one types: the refused write
    // brings back the cart of the other seat, which is not taken over. The
    // waiter is told, nothing lands on the other table's bill, and nothing
    // more is written for this seat.
    void aCartMovedAwayIsNotTakenOver()
    {
        Fixture f;
        f.bed.store().addCart(QStringLiteral("/seat/t1"), QStringLiteral("b1"),
                              Json::array({stored("/product/schnitzel", "Schnitzel", 1, 14.9, 10, 1)}));
        Till& till = f.bed.addTill(QStringLiteral("t1"));
        Fixture::configure(till);
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QSignalSpy moved(till.controller.data(), &SeatSession::seatMoved);

        TransferTableRequest move;
        move.branchId = QStringLiteral("/branch/b1");
        move.sourceSeatId = QStringLiteral("/seat/t1");
        move.targetSeatId = QStringLiteral("/seat/t2");
        move.staffId = QStringLiteral("/staff/2");
        awaitTask(CartOperationsService(till.container->read(apiClientProvider)).transferTable(std::move(move)));

        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine(QStringLiteral("/product/bier"), 2, 4.5))));
        auto save = startTask(till.c().saveCart());
        WAIT_FOR(save->done, "the refused write");
        QVERIFY(save->error);
        QCOMPARE(moved.count(), 1);
        QVERIFY(till.c().isSeatMoved());
        QVERIFY(till.noticeTexts().contains(QStringLiteral("Der Tisch wurde an einer anderen Kasse verschoben.")));
        QCOMPARE(f.bed.serverProducts(QStringLiteral("/seat/t2")), QStringList{QStringLiteral("/product/schnitzel")});
        QVERIFY(!f.bed.store().openCartOfSeat(QStringLiteral("/seat/t1")));

        // Nothing more is written for the seat, and the registry opens it afresh.
        auto again = startTask(till.c().saveCart());
        WAIT_FOR(again->done, "the second write");
        QVERIFY(again->error);
        QCOMPARE(f.bed.serverProducts(QStringLiteral("/seat/t2")), QStringList{QStringLiteral("/product/schnitzel")});
        QVERIFY(!till.container->read(seatSessionsProvider)->find(QStringLiteral("b1"), QStringLiteral("t1")));
    }

    // A "−" on a printed unit whose write is refused: the server's cart has
    // the unit again, so its storno ticket does not print.
    void aRefusedMinusQueuesNoStorno()
    {
        Fixture f;
        f.bed.store().addCart(QStringLiteral("/seat/t1"), QStringLiteral("b1"),
                              Json::array({stored("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        Till& till = f.bed.addTill(QStringLiteral("t1"));
        Fixture::configure(till);
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        const Json cart = *f.bed.store().openCartOfSeat(QStringLiteral("/seat/t1"));
        f.bed.store().writeCart(QString::fromStdString(cart["id"].get<std::string>()), cart["items"]);  // another till wrote
        auto minus = startTask(till.c().removeFromCart(0));
        WAIT_FOR(minus->done && !till.c().isSaveChainBusy(), "the refused write");
        QCOMPARE(till.c().cartItems().at(0).quantity, 2);
        QVERIFY(till.c().pendingCancellations().empty());
        QVERIFY(awaitTask(printPendingCancellations(OrderOutput::of(till.c(), *till.container))));
        QTest::qWait(100);
        QCOMPARE(f.kitchen.connectionCount(), 0);
    }

    // Two tills on one table, their requests reaching the server and their
    // answers coming back in a seeded random order: "Absenden" on both (one
    // of them after typing one more unit, or while the other splits a beer
    // off to another table). Each unit is on exactly one ticket and counted
    // printed on the server once.
    void twoTillsHandOverEachUnitOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("both send") << 0;
        QTest::newRow("one types, both send") << 1;
        QTest::newRow("one splits, the other sends") << 2;
    }
    void twoTillsHandOverEachUnitOnce()
    {
        QFETCH(int, mode);
        const int seeds = qEnvironmentVariableIntValue("VASKORINE_SESSION_SEEDS") > 0
                              ? qEnvironmentVariableIntValue("VASKORINE_SESSION_SEEDS")
                              : 25;
        for (int seed = 1; seed <= seeds; ++seed) {
            Fixture f;
            f.bed.store().addCart(QStringLiteral("/seat/t1"), QStringLiteral("b1"),
                                  Json::array({stored("/product/schnitzel", "Schnitzel", 3, 14.9, 10, std::nullopt),
                                               stored("/product/bier", "Bier", 2, 4.5, 20, std::nullopt)}));
            Till* tills[2] = {&f.bed.addTill(QStringLiteral("t1"), QStringLiteral("/staff/1"), QStringLiteral("till-a")),
                              &f.bed.addTill(QStringLiteral("t1"), QStringLiteral("/staff/2"), QStringLiteral("till-b"))};
            for (Till* t : tills) {
                Fixture::configure(*t);
                t->c().start();
                QVERIFY(OrderTestBed::waitForLoad(*t));
                t->gate->setHolding(true);
            }
            Units total{{"Schnitzel", 3}, {"Bier", 2}};
            if (mode == 1) {
                QVERIFY(tills[1]->c().setCartItems(increaseLine(tills[1]->c().cartItems(), 0, localNowIso(), 1)));
                spawn([](QPointer<SeatSession> s) -> QCoro::Task<> {
                    try {
                        if (s)
                            co_await s->saveCart();
                    } catch (const std::exception&) {
                    }
                }(tills[1]->controller));
                total["Schnitzel"] = 4;
            }
            QCoro::Task<OrderActionEnd> first = mode == 2 ? [](Till* t) -> QCoro::Task<OrderActionEnd> {
                order::SplitSelection beer;
                beer.add(t->c().cartItems(), 1);
                co_await splitToSeat(t->controller, t->container->read(apiClientProvider), QStringLiteral("/staff/1"), beer,
                                     QStringLiteral("/seat/t2"), QStringLiteral("T2"));
                co_return OrderActionEnd::nothing;
            }(tills[0])
                                                          : sendToKitchen(OrderOutput::of(tills[0]->c(), *tills[0]->container));
            QCoro::Task<OrderActionEnd> second = sendToKitchen(OrderOutput::of(tills[1]->c(), *tills[1]->container));

            // The seeded order of requests and answers.
            QRandomGenerator random{quint32(seed)};
            for (int step = 0; step < 400 && !(first.isReady() && second.isReady()); ++step) {
                Till* t = tills[random.bounded(2)];
                const auto pending = t->gate->pending();
                if (pending.empty()) {
                    waitUntil([&] { return !tills[0]->gate->pending().empty() || !tills[1]->gate->pending().empty() ||
                                           (first.isReady() && second.isReady()); },
                              50);
                    continue;
                }
                const auto& call = pending[random.bounded(int(pending.size()))];
                if (call->stage == GatedCall::Stage::waiting)
                    t->gate->send(call);
                else
                    t->gate->handOver(call);
            }
            for (Till* t : tills) {
                t->gate->setHolding(false);
                t->gate->flush();
            }
            QVERIFY2(waitUntil([&] { return first.isReady() && second.isReady(); }, 8000),
                     qPrintable(QStringLiteral("seed %1: the sends did not end").arg(seed)));
            for (Till* t : tills)
                QVERIFY(OrderTestBed::waitForSaves(*t));
            QTest::qWait(100);

            eachUnitHandedOverOnce(f, total, QStringLiteral("seed %1, ").arg(seed));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A till splits a beer off with what it last read, after the other till
    // handed both beers to the bar: the beer that moves was printed, although
    // the splitting till did not know it. Neither the split nor the splitting
    // till's next write may take that mark away (the beer would be ticketed
    // again at the other table).
    void aSplitKeepsWhatTheOtherTillHandedOver()
    {
        Fixture f;
        f.bed.store().addCart(QStringLiteral("/seat/t1"), QStringLiteral("b1"),
                              Json::array({stored("/product/schnitzel", "Schnitzel", 3, 14.9, 10, std::nullopt),
                                           stored("/product/bier", "Bier", 2, 4.5, 20, std::nullopt)}));
        Till& splitting = f.bed.addTill(QStringLiteral("t1"), QStringLiteral("/staff/1"), QStringLiteral("till-a"));
        Till& sending = f.bed.addTill(QStringLiteral("t1"), QStringLiteral("/staff/2"), QStringLiteral("till-b"));
        for (Till* t : {&splitting, &sending}) {
            Fixture::configure(*t);
            t->c().start();
            QVERIFY(OrderTestBed::waitForLoad(*t));
        }
        splitting.gate->setHolding(true);  // it reads nothing of the send

        QCoro::Task<OrderActionEnd> send = sendToKitchen(OrderOutput::of(sending.c(), *sending.container));
        WAIT_FOR(send.isReady(), "the other till's send");
        QVERIFY(OrderTestBed::waitForSaves(sending));

        order::SplitSelection beer;
        beer.add(splitting.c().cartItems(), 1);
        QCOMPARE(splitting.c().cartItems()[1].printedQuantity.value_or(0), 0);  // it has not seen the send
        auto moved = std::make_shared<bool>(false);
        spawn([](QPointer<SeatSession> s, std::shared_ptr<ApiClient> api, order::SplitSelection selection,
                 std::shared_ptr<bool> done) -> QCoro::Task<> {
            *done = co_await splitToSeat(s, api, QStringLiteral("/staff/1"), selection, QStringLiteral("/seat/t2"), QStringLiteral("T2"));
        }(splitting.controller, splitting.container->read(apiClientProvider), beer, moved));
        splitting.gate->setHolding(false);
        splitting.gate->flush();
        WAIT_FOR(*moved, "the split");

        // The splitting till goes on typing at its table: one more schnitzel.
        QVERIFY(splitting.c().setCartItems(increaseLine(splitting.c().cartItems(), 0, localNowIso(), 1)));
        spawn(splitting.c().saveCart());
        QVERIFY(OrderTestBed::waitForSaves(splitting));

        eachUnitHandedOverOnce(f, Units{{"Schnitzel", 4}, {"Bier", 2}}, QString());
        if (QTest::currentTestFailed())
            return;
        const auto beerLine = std::find_if(splitting.c().cartItems().begin(), splitting.c().cartItems().end(),
                                           [](const OrderScreenCartItem& l) { return l.name == QLatin1String("Bier"); });
        QVERIFY(beerLine != splitting.c().cartItems().end());
        QCOMPARE(beerLine->printedQuantity.value_or(0), 1);  // the till shows what the server holds
    }

private:
    // Every unit on a kitchen or bar ticket is counted printed on the server
    // and each unit is held once.
    static void eachUnitHandedOverOnce(Fixture& f, const Units& total, const QString& where)
    {
        Units ticketed;
        Units cancelled;
        countTickets(f.kitchen, ticketed, cancelled);
        countTickets(f.bar, ticketed, cancelled);
        Units printed;
        Units held;
        for (const Json& cart : f.bed.store().carts()) {
            if (cart["status"] == "completed")
                continue;
            for (const Json& line : cart["items"]) {
                const QString name = QString::fromStdString(line["productName"].get<std::string>());
                printed[name] += line.value("printedQuantity", 0);
                held[name] += line["quantity"].get<int>();
            }
        }
        for (const QString& name : {QStringLiteral("Schnitzel"), QStringLiteral("Bier")}) {
            const QString what = where + name + QStringLiteral(": ");
            QVERIFY2(ticketed.value(name) <= total.value(name),
                     qPrintable(what + QStringLiteral("%1 units on tickets of %2").arg(ticketed.value(name)).arg(total.value(name))));
            QVERIFY2(ticketed.value(name) == printed.value(name),
                     qPrintable(what + QStringLiteral("%1 on tickets, %2 counted printed").arg(ticketed.value(name)).arg(printed.value(name))));
            QVERIFY2(held.value(name) == total.value(name),
                     qPrintable(what + QStringLiteral("%1 held on the server").arg(held.value(name))));
        }
    }
};

VPOS_TEST_MAIN(SeatSessionRacesTest)
#include "test_seat_session_races.moc"
