// A service at the demo restaurant from the first tap to the paid bill,
// driven through the till's screens as the staff taps them, against the demo
// back end, the virtual receipt printer and the virtual card terminal (each
// on a free port of 127.0.0.1): in Graz, whose kitchen and bar print, table 2
// is opened on the table map, gets a schnitzel with its sides and lemonades
// with their bottle deposit, and "Absenden" sends them to kitchen and bar; a
// second till joins the table and adds a beer, which this till sends; the
// table is paid in cash with a voucher from its menu on the map and is free
// again; then table 3 is paid by card on the terminal ("Bezahlen" at the
// table). What the printer wrote is read back as the staff would read it.
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/providers/map_provider.h"
#include "core/providers/printer_provider.h"
#include "core/providers/staff_provider.h"
#include "core/services/cart_service.h"
#include "core/services/printing/printer_transport.h"
#include "core/services/seat_presence_service.h"
#include "core/state/provider.h"
#include "demo_backend.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"
#include "features/order/presentation/order_screen.h"
#include "features/order/services/order_cart_backend.h"
#include "features/order/widgets/catalog_pane.h"
#include "features/order/widgets/product_tile_view.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "shared/widgets/material_text_field.h"
#include "virtual_card_terminal.h"
#include "virtual_printer.h"

#include "await.h"
#include "fake_backend.h"
#include "screen_harness.h"
#include "test_platform.h"
#include "ui/demo_till.h"
#include "ui/ui_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The whole till runs with sanitizers and the real clock beside other tests:
// a step may take a while on a busy machine.
constexpr int kStepMs = 20000;

const QString kBranch = QStringLiteral("graz");

// The second till's sign-in: Julia Brunner in Graz, as that till has it.
class SignedInTill : public AuthNotifier {
public:
    SignedInTill() : AuthNotifier(nullptr)
    {
        User user{.id = "/user/demo", .email = "demo@goldener-hirsch.example", .firstName = "Eva", .lastName = "Leitner",
                  .role = "admin", .branches = std::nullopt};
        setState(state::AsyncValue<AuthState>::data(
            AuthState{user, QStringLiteral("/branch/graz"), QStringLiteral("/staff/2003"), false, std::nullopt}));
    }
};

// The printed lines of a job's text file, each without the paper's edges
// and the style notes beside them, trimmed.
QStringList paperLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype first = line.indexOf(QLatin1Char('|'));
        const qsizetype last = line.lastIndexOf(QLatin1Char('|'));
        if (first < 0 || last <= first)
            continue;
        lines << line.mid(first + 1, last - first - 1).trimmed();
    }
    return lines;
}

}  // namespace

class ServiceLoopTest : public QObject {
    Q_OBJECT

