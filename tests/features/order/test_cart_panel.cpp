// The cart panel, the narrow action bar and its sheet on a real order
// screen controller: the pure rules behind them as tables (badges, grouped
// sides, names, buttons, checkout route keys), then the widgets as the user
// sees them, saved as PNGs in light and dark.
#include "features/order/models/cart_panel_rules.h"
#include "features/order/presentation/order_cart_actions.h"
#include "features/order/widgets/cart_panel.h"

#include "core/providers/catalog_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/server_config_provider.h"
#include "core/utils/async.h"
#include "master_data_routes.h"
#include "order_test_bed.h"
#include "screen_harness.h"
#include "touch_checks.h"
#include "shared/theme/app_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using order::CartAction;

namespace {

OrderScreenCartItem line(const QString& id, int quantity, std::optional<int> printed, std::optional<int> accepted = {})
{
    OrderScreenCartItem l = newLine(id, quantity);
    l.printedQuantity = printed;
    l.acceptedQuantity = accepted;
    return l;
}

Side side(const char* name, double price, std::optional<QString> group)
{
    Side s;
    s.id = QString::fromLatin1(name);
    s.name = QString::fromLatin1(name);
    s.price = price;
    s.groupName = group;
    return s;
}

QStringList visibleTexts(QWidget* root, const char* objectName)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(QLatin1String(objectName)))
        if (label->isVisibleTo(root))
            texts << label->text();
    return texts;
}

}  // namespace

class CartPanelTest : public QObject {
    Q_OBJECT

    // A till on seat "t1" that reads the server from the preferences.
    static Till& openTill(OrderTestBed& bed)
    {
        bed.platform.preferences().setString(QStringLiteral("server_url"), bed.backend.baseUrl());
        Till& till = bed.addTill(QStringLiteral("t1"));
        till.container->read(serverConfigProvider);
        QTest::qWaitFor([&] { return till.container->read(serverConfiguredProvider); }, 5000);
        till.c().start();
        return till;
    }

