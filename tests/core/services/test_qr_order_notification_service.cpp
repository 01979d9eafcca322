// The QR-order check against the fake back end's carts (versions, 409) and a
// fake network printer whose tickets are read back with the decoder: what is
// announced, what is printed for the kitchen, what the memory keeps and what
// the cart records as printed.
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/services/cart_service.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_transport.h"
#include "core/services/qr_order_notification_service.h"

#include "await.h"
#include "backend_fixture.h"
#include "core/utils/async.h"
#include "escpos_decoder.h"
#include "fake_printer.h"

#include <QRegularExpression>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

const QString kSeat = QStringLiteral("/seat/12");
const QString kKey = QStringLiteral("qr_notified_quantities");
const QString kBranchesKey = QStringLiteral("qr_notified_branches");

struct DemoProduct {
    const char* key;
    const char* name;
    double price;
};
const DemoProduct kProducts[] = {{"radler", "Radler 0,5 l", 4.7}, {"schnitzel", "Wiener Schnitzel", 16.9}};

// Cart lines from a short form, one per comma: "q2 radler" (2 by QR code),
// "t1 radler" (1 typed at the till), "q2p1 schnitzel+pommes" (1 of 2 printed,
// with a side).
Json linesFrom(const QString& shortForm)
{
    static const QRegularExpression form(QStringLiteral(R"(^([qt])(\d+)(?:p(\d+))? (\w+)(?:\+(\w+))?$)"));
    Json lines = Json::array();
    for (const QString& token : shortForm.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto m = form.match(token.trimmed());
        if (!m.hasMatch())
            qFatal("bad line %s", qPrintable(token));
        const DemoProduct* product = nullptr;
        for (const DemoProduct& p : kProducts)
            if (m.captured(4) == QLatin1String(p.key))
                product = &p;
        Json line{{"productId", "/product/" + m.captured(4).toStdString()},
                  {"productName", product->name},
                  {"quantity", m.captured(2).toInt()},
                  {"price", product->price},
                  {"tax", 10}};
        if (!m.captured(5).isEmpty())
            line["sides"] = Json::array({Json{{"id", "/side/" + m.captured(5).toStdString()}, {"name", "Pommes frites"}, {"price", 0.0}}});
        if (m.captured(1) == QLatin1String("q"))
            line["orderedViaQR"] = true;
        line["printedQuantity"] = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        lines.push_back(line);
    }
    return lines;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

Cart cartFrom(const Json& stored)
{
    return Cart::fromJson(json::parse(QByteArray::fromStdString(stored.dump())));
}

// The item lines of one ticket ("2x Radler 0,5 l"), joined by " | ".
QString ticketItems(const QByteArray& job)
{
    static const QRegularExpression item(QStringLiteral(R"(^\d+x )"));
    QStringList items;
    for (const QString& line : decodeEscPos(job).texts())
        if (item.match(line).hasMatch())
            items << line;
    return items.join(QStringLiteral(" | "));
}

}  // namespace

class QrOrderNotificationServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> m_fx;
    std::unique_ptr<FakeNetworkPrinter> m_printer;
    std::shared_ptr<QrOrderNotificationService> m_service;
    std::shared_ptr<CartService> m_carts;
    std::vector<NewQrOrderInfo> m_announced;
    bool m_failPut = false;
    QString m_cartId;

    backend::CartStore& store() { return m_fx->backend.carts(); }
    std::vector<Cart> carts() { return {cartFrom(*store().cart(m_cartId))}; }
    std::vector<Seat> seats() const { return {Seat{.id = QStringLiteral("12"), .name = QStringLiteral("Tisch 12")}}; }
    static std::shared_ptr<const MapData> mapOf(std::vector<Cart> carts, std::vector<Seat> seats)
    {
        auto map = std::make_shared<MapData>();
        map->seats = std::move(seats);
        map->carts = std::move(carts);
        return map;
    }

    QrOrderCheck check(std::function<QCoro::Task<std::optional<PrinterService>>()> printer = {})
    {
        if (!printer) {
            printer = [this]() -> QCoro::Task<std::optional<PrinterService>> {
                co_return PrinterService(m_printer->address(), m_printer->port());
            };
        }
        return {.branchId = QStringLiteral("/branch/1"),
                .map = mapOf(carts(), seats()),
                .cartService = m_carts,
                .printer = std::move(printer),
                .announce = [this](const NewQrOrderInfo& order) { m_announced.push_back(order); },
                .stillShown = [] { return true; }};
    }

    // The check as the table map runs it, and the signal's second pulse.
    std::vector<NewQrOrderInfo> runCheck(QrOrderCheck c)
    {
        auto found = await(m_service->runCheck(std::move(c)));
        m_fx->platform.clock().advance(100ms);
        return found;
    }

    // What the stored memory holds, as "radler=2,schnitzel+pommes=1".
    QString memory() const
    {
        const std::optional<QString> stored = m_fx->platform.preferences().getString(kKey);
        if (!stored)
            return QStringLiteral("<none>");
        QStringList entries;
        for (const json::Member& m : json::parse(stored->toUtf8()).members()) {
            QString key = m.name().mid(m_cartId.size() + 1).remove(QStringLiteral("/product/")).remove(QStringLiteral("/side/"));
            key.replace(QLatin1Char('_'), QLatin1Char('+'));
            if (key.endsWith(QLatin1Char('+')))
                key.chop(1);
            entries << key + QLatin1Char('=') + QString::number(m.value.toInt());
        }
        entries.sort();
        return entries.join(QLatin1Char(','));
    }

    // The cart's printedQuantity per line, as "2,0".
    QString printed()
    {
        QStringList out;
        const Json cart = *store().cart(m_cartId);
        for (const Json& line : cart.at("items"))
            out << QString::number(line.value("printedQuantity", 0));
        return out.join(QLatin1Char(','));
    }

    // The check of one branch's map with these carts of the store.
    QrOrderCheck checkOf(const QString& branchId, const QStringList& cartIds)
    {
        QrOrderCheck c{.branchId = branchId,
                       .cartService = m_carts,
                       .printer = [this]() -> QCoro::Task<std::optional<PrinterService>> {
                           co_return PrinterService(m_printer->address(), m_printer->port());
                       },
                       .announce = [this](const NewQrOrderInfo& order) { m_announced.push_back(order); },
                       .stillShown = [] { return true; }};
        std::vector<Cart> carts;
        std::vector<Seat> seats;
        for (const QString& id : cartIds) {
            carts.push_back(cartFrom(*store().cart(id)));
            seats.push_back(Seat{.id = carts.back().seatId, .name = carts.back().seatId});
        }
        c.map = mapOf(std::move(carts), std::move(seats));
        return c;
    }
    QString addCart(const char* seat, const char* branch, const char* lines, const char* status = "active")
    {
        return QString::fromStdString(
            store().addCart(QString::fromLatin1(seat), QString::fromLatin1(branch), linesFrom(QString::fromLatin1(lines)),
                            QString::fromLatin1(status))
                .at("id")
                .get<std::string>());
    }
    // The stored memory's keys, and the stored branches as "branch: cart cart".
    QStringList storedKeys() const
    {
        QStringList keys;
        if (const std::optional<QString> stored = m_fx->platform.preferences().getString(kKey))
            for (const json::Member& m : json::parse(stored->toUtf8()).members())
                keys << m.name();
        keys.sort();
        return keys;
    }
    QStringList storedBranches() const
    {
        QStringList out;
        if (const std::optional<QString> stored = m_fx->platform.preferences().getString(kBranchesKey))
            for (const json::Member& m : json::parse(stored->toUtf8()).members())
                out << m.name() + QStringLiteral(": ") + m.value.toStringList().join(QLatin1Char(' '));
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<BackendFixture>();
        printing::PrinterAvailability::clear();
        m_printer = std::make_unique<FakeNetworkPrinter>();
        m_service = std::make_shared<QrOrderNotificationService>();
        m_carts = std::make_shared<CartService>(m_fx->backend.baseUrl());
        m_announced.clear();
        m_failPut = false;
        store();   // the cart routes first: the marking's route below replaces theirs
        m_fx->backend.route("PUT", "/api/pos/cart", [this](const Request& r) {
            return m_failPut ? Response::error(500, QStringLiteral("kaputt")) : store().updateCart(r);
        });
    }
    void cleanup()
    {
        m_service.reset();
        m_printer.reset();
        m_fx.reset();
    }

    // Two checks of one cart, with what goes wrong in the first and what the
    // guest orders in between: the tickets the kitchen gets, what the cart
    // records as printed and what the memory keeps after each check.
    void theCheck_data()
    {
        QTest::addColumn<QString>("lines");       // the cart at the first check
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("trouble");     // of the first check: refuse, noprinter, nosave, nomark, conflict
        QTest::addColumn<QString>("change");      // the cart's lines before the second check ("" unchanged)
        QTest::addColumn<QString>("ticket1");
        QTest::addColumn<QString>("printed1");
        QTest::addColumn<QString>("memory1");
        QTest::addColumn<QString>("ticket2");
        QTest::addColumn<QString>("printed2");
        QTest::addColumn<QString>("memory2");
        QTest::addColumn<int>("announced");       // announcements over both checks

        QTest::newRow("new line") << "q2 radler" << "active" << "" << ""
                                  << "2x Radler 0,5 l" << "2" << "radler=2" << "" << "2" << "radler=2" << 1;
        QTest::newRow("new line of a cart at checkout, with a side")
            << "q1 schnitzel+pommes" << "checkout" << "" << "" << "1x Wiener Schnitzel" << "1" << "schnitzel+pommes=1"
            << "" << "1" << "schnitzel+pommes=1" << 1;
        QTest::newRow("raised quantity") << "q2 radler" << "active" << "" << "q3p2 radler"
                                         << "2x Radler 0,5 l" << "2" << "radler=2" << "1x Radler 0,5 l" << "3" << "radler=3" << 2;
        QTest::newRow("lowered quantity") << "q3 radler" << "active" << "" << "q1p1 radler"
                                          << "3x Radler 0,5 l" << "3" << "radler=3" << "" << "1" << "radler=1" << 1;
        QTest::newRow("same key twice: one ticket, no endless announcement")
            << "q2 radler, q1 radler" << "active" << "" << ""
            << "3x Radler 0,5 l" << "2,1" << "radler=3" << "" << "2,1" << "radler=3" << 1;
        QTest::newRow("other sides are another key")
            << "q1 schnitzel, q1 schnitzel+pommes" << "active" << "" << ""
            << "1x Wiener Schnitzel | 1x Wiener Schnitzel" << "1,1" << "schnitzel+pommes=1,schnitzel=1" << "" << "1,1"
            << "schnitzel+pommes=1,schnitzel=1" << 1;
        QTest::newRow("printed already: sent from the order screen")
            << "q2p2 radler" << "active" << "" << "" << "" << "2" << "radler=2" << "" << "2" << "radler=2" << 0;
        QTest::newRow("a line typed at the till is never announced nor marked")
            << "t2 radler, q1 radler" << "active" << "" << ""
            << "1x Radler 0,5 l" << "0,1" << "radler=1" << "" << "0,1" << "radler=1" << 1;
        QTest::newRow("a completed cart is never announced")
            << "q2 radler" << "completed" << "" << "" << "" << "0" << "<none>" << "" << "0" << "<none>" << 0;
        QTest::newRow("failed print then retry")
            << "q2 radler" << "active" << "refuse" << ""
            << "" << "0" << "<none>" << "2x Radler 0,5 l" << "2" << "radler=2" << 1;
        QTest::newRow("no printer then one")
            << "q2 radler" << "active" << "noprinter" << ""
            << "" << "0" << "<none>" << "2x Radler 0,5 l" << "2" << "radler=2" << 1;
        QTest::newRow("failed save then retry: the marking keeps the kitchen from a second ticket")
            << "q2 radler" << "active" << "nosave" << ""
            << "2x Radler 0,5 l" << "2" << "<none>" << "" << "2" << "radler=2" << 1;
        QTest::newRow("failed save and failed marking: printed again, never lost")
            << "q2 radler" << "active" << "nosave,nomark" << ""
            << "2x Radler 0,5 l" << "0" << "<none>" << "2x Radler 0,5 l" << "2" << "radler=2" << 1;
        QTest::newRow("failed marking alone: the order screen sends the rest")
            << "q2 radler" << "active" << "nomark" << ""
            << "2x Radler 0,5 l" << "0" << "radler=2" << "" << "0" << "radler=2" << 1;
        QTest::newRow("409 on the marking: the back end's cart, only this ticket's QR lines")
            << "q2 radler" << "active" << "conflict" << ""
            << "2x Radler 0,5 l" << "2,0" << "radler=2" << "" << "2,0" << "radler=2" << 1;
    }
    void theCheck()
    {
        QFETCH(QString, lines);
        QFETCH(QString, status);
        QFETCH(QString, trouble);
        QFETCH(QString, change);
        QFETCH(QString, ticket1);
        QFETCH(QString, printed1);
        QFETCH(QString, memory1);
        QFETCH(QString, ticket2);
        QFETCH(QString, printed2);
        QFETCH(QString, memory2);
        QFETCH(int, announced);

        m_cartId = QString::fromStdString(store().addCart(kSeat, "/branch/1", linesFrom(lines), status).at("id").get<std::string>());
        auto& prefs = m_fx->platform.preferences();

        // First check, with its trouble.
        const QStringList troubles = trouble.split(QLatin1Char(','), Qt::SkipEmptyParts);
        FakeNetworkPrinter refusing(FakeNetworkPrinter::Mode::refuse, QStringLiteral("127.0.0.2"));
        prefs.failWrites = troubles.contains(QLatin1String("nosave"));
        m_failPut = troubles.contains(QLatin1String("nomark"));
        std::function<QCoro::Task<std::optional<PrinterService>>()> printer;
        if (troubles.contains(QLatin1String("refuse"))) {
            printer = [&]() -> QCoro::Task<std::optional<PrinterService>> {
                co_return PrinterService(refusing.address(), refusing.port());
            };
        } else if (troubles.contains(QLatin1String("noprinter"))) {
            printer = []() -> QCoro::Task<std::optional<PrinterService>> { co_return std::nullopt; };
        } else if (troubles.contains(QLatin1String("conflict"))) {
            // Another till adds a line of the same product while the ticket prints.
            printer = [this]() -> QCoro::Task<std::optional<PrinterService>> {
                Json items = store().cart(m_cartId)->at("items");
                items.push_back(linesFrom(QStringLiteral("t1 radler"))[0]);
                store().writeCart(m_cartId, items);
                co_return PrinterService(m_printer->address(), m_printer->port());
            };
        }
        runCheck(check(printer));
        QCOMPARE(m_printer->jobs().empty() ? QString() : ticketItems(m_printer->lastJob()), ticket1);
        QCOMPARE(printed(), printed1);
        QCOMPARE(memory(), memory1);

        // Second check: the printer works, the guest may have ordered more.
        prefs.failWrites = false;
        m_failPut = false;
        const std::size_t jobsBefore = m_printer->jobs().size();
        if (!change.isEmpty())
            store().writeCart(m_cartId, linesFrom(change));
        runCheck(check());
        QCOMPARE(m_printer->jobs().size() > jobsBefore ? ticketItems(m_printer->lastJob()) : QString(), ticket2);
        QCOMPARE(m_printer->jobs().size() - jobsBefore, std::size_t(ticket2.isEmpty() ? 0 : 1));
        QCOMPARE(printed(), printed2);
        QCOMPARE(memory(), memory2);

        QCOMPARE(int(m_announced.size()), announced);
        // Each announcement check gives two heavy pulses.
        const auto& pulses = m_fx->platform.haptics().calls;
        QCOMPARE(int(pulses.size()), 2 * announced);
        QVERIFY(std::all_of(pulses.begin(), pulses.end(), [](auto k) { return k == platform::HapticKind::Heavy; }));
    }

    // The ticket the kitchen gets and what the announcement shows; a seat is
    // found by its id with or without "/seat/"; unknown, its id stands in.
    void theTicketAndTheAnnouncement_data()
    {
        QTest::addColumn<QString>("cartSeat");
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QString>("table");
        QTest::newRow("cart /seat/12, seat 12") << "/seat/12" << "12" << "Tisch 12";
        QTest::newRow("cart /seat/12, seat /seat/12") << "/seat/12" << "/seat/12" << "Tisch 12";
        QTest::newRow("cart 12, seat /seat/12") << "12" << "/seat/12" << "Tisch 12";
        QTest::newRow("no such seat") << "/seat/99" << "12" << "99";
    }
    void theTicketAndTheAnnouncement()
    {
        QFETCH(QString, cartSeat);
        QFETCH(QString, seatId);
        QFETCH(QString, table);
        Json lines = linesFrom(QStringLiteral("q2 schnitzel+pommes, q1 radler"));
        lines[0]["notes"] = "ohne Zitrone";
        m_cartId = QString::fromStdString(store().addCart(cartSeat, "/branch/1", lines).at("id").get<std::string>());
        QrOrderCheck c = check();
        c.map = mapOf(carts(), {Seat{.id = seatId, .name = QStringLiteral("Tisch 12")}});

        const auto found = runCheck(c);
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(m_announced.size(), std::size_t(1));
        QCOMPARE(m_announced[0].seatName, table);
        QCOMPARE(m_announced[0].seatId, cartSeat);
        QCOMPARE(m_announced[0].articleCount(), 3);

        QCOMPARE(m_printer->jobs().size(), std::size_t(1));
        const PrintedDocument ticket = decodeEscPos(m_printer->lastJob());
        QVERIFY2(ticket.errors.isEmpty(), qPrintable(ticket.errors.join('\n')));
        QCOMPARE(ticket.lines.front().text, QStringLiteral("Tisch: ") + table);
        QVERIFY(ticket.lines.front().isDouble());
        QVERIFY(ticket.indexOfLine(QStringLiteral("Mitarbeiter: QR-Code Gast")) >= 0);
        QVERIFY(ticket.indexOfLine(QStringLiteral("14.03.2026 12:00")) >= 0);
        const int schnitzel = ticket.indexOfLine(QStringLiteral("2x Wiener Schnitzel"));
        QVERIFY(schnitzel >= 0);
        QCOMPARE(ticket.lines[std::size_t(schnitzel) + 1].text, QStringLiteral("  > ohne Zitrone"));
        QCOMPARE(ticket.lines[std::size_t(schnitzel) + 2].text, QStringLiteral("  + Pommes frites"));
        QVERIFY(ticket.indexOfLine(QStringLiteral("1x Radler 0,5 l")) >= 0);
        QVERIFY(ticket.endsWithCut());
        QVERIFY(m_fx->logged(QStringLiteral("[QrOrderNotification] Printed order for ") + table));
    }

    // A check that starts while another runs finds nothing: one ticket per
    // order, also while the first check still waits for its printer.
    void oneTicketPerOrderAcrossTwoConcurrentChecks()
    {
        m_cartId = QString::fromStdString(store().addCart(kSeat, "/branch/1", linesFrom("q2 radler")).at("id").get<std::string>());
        std::vector<NewQrOrderInfo> first, second;
        bool firstDone = false, secondDone = false;
        auto run = [](QCoro::Task<std::vector<NewQrOrderInfo>> task, std::vector<NewQrOrderInfo>& out,
                      bool& done) -> QCoro::Task<> {
            out = co_await std::move(task);
            done = true;
        };
        spawn(run(m_service->runCheck(check()), first, firstDone));
        spawn(run(m_service->runCheck(check()), second, secondDone));
        QVERIFY(QTest::qWaitFor([&] { return firstDone && secondDone; }, 10000));
        m_fx->platform.clock().advance(100ms);
        QCOMPARE(first.size(), std::size_t(1));
        QVERIFY(second.empty());
        QCOMPARE(m_printer->jobs().size(), std::size_t(1));
        QCOMPARE(m_announced.size(), std::size_t(1));

        // Once it is done, the next check knows the order.
        QVERIFY(runCheck(check()).empty());
        QCOMPARE(m_printer->jobs().size(), std::size_t(1));
    }

    // Leaving the table map before the announcement: nothing shown, nothing
    // printed, and the order is still new for the next check.
    void aCheckOfALeftScreenKeepsTheOrderNew()
    {
        m_cartId = QString::fromStdString(store().addCart(kSeat, "/branch/1", linesFrom("q1 radler")).at("id").get<std::string>());
        QrOrderCheck gone = check();
        gone.stillShown = [] { return false; };
        QVERIFY(runCheck(gone).empty());
        QVERIFY(m_announced.empty());
        QVERIFY(m_printer->jobs().empty());

        QCOMPARE(runCheck(check()).size(), std::size_t(1));
        QCOMPARE(m_announced.size(), std::size_t(1));
        QCOMPARE(m_printer->jobs().size(), std::size_t(1));
    }

    // A stored memory that cannot be read starts afresh with a log line
    // instead of failing every check; entries of this branch's carts that are
    // no longer open are dropped from the store.
    void theStoredMemory_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("not JSON") << "{kaputt" << true;
        QTest::newRow("not an object") << "[1,2]" << true;
        QTest::newRow("not whole numbers") << R"({"x_y_": 1.5})" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a paid cart's entry") << R"({"/cart/alt_/product/radler_": 4})" << false;
    }
    void theStoredMemory()
    {
        QFETCH(QString, stored);
        QFETCH(bool, corrupt);
        m_fx->platform.preferences().setString(kKey, stored);
        m_fx->platform.preferences().setString(kBranchesKey, R"({"/branch/1": ["/cart/alt"]})");
        m_cartId = QString::fromStdString(store().addCart(kSeat, "/branch/1", linesFrom("q1 radler")).at("id").get<std::string>());

        QCOMPARE(runCheck(check()).size(), std::size_t(1));
        QCOMPARE(m_printer->jobs().size(), std::size_t(1));
        QCOMPARE(m_fx->loggedStartingWith(QStringLiteral("[QrOrderNotification] ⚠️ Stored QR announcements unreadable")), corrupt);
        QCOMPARE(memory(), QStringLiteral("radler=1"));
        QVERIFY(m_service->isLoaded());
    }

    // A store that cannot be read fails the check (logged); the next check
    // reads it again.
    void anUnreadableStoreIsReadAgainByTheNextCheck()
    {
        m_cartId = QString::fromStdString(store().addCart(kSeat, "/branch/1", linesFrom("q1 radler")).at("id").get<std::string>());
        m_fx->platform.preferences().failReads = true;
        QVERIFY(runCheck(check()).empty());
        QVERIFY(m_fx->loggedStartingWith(QStringLiteral("[QrOrderNotification] ❌ QR order check failed: ")));
        QVERIFY(!m_service->isLoaded());
        m_fx->platform.preferences().failReads = false;
        QCOMPARE(runCheck(check()).size(), std::size_t(1));
        QCOMPARE(m_printer->jobs().size(), std::size_t(1));
    }
    // One till serves two branches and shares one memory between them. A
    // check of one branch leaves the other branch's orders in it: an order
    // whose marking in the cart failed is neither announced nor printed again
    // when the till comes back to its branch, also after a restart. Only the
    // branch's own carts that are no longer open are forgotten.
    void eachBranchForgetsOnlyItsOwnCarts_data()
    {
        QTest::addColumn<bool>("restart");   // a fresh service (the till started again) for every check
        QTest::newRow("one session") << false;
        QTest::newRow("started again before every check") << true;
    }
    void eachBranchForgetsOnlyItsOwnCarts()
    {
        QFETCH(bool, restart);
        const QString wien = QStringLiteral("/branch/wien"), graz = QStringLiteral("/branch/graz");
        const QString wienCart = addCart("/seat/w1", "/branch/wien", "q2 radler");
        const QString grazCart = addCart("/seat/g1", "/branch/graz", "q1 schnitzel");
        const QString wienKey = wienCart + QStringLiteral("_/product/radler_");
        const QString grazKey = grazCart + QStringLiteral("_/product/schnitzel_");
        auto run = [&](const QString& branch, const QStringList& carts) {
            if (restart)
                m_service = std::make_shared<QrOrderNotificationService>();
            return runCheck(checkOf(branch, carts)).size();
        };

        // Wien: the ticket prints; marking it in the cart fails.
        m_failPut = true;
        QCOMPARE(run(wien, {wienCart}), std::size_t(1));
        m_failPut = false;
        QCOMPARE(store().cart(wienCart)->at("items")[0].value("printedQuantity", 0), 0);
        QCOMPARE(storedBranches(), QStringList{QStringLiteral("/branch/wien: ") + wienCart});

        // Graz, then Wien again: the Wien order is not announced or printed a second time.
        QCOMPARE(run(graz, {grazCart}), std::size_t(1));
        QCOMPARE(storedKeys(), sorted({grazKey, wienKey}));
        QCOMPARE(run(wien, {wienCart}), std::size_t(0));
        QCOMPARE(m_printer->jobs().size(), std::size_t(2));
        QCOMPARE(m_announced.size(), std::size_t(2));

        // Wien's cart is paid and leaves its map: Wien forgets it, Graz's order stays known.
        store().writeCart(wienCart, linesFrom(QStringLiteral("q2 radler")), QStringLiteral("completed"));
        QCOMPARE(run(wien, {}), std::size_t(0));
        QCOMPARE(storedKeys(), QStringList{grazKey});
        QCOMPARE(storedBranches(), QStringList{QStringLiteral("/branch/graz: ") + grazCart});
        QCOMPARE(run(graz, {grazCart}), std::size_t(0));
        QCOMPARE(m_printer->jobs().size(), std::size_t(2));
    }

    // A memory stored before the branches were kept beside it: its entries
    // belong to no branch until their cart shows on a branch's map, and until
    // then no check forgets them.
    void entriesOfUnknownBranchAreKeptUntilTheirCartShows()
    {
        const QString open = addCart("/seat/w1", "/branch/wien", "q2 radler");
        const QString paid = addCart("/seat/w2", "/branch/wien", "q1 radler", "completed");
        const QString elsewhere = QStringLiteral("/cart/graz-7");
        const QString openKey = open + QStringLiteral("_/product/radler_");
        const QString paidKey = paid + QStringLiteral("_/product/radler_");
        const QString elsewhereKey = elsewhere + QStringLiteral("_/product/radler_");
        m_fx->platform.preferences().setString(
            kKey, QStringLiteral(R"({"%1": 2, "%2": 1, "%3": 5})").arg(openKey, paidKey, elsewhereKey));

        // Wien's map lists the open cart and the paid one: the first is known
        // (nothing announced), the second forgotten; the Graz cart stays.
        QVERIFY(runCheck(checkOf(QStringLiteral("/branch/wien"), {open, paid})).empty());
        QVERIFY(m_printer->jobs().empty());
        QCOMPARE(storedKeys(), sorted({openKey, elsewhereKey}));

        // The open cart is paid too: gone with Wien's next check; the Graz cart still stays.
        QVERIFY(runCheck(checkOf(QStringLiteral("/branch/wien"), {})).empty());
        QCOMPARE(storedKeys(), QStringList{elsewhereKey});
    }
};

VPOS_TEST_MAIN(QrOrderNotificationServiceTest)
#include "test_qr_order_notification_service.moc"