    // --- finding and tapping, as on the screen ---

    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        return m_till ? m_till->shown<T>(name) : nullptr;
    }
    void waitForShown(const QString& name)
    {
        waitFor([&] { return shown(name) != nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" to show"), kStepMs);
    }
    void tap(const QString& name) { m_till->tap(name); }
    QString text(const QString& name) const { return m_till->text(name); }
    template <class Screen>
    Screen* page() const
    {
        return m_till ? qobject_cast<Screen*>(m_till->page()) : nullptr;
    }

    // --- the table map ---

    std::optional<bool> occupied(const QString& seatId) const
    {
        if (!m_till)
            return std::nullopt;
        for (SeatTileGrid* g : m_till->app().findChildren<SeatTileGrid*>())
            if (g->isVisible())
                for (const SeatTile& tile : g->tiles())
                    if (tile.seatId == seatId)
                        return tile.state.occupied;
        return std::nullopt;
    }
    // The map as it stands after the latest load.
    void waitForMap()
    {
        m_till->waitForLocation(QStringLiteral("/map/") + kBranch);
        waitFor([&] { return !m_till->container().read(mapDataProvider(kBranch)).isLoading(); }, QStringLiteral("the map's data"),
                kStepMs);
    }
    void openTable(const QString& seatKey)
    {
        waitForMap();
        tap(QStringLiteral("seat-/seat/") + seatKey);
        m_till->waitForLocation(QStringLiteral("/order/") + kBranch + QLatin1Char('/') + seatKey);
        waitFor([&] { return order() && order()->controller().canEdit(); }, QStringLiteral("the cart of ") + seatKey, kStepMs);
        waitFor([&] { return order()->catalogPane()->isVisible() && !order()->catalogPane()->tiles()->productIds().isEmpty(); },
                QStringLiteral("the catalogue"), kStepMs);
    }
    // Holds the table's tile until its menu opens, then lets go.
    void holdTable(const QString& seatKey)
    {
        const QString name = QStringLiteral("seat-/seat/") + seatKey;
        waitFor([&] { return occupied(QStringLiteral("/seat/") + seatKey) == std::optional<bool>(true); },
                seatKey + QStringLiteral(" shown occupied"), kStepMs);
        auto* tile = shown<QAbstractButton>(name);
        QVERIFY(tile);
        const QPoint at = tile->rect().center();
        QTest::mousePress(tile, Qt::LeftButton, {}, at);
        waitFor([&] { return shown(QStringLiteral("seatMenu")) != nullptr; }, QStringLiteral("the menu of ") + seatKey, kStepMs);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
    }

    // --- the order screen ---

    OrderScreen* order() const { return page<OrderScreen>(); }
    void tapProduct(const QString& metaKey, const QString& categoryKey, const QString& productKey)
    {
        tap(QStringLiteral("metaTab-/meta-category/") + metaKey);
        tap(QStringLiteral("categoryTab-/category/") + categoryKey);
        ProductTileView* tiles = order()->catalogPane()->tiles();
        const QString id = QStringLiteral("/product/") + productKey;
        waitFor([&] { return tiles->tileRect(id).isValid(); }, QStringLiteral("the tile of ") + productKey, kStepMs);
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->tileRect(id).center());
    }
    void tick(const QString& name)
    {
        waitFor([&] { return shown<QCheckBox>(name) != nullptr; }, QStringLiteral("the choice \"") + name + QLatin1Char('"'),
                kStepMs);
        QTest::mouseClick(shown<QCheckBox>(name), Qt::LeftButton);
        QVERIFY2(shown<QCheckBox>(name)->isChecked(), qPrintable(name));
    }
    // "product × units" of the screen's lines.
    QStringList lines() const
    {
        QStringList out;
        for (const OrderScreenCartItem& line : order()->controller().cartItems())
            out << line.name + QStringLiteral(" × ") + QString::number(line.quantity);
        return out;
    }
    void waitForSavedLines(const QStringList& expected)
    {
        waitFor([&] { return order() && lines() == expected && !order()->controller().isSaveChainBusy(); },
                QStringLiteral("the lines ") + expected.join(QStringLiteral(", ")), kStepMs);
    }
    // "Absenden": the new units to kitchen and bar, then back to the map.
    void send() { tap(QStringLiteral("cartSend")); }

    // --- the printer ---

    // Waits for `count` more jobs and returns their papers.
    QList<QStringList> nextPrintouts(int count, const QString& what)
    {
        const qsizetype from = m_read;
        waitFor([&] { return m_printouts.size() >= from + count; }, what, kStepMs);
        m_read = from + count;
        return m_printouts.mid(from, count);
    }
    static QString paper(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }
    // A whole line of the paper matches the pattern.
    static bool hasLine(const QStringList& paper, const QString& pattern)
    {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        return std::any_of(paper.begin(), paper.end(), [&](const QString& line) { return whole.match(line).hasMatch(); });
    }
    static const QStringList* withLine(const QList<QStringList>& jobs, const QString& line)
    {
        for (const QStringList& job : jobs)
            if (job.contains(line))
                return &job;
        return nullptr;
    }
    // A ticket's products ("2x Cola") and their sides ("+ Eis"), in order.
    static QStringList ticketItems(const QStringList& ticket)
    {
        static const QRegularExpression item(QStringLiteral("^(\\d+x |\\+ )"));
        QStringList items;
        for (const QString& line : ticket)
            if (item.match(line).hasMatch())
                items << line;
        return items;
    }