    static void themes()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

private Q_SLOTS:
    void newUnits_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("printed");   // -1 absent
        QTest::addColumn<int>("accepted");  // -1 absent
        QTest::addColumn<bool>("monitor");
        QTest::addColumn<bool>("acceptedByKitchen");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("3, 1 printed") << 3 << 1 << -1 << false << false << 2 << "2 neu";
        QTest::newRow("all printed") << 3 << 3 << -1 << false << false << 0 << "neu";
        QTest::newRow("nothing printed yet") << 1 << -1 << -1 << false << false << 1 << "neu";
        QTest::newRow("fewer than printed") << 2 << 4 << -1 << false << false << 0 << "neu";
        QTest::newRow("monitor: 2 of 3 accepted") << 3 << 3 << 2 << true << false << 1 << "neu";
        QTest::newRow("monitor: cart accepted") << 3 << 0 << 0 << true << true << 0 << "neu";
        QTest::newRow("printer mode ignores acceptance") << 3 << 1 << 3 << false << true << 2 << "2 neu";
    }
    void newUnits()
    {
        TestPlatform platform;
        QFETCH(int, quantity);
        QFETCH(int, printed);
        QFETCH(int, accepted);
        QFETCH(bool, monitor);
        QFETCH(bool, acceptedByKitchen);
        QFETCH(int, count);
        QFETCH(QString, label);
        const OrderScreenCartItem l = line("/product/a", quantity, printed < 0 ? std::nullopt : std::optional<int>(printed),
                                           accepted < 0 ? std::nullopt : std::optional<int>(accepted));
        QCOMPARE(order::newItemsCount(l, monitor, acceptedByKitchen), count);
        QCOMPARE(order::formatNewItemsLabel(count), label);
    }

    void sidesGroupInTheirFirstOrder()
    {
        const std::vector<Side> sides{side("Pommes", 0, QStringLiteral("Beilage")), side("ohne Zwiebel", -0.5, std::nullopt),
                                      side("Reis", 1.2, QStringLiteral("Beilage")), side("Ketchup", 0, QStringLiteral("Sauce"))};
        const auto groups = order::groupSides(sides);
        QCOMPARE(groups.size(), size_t(3));
        QCOMPARE(groups[0].name, QStringLiteral("Beilage"));
        QCOMPARE(groups[0].sides.size(), size_t(2));
        QCOMPARE(groups[0].sides[1].name, QStringLiteral("Reis"));
        QCOMPARE(groups[1].name, QString());
        QCOMPARE(groups[2].name, QStringLiteral("Sauce"));
    }

    void panelNames()
    {
        TestPlatform platform;
        CatalogData catalog;
        Product fixed{.id = "/product/a", .name = "Apfelstrudel mit Sahne", .price = 4, .tax = 10, .category = "c"};
        fixed.shortLabel = QStringLiteral("Strudel");
        Product flexible{.id = "/product/f", .name = "Freier Preis", .price = 0, .tax = 20, .category = "c"};
        flexible.isPriceFlexible = true;
        flexible.shortLabel = QStringLiteral("Frei");
        catalog.products = {fixed, flexible};
        OrderScreenCartItem a = line("/product/a", 1, {});
        a.name = QStringLiteral("Apfelstrudel mit Sahne");
        QCOMPARE(order::panelLineName(a, &catalog), QStringLiteral("Strudel"));
        QCOMPARE(order::panelLineName(a, nullptr), a.name);  // catalogue still loading
        OrderScreenCartItem typed = line("/product/f", 1, {});
        typed.name = QStringLiteral("Torte Geburtstag");
        QCOMPARE(order::panelLineName(typed, &catalog), QStringLiteral("Torte Geburtstag"));
        OrderScreenCartItem warehouse = a;
        warehouse.sourceWarehouseId = QStringLiteral("/warehouse/1");
        QCOMPARE(order::panelLineName(warehouse, &catalog), a.name);
    }

    // Shown, enabled and at full strength, per button, state and form.
    void buttons_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("state");  // flags: l lines, u unprinted, s sending, v saving, c checking out, k kiosk
        QTest::addColumn<bool>("inBar");
        QTest::addColumn<QString>("look");   // shown enabled full: "+++", "+--", "-.."
        QTest::newRow("empty cart: clear off") << int(CartAction::clear) << "" << false << "+-+";
        QTest::newRow("empty cart: pay off, half") << int(CartAction::pay) << "" << false << "+--";
        QTest::newRow("send with new units") << int(CartAction::send) << "lu" << false << "+++";
        QTest::newRow("send with nothing new: half") << int(CartAction::send) << "l" << false << "++-";
        QTest::newRow("send while saving") << int(CartAction::send) << "luv" << false << "+--";
        QTest::newRow("send while sending") << int(CartAction::send) << "lus" << false << "+--";
        QTest::newRow("kiosk panel: send shown, off") << int(CartAction::send) << "luk" << false << "+--";
        QTest::newRow("kiosk bar: send hidden") << int(CartAction::send) << "luk" << true << "---";
        QTest::newRow("kiosk bar: split hidden") << int(CartAction::split) << "luk" << true << "-++";
        QTest::newRow("kiosk bar: pay shown") << int(CartAction::pay) << "luk" << true << "+++";
        QTest::newRow("pay while checking out") << int(CartAction::pay) << "luc" << false << "+--";
        QTest::newRow("pay while sending") << int(CartAction::pay) << "lus" << false << "+++";
    }
    void buttons()
    {
        QFETCH(int, action);
        QFETCH(QString, state);
        QFETCH(bool, inBar);
        QFETCH(QString, look);
        order::CartActionState s{.hasLines = state.contains('l'), .hasUnprinted = state.contains('u'),
                                 .isSending = state.contains('s'), .isSaving = state.contains('v'),
                                 .isCheckingOut = state.contains('c'), .kioskMode = state.contains('k')};
        const order::CartButtonLook got = order::cartButtonLook(CartAction(action), s, inBar);
        QCOMPARE(got.shown, look[0] == '+');
        if (got.shown) {
            QCOMPARE(got.enabled, look[1] == '+');
            QCOMPARE(got.fullStrength, look[2] == '+');
        }
    }

    void checkoutRouteKeys_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("section");  // "-" no seat record
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QString>("keys");
        QTest::newRow("paths") << "/user/7" << "/section/stube" << "/seat/t1" << false << "7 stube t1";
        QTest::newRow("bare seat") << "7" << "stube" << "t1" << false << "7 stube t1";
        QTest::newRow("no seat record") << "/user/7" << "-" << "t1" << false << "7 unknown t1";
        QTest::newRow("kiosk") << "/user/7" << "/section/stube" << "kiosk" << true << "7 kiosk kiosk";
        QTest::newRow("no user") << "" << "/section/stube" << "t1" << false << "unknown stube t1";
        QTest::newRow("trailing slash") << "/user/7" << "/section/" << "/seat/" << false << "7 kiosk kiosk";
    }
    void checkoutRouteKeys()
    {
        QFETCH(QString, userId);
        QFETCH(QString, section);
        QFETCH(QString, seatId);
        QFETCH(bool, kiosk);
        QFETCH(QString, keys);
        std::optional<Seat> seat;
        if (section != QLatin1String("-")) {
            seat = Seat{};
            seat->section = section;
        }
        const auto k = order::checkoutRouteKeys(userId.isEmpty() ? std::nullopt : std::optional<QString>(userId), seat,
                                                seatId, kiosk);
        QCOMPARE(QStringList({k.user, k.section, k.seat}).join(' '), keys);
    }

    // The panel on a loaded seat: names, badges, grouped sides, the red
    // badge of every line of a product with cancelled printed units.
    void panelShowsTheCart_data() { themes(); }
    void panelShowsTheCart()
    {
        QFETCH(bool, dark);
        OrderTestBed bed;
        backend::MasterDataRoutes master;
        Json strudel{{"id", "/product/strudel"}, {"name", "Apfelstrudel mit Sahne"}, {"price", 4.9}, {"tax", 10},
                     {"category", "/category/1"}, {"shortLabel", "Strudel"}};
        Json bier{{"id", "/product/bier"}, {"name", "Bier 0,5"}, {"price", 4.5}, {"tax", 20}, {"category", "/category/1"}};
        master.catalog["products"] = Json::array({strudel, bier});
        master.posSettings["b1"] = Json{{"branchId", "/branch/b1"}, {"monitorEnabled", false}, {"orderOutputMode", "printer-only"}};
        master.install(bed.backend);
        Till& till = openTill(bed);
        QVERIFY(OrderTestBed::waitForLoad(till));
        awaitTask(till.container->future(catalogDataProvider));
        till.container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("b1")));
        awaitTask(till.container->future(posSettingsProvider));

        OrderScreenCartItem schnitzel = line("/product/schnitzel", 3, 1);
        schnitzel.name = QStringLiteral("Wiener Schnitzel");
        schnitzel.price = 14.9;
        schnitzel.selectedSides = {side("Pommes", 0, QStringLiteral("Beilage")), side("Preiselbeeren", 0.8, QStringLiteral("Extras")),
                                   side("ohne Zitrone", -0.5, QStringLiteral("Extras"))};
        schnitzel.notes = QStringLiteral("gut durch");
        OrderScreenCartItem strudelLine = line("/product/strudel", 1, 1);
        strudelLine.name = QStringLiteral("Apfelstrudel mit Sahne");
        OrderScreenCartItem beer = line("/product/bier", 3, 3);
        beer.name = QStringLiteral("Bier 0,5");
        OrderScreenCartItem beer2 = line("/product/bier", 1, std::nullopt);
        beer2.name = QStringLiteral("Bier 0,5");
        QVERIFY(till.c().setCartItems({schnitzel, strudelLine, beer, beer2}));
        QVERIFY(OrderTestBed::waitForSaves(till));

        AppTheme::apply(*qApp, dark);
        const std::unique_ptr<CartPanel> owner(new CartPanel(till.c(), *till.container));
        CartPanel* panel = owner.get();
        ScreenHarness harness(panel, QSize(350, 760));
        harness.settle();
        QCOMPARE(visibleTexts(panel, "cartLineName"),
                 (QStringList{"Wiener Schnitzel", "Strudel", "Bier 0,5", "Bier 0,5"}));
        QCOMPARE(visibleTexts(panel, "cartLineNew"), (QStringList{"2 neu", "neu"}));
        QCOMPARE(visibleTexts(panel, "cartSideGroup"), (QStringList{"Beilage", "Extras"}));
        QCOMPARE(visibleTexts(panel, "cartSidePrice"), (QStringList{"€0,80", "€0,50"}));
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("cartTotal"))->text(), QStringLiteral("€63,10"));
        auto* send = panel->findChild<QAbstractButton*>(QStringLiteral("cartSend"));
        QVERIFY(send->isEnabled());

        // Two printed beers taken away: both beer lines show the red badge.
        spawn(till.c().removeFromCart(2));
        spawn(till.c().removeFromCart(2));
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        QCOMPARE(visibleTexts(panel, "cartLineCancelled"), (QStringList{"-2", "-2"}));
        harness.save(dark ? QStringLiteral("cart_panel_dark") : QStringLiteral("cart_panel_light"));

        // Emptied: every button off, the empty text.
        QVERIFY(till.c().setCartItems({}));
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        QVERIFY(panel->findChild<QLabel*>(QStringLiteral("cartEmpty"))->isVisibleTo(panel));
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QLatin1String("cart")) && !button->objectName().contains('-'))
                QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        AppTheme::apply(*qApp, false);
    }

    // A card gives its name the whole width, above the price and the
    // touch-sized "-" and "+": a long name wraps between words and shows in
    // full; a word too long for the card never pushes the "+" out of it.
    void longNamesKeepTheirCard_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("panel") << 350;
        QTest::newRow("sheet") << 480;
    }
    void longNamesKeepTheirCard()
    {
        QFETCH(int, width);
        OrderTestBed bed;
        backend::MasterDataRoutes master;
        master.install(bed.backend);
        Till& till = openTill(bed);
        QVERIFY(OrderTestBed::waitForLoad(till));
        std::vector<OrderScreenCartItem> lines;
        for (const char* name : {"Schweinsbraten mit Knödel und Kraut, dazu ein Krautsalat mit Speck",
                                 "Eierschwammerlgulaschmitsemmelknödelundpreiselbeeren", "Bier"}) {
            OrderScreenCartItem l = line(QStringLiteral("/product/") + QString::number(lines.size()), 12, 12);  // no badge beside the name
            l.name = QString::fromUtf8(name);
            lines.push_back(l);
        }
        QVERIFY(till.c().setCartItems(lines));
        QVERIFY(OrderTestBed::waitForSaves(till));

        const std::unique_ptr<CartPanel> owner(new CartPanel(till.c(), *till.container));
        CartPanel* panel = owner.get();
        ScreenHarness harness(panel, QSize(width, 760));
        harness.settle();
        const QList<QFrame*> cards = panel->findChildren<QFrame*>(QStringLiteral("cartLineCard"));
        QCOMPARE(cards.size(), 3);
        for (QFrame* card : cards) {
            auto* name = card->findChild<QLabel*>(QStringLiteral("cartLineName"));
            QAbstractButton* plus = nullptr;
            QAbstractButton* minus = nullptr;
            for (QAbstractButton* b : card->findChildren<QAbstractButton*>()) {
                if (b->objectName().startsWith(QLatin1String("cartLinePlus")))
                    plus = b;
                if (b->objectName().startsWith(QLatin1String("cartLineMinus")))
                    minus = b;
            }
            QVERIFY(name && plus && minus);
            const QRect nameBox(name->mapTo(card, QPoint(0, 0)), name->size());
            const QRect plusBox(plus->mapTo(card, QPoint(0, 0)), plus->size());
            QVERIFY2(card->rect().contains(plusBox), qPrintable(name->text()));
            QVERIFY2(nameBox.bottom() < plusBox.top(), qPrintable(name->text()));  // its own row
            QVERIFY2(nameBox.width() >= card->width() - 40, qPrintable(name->text()));
            if (name->text().contains(QLatin1Char(' ')))  // words wrap and show in full
                QVERIFY2(name->heightForWidth(name->width()) <= name->height(), qPrintable(name->text()));
        }
        QCOMPARE(smallTouchTargets(panel), QStringList());
        harness.save(QStringLiteral("cart_panel_long_names_%1").arg(width));
    }

    void barAndSheet_data() { themes(); }
    void barAndSheet()
    {
        QFETCH(bool, dark);
        OrderTestBed bed;
        backend::MasterDataRoutes master;
        master.install(bed.backend);
        Till& till = openTill(bed);
        QVERIFY(OrderTestBed::waitForLoad(till));
        AppTheme::apply(*qApp, dark);

        const std::unique_ptr<QWidget> owner(new QWidget);
        QWidget* host = owner.get();
        host->setObjectName(QStringLiteral("host"));
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        auto* bar = new CartActionBar(till.c(), *till.container);
        layout->addWidget(bar);
        auto* actions = new OrderCartActions(host, till.c(), {});
        actions->connectView(bar);
        ScreenHarness harness(host, QSize(480, 800));
        harness.settle();
        // Without lines the summary opens nothing.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->findChild<QWidget*>(QStringLiteral("cartSummary"))->geometry().center());
        harness.settle();
        QVERIFY(!host->findChild<QWidget*>(QStringLiteral("cartSheet")));

        OrderScreenCartItem soup = line("/product/suppe", 2, 1);
        soup.name = QStringLiteral("Frittatensuppe");
        OrderScreenCartItem beer = line("/product/bier", 3, std::nullopt);
        beer.name = QStringLiteral("Bier 0,5");
        QVERIFY(till.c().setCartItems({soup, beer}));
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("cartSummaryCount"))->text(), QStringLiteral("5"));
        harness.save(dark ? QStringLiteral("cart_bar_dark") : QStringLiteral("cart_bar_light"));

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->findChild<QWidget*>(QStringLiteral("cartSummary"))->geometry().center());
        harness.settle(300);
        QWidget* sheet = host->window()->findChild<QWidget*>(QStringLiteral("cartSheet"));
        QVERIFY(sheet);
        QCOMPARE(visibleTexts(sheet, "cartLineName"), (QStringList{"Frittatensuppe", "Bier 0,5"}));
        // "+" in the sheet raises the line and the sheet shows it.
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("cartLinePlus-1")), Qt::LeftButton);
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        QCOMPARE(till.c().cartItems()[1].quantity, 4);
        QCOMPARE(visibleTexts(sheet, "cartLineQuantity"), (QStringList{"2", "4"}));
        harness.save(dark ? QStringLiteral("cart_sheet_dark") : QStringLiteral("cart_sheet_light"));
        AppTheme::apply(*qApp, false);
    }

};

VPOS_TEST_MAIN(CartPanelTest)
#include "test_cart_panel.moc"