private Q_SLOTS:
    void init()
    {
        printing::PrinterAvailability::clear();
        m_platform = std::make_unique<TestPlatform>();
        // Real time: presence reports, re-reads, the long press and the pages' pauses run as on the till.
        m_platform->useRealClock();
        QVERIFY(m_printerDir.isValid());
        m_printer = std::make_unique<printout::VirtualPrinter>(printout::VirtualPrinterOptions{.outputDir = m_printerDir.path()});
        connect(m_printer.get(), &printout::VirtualPrinter::jobWritten, this,
                [this](int, const QString& basePath, const QString&) {
                    QFile file(basePath + QStringLiteral(".txt"));
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    m_printouts << paperLines(QString::fromUtf8(file.readAll()));
                });
        connect(m_printer.get(), &printout::VirtualPrinter::jobFailed, this,
                [](int number, const QString& reason) { QFAIL(qPrintable(QString::number(number) + QLatin1Char(' ') + reason)); });
        QVERIFY(m_printer->listen(0));
        m_terminal = std::make_unique<VirtualCardTerminal>();
        QVERIFY(m_terminal->listen());
        demo::DemoOptions options;
        options.printerPort = m_printer->port();
        options.zvtHost = QStringLiteral("127.0.0.1");
        options.zvtPort = m_terminal->port();
        m_demo = startDemoBackend(*m_platform, options);
        // Graz's back end names no receipt printer: this till has its own, set up in its settings.
        await(saveUseBackendPrinterSettings(false));
        await(savePrinterConfig(QStringLiteral("127.0.0.1"), m_printer->port()));
    }
    void cleanup()
    {
        if (m_secondTill) {
            QPointer<SeatSession> till = m_secondTill;
            m_secondTill->release();
            if (!QTest::qWaitFor([&] { return till.isNull(); }, 5000))
                qWarning("the second till's writes still ran at the end");
        }
        m_secondContainer.reset();
        m_till.reset();
        m_demo.reset();
        m_terminal.reset();
        m_printer.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aTableFromTheFirstOrderToThePaidBill()
    {
        // The till starts and Katharina Pichler signs in at Graz.
        m_till = std::make_unique<DemoTill>();
        m_till->signIn(QStringLiteral("/branch/graz"), QStringLiteral("/staff/2001"));
        waitForMap();
        QCOMPARE(occupied(QStringLiteral("/seat/graz-t2")), std::optional<bool>(false));

        // Table 2: a schnitzel with fries and cranberries, two lemonades with their bottle deposit.
        openTable(QStringLiteral("graz-t2"));
        tapProduct(QStringLiteral("speisen"), QStringLiteral("hauptspeisen"), QStringLiteral("schnitzel"));
        tick(QStringLiteral("side-/side-group/beilage|/side/pommes"));
        tick(QStringLiteral("side-/side-group/extras|/side/preiselbeeren"));
        tap(QStringLiteral("pickerConfirm"));
        waitForSavedLines({QStringLiteral("Wiener Schnitzel vom Kalb × 1")});
        tapProduct(QStringLiteral("getraenke"), QStringLiteral("alkoholfrei"), QStringLiteral("kraeuterlimo"));
        waitForSavedLines({QStringLiteral("Wiener Schnitzel vom Kalb × 1"), QStringLiteral("Kräuterlimonade 0,35 l × 1"),
                           QStringLiteral("Pfand Flasche × 1")});
        tapProduct(QStringLiteral("getraenke"), QStringLiteral("alkoholfrei"), QStringLiteral("kraeuterlimo"));
        waitForSavedLines({QStringLiteral("Wiener Schnitzel vom Kalb × 1"), QStringLiteral("Kräuterlimonade 0,35 l × 2"),
                           QStringLiteral("Pfand Flasche × 2")});
        QCOMPARE(text("orderTotal"), QStringLiteral("€32,10"));
        m_till->harness().save(QStringLiteral("service_loop_order"));

        // Sent: the kitchen gets the schnitzel with its sides, the bar the lemonades; nobody the deposit.
        send();
        waitForMap();
        const QList<QStringList> tickets = nextPrintouts(2, QStringLiteral("the kitchen's and the bar's ticket"));
        const QStringList* kitchen = withLine(tickets, QStringLiteral("1x Wiener Schnitzel vom Kalb"));
        const QStringList* bar = withLine(tickets, QStringLiteral("2x Kräuterlimonade 0,35 l"));
        QVERIFY2(kitchen && bar && kitchen != bar,
                 qPrintable(paper(tickets.value(0)) + QStringLiteral("\n---\n") + paper(tickets.value(1))));
        QCOMPARE(ticketItems(*kitchen), (QStringList{QStringLiteral("1x Wiener Schnitzel vom Kalb"),
                                                     QStringLiteral("+ Pommes frites"), QStringLiteral("+ Preiselbeeren")}));
        QCOMPARE(ticketItems(*bar), QStringList{QStringLiteral("2x Kräuterlimonade 0,35 l")});
        for (const QStringList* ticket : {kitchen, bar}) {
            QVERIFY2(ticket->contains(QStringLiteral("Tisch: 2")), qPrintable(paper(*ticket)));
            QVERIFY2(ticket->contains(QStringLiteral("Mitarbeiter: Katharina Pichler")), qPrintable(paper(*ticket)));
        }
        QCOMPARE(occupied(QStringLiteral("/seat/graz-t2")), std::optional<bool>(true));

        // Table 2 again; a second till joins it: this till shows its waiter, then its beer.
        openTable(QStringLiteral("graz-t2"));
        joinSecondTill(QStringLiteral("graz-t2"));
        waitFor([&] { return shown<QAbstractButton>(QStringLiteral("orderPresence")) != nullptr; },
                QStringLiteral("the other till at the table"), kStepMs);
        QCOMPARE(shown<QAbstractButton>(QStringLiteral("orderPresence"))->text(), QStringLiteral("+1"));
        QCOMPARE(shown<QAbstractButton>(QStringLiteral("orderPresence"))->toolTip(), QStringLiteral("Julia Brunner"));
        OrderLines withBeer = m_secondTill->cartItems();
        OrderScreenCartItem beer;
        beer.productId = QStringLiteral("/product/maerzen");
        beer.name = QStringLiteral("Märzen 0,5 l");
        beer.price = 4.90;
        beer.tax = 20;
        beer.quantity = 1;
        beer.addedAt = localNowIso();
        withBeer.push_back(beer);
        QVERIFY(m_secondTill->setCartItems(withBeer));
        await(m_secondTill->saveCart());
        waitForSavedLines({QStringLiteral("Wiener Schnitzel vom Kalb × 1"), QStringLiteral("Kräuterlimonade 0,35 l × 2"),
                           QStringLiteral("Pfand Flasche × 2"), QStringLiteral("Märzen 0,5 l × 1")});
        QCOMPARE(text("orderTotal"), QStringLiteral("€37,00"));
        leaveSecondTill();
        waitFor([&] { return shown<QAbstractButton>(QStringLiteral("orderPresence")) == nullptr; },
                QStringLiteral("the other till gone from the table"), kStepMs);
        // Sent from this till: the second till's beer goes to the bar.
        send();
        waitForMap();
        const QList<QStringList> beerTicket = nextPrintouts(1, QStringLiteral("the beer's bar ticket"));
        QCOMPARE(ticketItems(beerTicket[0]), QStringList{QStringLiteral("1x Märzen 0,5 l")});

        // Paid in cash with a voucher of 12,50 €: the rest is 24,50 €.
        holdTable(QStringLiteral("graz-t2"));
        QCOMPARE(text("seatMenuTotal"), QStringLiteral("€ 37.00"));
        tap(QStringLiteral("seatMenuPay"));
        waitFor([&] { return page<CheckoutScreen>() && shown(QStringLiteral("voucherChip")); },
                QStringLiteral("the bill of table 2"), kStepMs);
        waitFor([&] { return text("checkoutTotal") == QStringLiteral("€37,00"); }, QStringLiteral("the bill's total"), kStepMs);
        tap(QStringLiteral("voucherChip"));
        waitForShown(QStringLiteral("voucherCode"));
        QTest::keyClicks(shown<MaterialTextField>(QStringLiteral("voucherCode"))->lineEdit(), QStringLiteral("hirsch25"));
        tap(QStringLiteral("voucherValidate"));
        waitFor([&] { return text("checkoutTotal") == QStringLiteral("€24,50"); }, QStringLiteral("the voucher taken off"),
                kStepMs);
        tap(QStringLiteral("paymentChip-/payment/bar"));
        m_till->harness().save(QStringLiteral("service_loop_checkout"));
        tap(QStringLiteral("payPrint"));

        // The receipt: every line with its sides, the voucher as a payment
        // (the tax stays on the whole bill), the rest paid in cash.
        const QStringList receipt = nextPrintouts(1, QStringLiteral("the receipt")).value(0);
        for (const char* line : {"Tisch: 2", "Bedienung: Katharina Pichler",
                                 "1x +Wiener Schnitzel vom Kalb +€ 23,80 +€ 23,80", "\\+ Pommes frites",
                                 "\\+ Preiselbeeren \\(\\+€ 0,90\\)", "2x +Kräuterlimonade 0,35 l +€ 3,90 +€ 7,80",
                                 "2x +Pfand Flasche +€ 0,25 +€ 0,50", "1x +Märzen 0,5 l +€ 4,90 +€ 4,90",
                                 "1x +Gutschein HIRSCH25 +€ -12,50 € -12,50", "Zwischensumme: +€ 32,64",
                                 "MwSt 10%: +€ 2,16", "MwSt 20%: +€ 2,20", "GESAMT: +€ 24,50", "Zahlungsart: Bar",
                                 "Bezahlt: € 24,50"})
            QVERIFY2(hasLine(receipt, QString::fromUtf8(line)), qPrintable(QString::fromUtf8(line) + QStringLiteral(" in\n") +
                                                                            paper(receipt)));

        // The table is free again; the back end booked the voucher and the cash.
        waitForMap();
        waitFor([&] { return occupied(QStringLiteral("/seat/graz-t2")) == std::optional<bool>(false); },
                QStringLiteral("table 2 free"), kStepMs);
        const demo::DemoData& data = m_demo->data();
        QCOMPARE(data.invoices.size(), size_t(1));
        QCOMPARE(data.invoices.at(0).value("voucherCode", ""), std::string("HIRSCH25"));
        QCOMPARE(data.invoices.at(0).value("voucherDiscount", 0.0), 12.50);
        QCOMPARE(data.invoices.at(0).value("paymentMethod", ""), std::string("Bar"));
        m_till->harness().save(QStringLiteral("service_loop_map"));

        // Table 3 by card: a soup, "Bezahlen" at the table (the soup goes to
        // the kitchen on the way), paid on the terminal.
        openTable(QStringLiteral("graz-t3"));
        tapProduct(QStringLiteral("speisen"), QStringLiteral("vorspeisen"), QStringLiteral("frittatensuppe"));
        waitForSavedLines({QStringLiteral("Frittatensuppe × 1")});
        tap(QStringLiteral("cartPay"));
        const QList<QStringList> soup = nextPrintouts(1, QStringLiteral("the soup's kitchen ticket"));
        QCOMPARE(ticketItems(soup[0]), QStringList{QStringLiteral("1x Frittatensuppe")});
        waitFor([&] { return page<CheckoutScreen>() != nullptr; }, QStringLiteral("the checkout of table 3"), kStepMs);
        tap(QStringLiteral("paymentChip-/payment/bankomat"));
        tap(QStringLiteral("payPrint"));
        // The merchant's and the customer's card slip, and the receipt.
        const QList<QStringList> card = nextPrintouts(2, QStringLiteral("the card slips and the receipt"));
        const QString slips = paper(card.value(0)) + QStringLiteral("\n---\n") + paper(card.value(1));
        QVERIFY2(slips.count(QStringLiteral("Betrag EUR 4,90")) == 2, qPrintable(slips));
        const QStringList* cardReceipt = withLine(card, QStringLiteral("Zahlungsart: Bankomat"));
        QVERIFY2(cardReceipt, qPrintable(slips));
        for (const char* line : {"Tisch: 3", "1x +Frittatensuppe +€ 4,90 +€ 4,90", "GESAMT: +€ 4,90", "Bezahlt: € 4,90"})
            QVERIFY2(hasLine(*cardReceipt, QString::fromUtf8(line)), qPrintable(QString::fromUtf8(line) + QStringLiteral(" in\n") +
                                                                                 paper(*cardReceipt)));
        waitForMap();
        waitFor([&] { return occupied(QStringLiteral("/seat/graz-t3")) == std::optional<bool>(false); },
                QStringLiteral("table 3 free"), kStepMs);
        QCOMPARE(data.invoices.size(), size_t(2));
        QCOMPARE(data.invoices.at(1).value("paymentMethod", ""), std::string("Bankomat"));
    }

private:
    // The second till: its own provider container, sign-in and device id,
    // with the order screen's state for the seat, loaded.
    void joinSecondTill(const QString& seatKey)
    {
        auto auth = std::make_shared<SignedInTill>();
        m_secondContainer = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
            authStateProvider.overrideWith([auth](state::Ref&) -> std::shared_ptr<AuthNotifier> { return auth; })});
        await(m_secondContainer->future(currentStaffProvider));
        m_secondPresence = std::make_shared<SeatPresenceService>(std::make_shared<ApiClient>(), QStringLiteral("kasse-2"));
        auto services = std::make_shared<ServiceCartBackend>(std::make_shared<CartService>(m_demo->baseUrl()), m_secondPresence);
        m_secondTill = new SeatSession(kBranch, seatKey, *m_secondContainer, services);
        m_secondTill->start();
        waitFor([&] { return m_secondTill->canEdit(); }, QStringLiteral("the second till's cart"), kStepMs);
    }
    void leaveSecondTill()
    {
        QPointer<SeatSession> till = m_secondTill;
        m_secondTill->release();
        waitFor([&] { return till.isNull(); }, QStringLiteral("the second till's writes"), kStepMs);
        waitFor([&] { return m_secondPresence->leavesOnTheirWay() == 0; }, QStringLiteral("the second till leaving the seat"),
                kStepMs);
        m_secondTill = nullptr;
    }
    std::unique_ptr<TestPlatform> m_platform;
    QTemporaryDir m_printerDir;
    std::unique_ptr<printout::VirtualPrinter> m_printer;
    QList<QStringList> m_printouts;
    qsizetype m_read = 0;
    std::unique_ptr<VirtualCardTerminal> m_terminal;
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::unique_ptr<DemoTill> m_till;
    std::unique_ptr<state::ProviderContainer> m_secondContainer;
    std::shared_ptr<SeatPresenceService> m_secondPresence;
    QPointer<SeatSession> m_secondTill;
};

VPOS_TEST_MAIN(ServiceLoopTest)
#include "test_service_loop.moc"
