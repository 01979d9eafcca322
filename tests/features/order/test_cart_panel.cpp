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
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using order::CartAction;

namespace {

// Both counts stay optional because absent and zero are different inputs. `accepted` defaults to
// absent, so most tests describe a line by its ordered and printed units alone.
OrderScreenCartItem line(const QString& id, int quantity, std::optional<int> printed, std::optional<int> accepted = {})
{
    OrderScreenCartItem l = newLine(id, quantity);
    l.printedQuantity = printed;
    l.acceptedQuantity = accepted;
    return l;
}

// The name doubles as the id, and passing no group makes an ungrouped side. The bytes are read as
// Latin-1, so a name with an umlaut from this UTF-8 source would come out garbled; the callers
// here pass plain ASCII names.
Side side(const char* name, double price, std::optional<QString> group)
{
    Side s;
    s.id = QString::fromLatin1(name);
    s.name = QString::fromLatin1(name);
    s.price = price;
    s.groupName = group;
    return s;
}

// The lines view `root` is or holds.
CartLinesView* linesIn(QWidget* root)
{
    // The cast covers tests that pass the lines view itself, because findChild() looks only at
    // descendants and would miss the root. The result is null when neither way finds a view.
    auto* view = qobject_cast<CartLinesView*>(root);
    return view ? view : root->findChild<CartLinesView*>();
}

// The texts of every card of the lines view.
QList<QStringList> cardTexts(QWidget* root)
{
    QList<QStringList> cards;
    auto* view = linesIn(root);
    // The null check in the loop condition turns a root without a lines view into an empty list,
    // so the caller's comparison fails with a readable difference instead of a crash.
    for (int i = 0; view && i < view->cardCount(); ++i)
        cards << view->cardTexts(i);
    return cards;
}

QStringList names(QWidget* root)
{
    QStringList names;
    // This relies on the name being the first text of a card. first() needs a non-empty list, so a
    // card has to report at least one text.
    for (const QStringList& card : cardTexts(root))
        names << card.first();
    return names;
}

// The quantity of every card (the text after its price).
QStringList quantities(QWidget* root)
{
    // The scan starts at 1 to skip the name and stops one short of the end so that card[i + 1]
    // exists. For "Wiener Schnitzel", "2 neu", "€14,90", "3" it takes "3". It leaves the card at
    // the first euro text, because the prices of sides further down start with the same sign. A
    // card without a price adds nothing, which would shift the later entries.
    QStringList quantities;
    for (const QStringList& card : cardTexts(root))
        for (int i = 1; i + 1 < card.size(); ++i)
            if (card[i].startsWith(QStringLiteral("€"))) {
                quantities << card[i + 1];
                break;
            }
    return quantities;
}

// A real tap on a card's "-" or "+".
void tapStep(QWidget* root, int index, CartLinesView::Step step)
{
    // The rectangle is used in the coordinates of area(), the widget that receives the click, and
    // not in those of the view around it.
    auto* view = linesIn(root);
    const QRect r = view->stepRect(index, step);
    // A failing QVERIFY here returns from this helper only. The test is still marked as failed,
    // but the calling slot runs on with its next line.
    QVERIFY(!r.isEmpty());
    QTest::mouseClick(view->area(), Qt::LeftButton, {}, r.center());
}

// A lines view of `count` plain cards in a window of the panel's size.
std::vector<CartCardData> plainCards(int count, int quantity = 1)
{
    // Keys and names depend on the index alone, so plainCards(40) and plainCards(41) agree on
    // their first 40 cards. The refresh test needs that to pass for the same list with one more
    // line.
    std::vector<CartCardData> cards;
    for (int i = 0; i < count; ++i)
        cards.push_back({.key = QStringLiteral("/product/%1#0").arg(i), .name = QStringLiteral("Artikel %1").arg(i),
                         .unitPrice = 3.5, .quantity = quantity});
    return cards;
}

}  // namespace

// The table slots call the rules directly. The slots with a till share one order of steps:
// openTill(), wait for the load, set the cart, wait for the saves, build or settle the widgets,
// and only then read texts or tap. Reading before the saves and settle() are through would compare
// a state that is still changing.
class CartPanelTest : public QObject {
    Q_OBJECT

    // A till on seat "t1" that reads the server from the preferences.
    static Till& openTill(OrderTestBed& bed)
    {
        // The address goes into the preferences before the till is added and the configuration
        // provider is read, so that the first read already finds it.
        bed.platform.preferences().setString(QStringLiteral("server_url"), bed.backend.baseUrl());
        Till& till = bed.addTill(QStringLiteral("t1"));
        till.container->read(serverConfigProvider);
        // The wait keeps the event loop running for up to five seconds. QVERIFY expands to a bare
        // return, which does not fit a function returning a reference, so a timeout only warns;
        // each caller then checks waitForLoad() itself.
        if (!QTest::qWaitFor([&] { return till.container->read(serverConfiguredProvider); }, 5000))
            qWarning("server address not read");
        // The controller starts after the wait, so its first load already has a server address to
        // go to.
        till.c().start();
        return till;
    }

    // QTest adds columns and rows to the table of the slot whose _data function is running, so
    // several _data slots can share this helper. It stands outside the slots section and is
    // therefore not run as a test.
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
        // Without the monitor the count is ordered minus printed, here 3 - 1 = 2. The label names
        // a number only from two units on; counts of 0 and 1 both give a bare "neu".
        QTest::newRow("3, 1 printed") << 3 << 1 << -1 << false << false << 2 << "2 neu";
        QTest::newRow("all printed") << 3 << 3 << -1 << false << false << 0 << "neu";
        // An absent printed count works like zero, so the single unit is new.
        QTest::newRow("nothing printed yet") << 1 << -1 << -1 << false << false << 1 << "neu";
        // 2 - 4 would be -2; the count stops at zero when more units were printed than the line
        // still holds.
        QTest::newRow("fewer than printed") << 2 << 4 << -1 << false << false << 0 << "neu";
        // With the monitor on, the accepted count replaces the printed one: 3 - 2 = 1, although
        // all three units are printed.
        QTest::newRow("monitor: 2 of 3 accepted") << 3 << 3 << 2 << true << false << 1 << "neu";
        // The cart-wide acceptance outranks the line's own numbers. By those alone, 3 - 0 would
        // leave three new units.
        QTest::newRow("monitor: cart accepted") << 3 << 0 << 0 << true << true << 0 << "neu";
        // The opposite case: with the monitor off, neither the three accepted units nor the
        // cart-wide flag counts, so 3 - 1 = 2 remains.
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
        // The -1 of the table becomes a real absent value here, so the rule under test does not
        // see a negative count.
        const OrderScreenCartItem l = line("/product/a", quantity, printed < 0 ? std::nullopt : std::optional<int>(printed),
                                           accepted < 0 ? std::nullopt : std::optional<int>(accepted));
        QCOMPARE(order::newItemsCount(l, monitor, acceptedByKitchen), count);
        // The label is built from the expected count and not from the computed one, so a wrong
        // count and a wrong label fail separately.
        QCOMPARE(order::formatNewItemsLabel(count), label);
    }

    void sidesGroupInTheirFirstOrder()
    {
        // "Reis" comes after an ungrouped side but still has to join the "Beilage" group opened by
        // "Pommes". Groups stand in the order in which their first side appears, so four sides
        // make three groups.
        const std::vector<Side> sides{side("Pommes", 0, QStringLiteral("Beilage")), side("ohne Zwiebel", -0.5, std::nullopt),
                                      side("Reis", 1.2, QStringLiteral("Beilage")), side("Ketchup", 0, QStringLiteral("Sauce"))};
        const auto groups = order::groupSides(sides);
        QCOMPARE(groups.size(), size_t(3));
        QCOMPARE(groups[0].name, QStringLiteral("Beilage"));
        QCOMPARE(groups[0].sides.size(), size_t(2));
        QCOMPARE(groups[0].sides[1].name, QStringLiteral("Reis"));
        // The ungrouped side forms a group of its own with an empty name, at the place where it
        // appeared. QString treats null and empty as equal, so either passes.
        QCOMPARE(groups[1].name, QString());
        QCOMPARE(groups[2].name, QStringLiteral("Sauce"));
    }

    // The catalogue's short label replaces the line's name only for an ordinary product. A product
    // with a flexible price and a line with a source warehouse both keep the name stored on the
    // line.
    void panelNames()
    {
        TestPlatform platform;
        CatalogData catalog;
        Product fixed{.id = "/product/a", .name = "Apfelstrudel mit Sahne", .price = 4, .tax = 10, .category = "c"};
        fixed.shortLabel = QStringLiteral("Strudel");
        Product flexible{.id = "/product/f", .name = "Freier Preis", .price = 0, .tax = 20, .category = "c"};
        flexible.isPriceFlexible = true;
        // The flexible product gets a short label on purpose: "Frei" must lose against the typed
        // "Torte Geburtstag". Without a label the check would pass for the wrong reason.
        flexible.shortLabel = QStringLiteral("Frei");
        catalog.products = {fixed, flexible};
        OrderScreenCartItem a = line("/product/a", 1, {});
        a.name = QStringLiteral("Apfelstrudel mit Sahne");
        QCOMPARE(order::panelLineName(a, &catalog), QStringLiteral("Strudel"));
        QCOMPARE(order::panelLineName(a, nullptr), a.name);  // catalogue still loading
        OrderScreenCartItem typed = line("/product/f", 1, {});
        typed.name = QStringLiteral("Torte Geburtstag");
        QCOMPARE(order::panelLineName(typed, &catalog), QStringLiteral("Torte Geburtstag"));
        // The copy differs from `a` only in its warehouse id, so that id alone explains why the
        // short label no longer applies.
        OrderScreenCartItem warehouse = a;
        warehouse.sourceWarehouseId = QStringLiteral("/warehouse/1");
        QCOMPARE(order::panelLineName(warehouse, &catalog), a.name);
    }

    // Shown, enabled and at full strength, per button, state and form.
    void buttons_data()
    {
        // The action travels through the table as an int and is cast back to CartAction in
        // buttons().
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("state");  // flags: l lines, u unprinted, s sending, v saving, c checking out, k kiosk
        QTest::addColumn<bool>("inBar");
        QTest::addColumn<QString>("look");   // shown enabled full: "+++", "+--", "-.."
        // Off does not always mean faded: with an empty cart, clear is disabled at full strength,
        // while pay in the next row is disabled and drawn at half.
        QTest::newRow("empty cart: clear off") << int(CartAction::clear) << "" << false << "+-+";
        QTest::newRow("empty cart: pay off, half") << int(CartAction::pay) << "" << false << "+--";
        QTest::newRow("send with new units") << int(CartAction::send) << "lu" << false << "+++";
        // Send stays clickable when nothing is new and is only drawn weaker. Compared with the row
        // above, just the unprinted flag is gone.
        QTest::newRow("send with nothing new: half") << int(CartAction::send) << "l" << false << "++-";
        QTest::newRow("send while saving") << int(CartAction::send) << "luv" << false << "+--";
        QTest::newRow("send while sending") << int(CartAction::send) << "lus" << false << "+--";
        // This row and the next share the state "luk" and differ only in the form: the panel keeps
        // a disabled send button in its place, while the bar drops it.
        QTest::newRow("kiosk panel: send shown, off") << int(CartAction::send) << "luk" << false << "+--";
        QTest::newRow("kiosk bar: send hidden") << int(CartAction::send) << "luk" << true << "---";
        QTest::newRow("kiosk bar: split hidden") << int(CartAction::split) << "luk" << true << "-++";
        QTest::newRow("kiosk bar: pay shown") << int(CartAction::pay) << "luk" << true << "+++";
        QTest::newRow("pay while checking out") << int(CartAction::pay) << "luc" << false << "+--";
        // Sending does not block paying, whereas a checkout already under way does, as the row
        // above shows.
        QTest::newRow("pay while sending") << int(CartAction::pay) << "lus" << false << "+++";
    }
    void buttons()
    {
        QFETCH(int, action);
        QFETCH(QString, state);
        QFETCH(bool, inBar);
        QFETCH(QString, look);
        // Each flag is looked up by its letter, so the order of letters in the state text has no
        // meaning and an empty text means that no flag is set.
        order::CartActionState s{.hasLines = state.contains('l'), .hasUnprinted = state.contains('u'),
                                 .isSending = state.contains('s'), .isSaving = state.contains('v'),
                                 .isCheckingOut = state.contains('c'), .kioskMode = state.contains('k')};
        const order::CartButtonLook got = order::cartButtonLook(CartAction(action), s, inBar);
        QCOMPARE(got.shown, look[0] == '+');
        // A hidden button has no meaningful enabled state or strength, so the last two signs of
        // its row are not compared; "---" and "-++" test the same thing.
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
        // A key is the last segment of a path: "/user/7" gives "7" and "/section/stube" gives
        // "stube". The next row shows that a text without slashes passes through whole.
        QTest::newRow("paths") << "/user/7" << "/section/stube" << "/seat/t1" << false << "7 stube t1";
        QTest::newRow("bare seat") << "7" << "stube" << "t1" << false << "7 stube t1";
        // A seat without a record gives the section "unknown", which is not the "kiosk" used for
        // an empty section key further down.
        QTest::newRow("no seat record") << "/user/7" << "-" << "t1" << false << "7 unknown t1";
        // In kiosk mode the seat record's section "stube" is overridden by "kiosk". The seat key
        // proves less here, since "kiosk" is also the seat id passed in.
        QTest::newRow("kiosk") << "/user/7" << "/section/stube" << "kiosk" << true << "7 kiosk kiosk";
        QTest::newRow("no user") << "" << "/section/stube" << "t1" << false << "unknown stube t1";
        // After a trailing slash the last segment is empty, and "kiosk" stands in for the section
        // and the seat even though kiosk mode is off.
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
        // An empty user text in the table means no user at all, so the rule gets an absent value
        // and not an empty string.
        const auto k = order::checkoutRouteKeys(userId.isEmpty() ? std::nullopt : std::optional<QString>(userId), seat,
                                                seatId, kiosk);
        // Joining the three keys checks their order too: two swapped keys fail just like a wrong
        // one.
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
        // The monitor is off, so the badges follow the printed counts set on the lines below, and
        // acceptance plays no part.
        master.posSettings["b1"] = Json{{"branchId", "/branch/b1"}, {"monitorEnabled", false}, {"orderOutputMode", "printer-only"}};
        master.install(bed.backend);
        Till& till = openTill(bed);
        QVERIFY(OrderTestBed::waitForLoad(till));
        awaitTask(till.container->future(catalogDataProvider));
        // The branch is chosen before the settings are awaited, because the settings prepared
        // above are filed under "b1".
        till.container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("b1")));
        awaitTask(till.container->future(posSettingsProvider));

        // Three ordered and one printed give the "2 neu" badge. This product is not in the
        // catalogue set up above, so its card can only show the name on the line.
        OrderScreenCartItem schnitzel = line("/product/schnitzel", 3, 1);
        schnitzel.name = QStringLiteral("Wiener Schnitzel");
        schnitzel.price = 14.9;
        // The three sides cover the price display: "Pommes" at zero shows no price, 0.8 shows as
        // "€0,80", and -0.5 shows its amount without a sign. The last two share one "Extras"
        // heading.
        schnitzel.selectedSides = {side("Pommes", 0, QStringLiteral("Beilage")), side("Preiselbeeren", 0.8, QStringLiteral("Extras")),
                                   side("ohne Zitrone", -0.5, QStringLiteral("Extras"))};
        schnitzel.notes = QStringLiteral("gut durch");
        OrderScreenCartItem strudelLine = line("/product/strudel", 1, 1);
        strudelLine.name = QStringLiteral("Apfelstrudel mit Sahne");
        // The two beer lines share a product id but differ in printed units, three of three and
        // none of one. That makes it visible later whether a badge belongs to the line or to the
        // product.
        OrderScreenCartItem beer = line("/product/bier", 3, 3);
        beer.name = QStringLiteral("Bier 0,5");
        OrderScreenCartItem beer2 = line("/product/bier", 1, std::nullopt);
        beer2.name = QStringLiteral("Bier 0,5");
        QVERIFY(till.c().setCartItems({schnitzel, strudelLine, beer, beer2}));
        QVERIFY(OrderTestBed::waitForSaves(till));

        AppTheme::apply(*qApp, dark);
        // Locals are destroyed in reverse order, so a panel owned here goes before the test bed
        // whose controller and container it was given.
        const std::unique_ptr<CartPanel> owner(new CartPanel(till.c(), *till.container));
        CartPanel* panel = owner.get();
        ScreenHarness harness(panel, QSize(350, 760));
        // The panel reads the catalogue again (nothing held it meanwhile);
        // the short labels come with it.
        QTRY_VERIFY(till.container->read(catalogDataProvider).hasValue());
        harness.settle();
        QCOMPARE(names(panel), (QStringList{"Wiener Schnitzel", "Strudel", "Bier 0,5", "Bier 0,5"}));
        // New units in orange, sides under their groups with their prices, the notes.
        QCOMPARE(cardTexts(panel)[0], (QStringList{"Wiener Schnitzel", "2 neu", "€14,90", "3", "Beilage", "Pommes", "Extras",
                                                   "Preiselbeeren", "€0,80", "ohne Zitrone", "€0,50", "gut durch"}));
        // contains() on a string list compares whole entries, so this looks for a text that is
        // exactly "neu".
        QVERIFY(!cardTexts(panel)[2].contains(QStringLiteral("neu")));  // all three printed
        QCOMPARE(cardTexts(panel)[3][1], QStringLiteral("neu"));
        // One schnitzel costs 14.90 + 0.80 - 0.50 = 15.20, and three cost 45.60. The other 17.50
        // falls on the strudel and four beers, whose prices are not set here, so a change to the
        // default price in newLine() moves this total.
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("cartTotal"))->text(), QStringLiteral("€63,10"));
        auto* send = panel->findChild<QAbstractButton*>(QStringLiteral("cartSend"));
        QVERIFY(send->isEnabled());

        // Two printed beers taken away: both beer lines show the red badge.
        spawn(till.c().removeFromCart(2));
        // Index 2 still means the first beer line for the second call: it goes from 3 to 2 to 1
        // unit and does not disappear, so the lines behind it do not move up.
        spawn(till.c().removeFromCart(2));
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        QCOMPARE(cardTexts(panel)[2].mid(0, 2), (QStringList{"Bier 0,5", "-2"}));
        // This line had nothing printed and nothing removed, yet it shows "-2" because cancelled
        // units count per product. Its own "neu" badge stays and comes first.
        QCOMPARE(cardTexts(panel)[3].mid(0, 3), (QStringList{"Bier 0,5", "neu", "-2"}));
        harness.save(dark ? QStringLiteral("cart_panel_dark") : QStringLiteral("cart_panel_light"));

        // Emptied: every button off, the empty text.
        QVERIFY(till.c().setCartItems({}));
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        QVERIFY(panel->findChild<QLabel*>(QStringLiteral("cartEmpty"))->isVisibleTo(panel));
        // Only buttons named "cart..." without a hyphen are checked; any other button in the panel
        // may stay enabled.
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QLatin1String("cart")) && !button->objectName().contains('-'))
                QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        // The theme is set on the application object, so dark would otherwise carry over into the
        // tests that run next.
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
            // Twelve units, all printed, give a two-digit quantity and no badge. The index makes
            // each product id different, so the lines do not share product-wide badges.
            OrderScreenCartItem l = line(QStringLiteral("/product/") + QString::number(lines.size()), 12, 12);  // no badge beside the name
            // These names hold umlauts and are read as UTF-8, unlike the Latin-1 names in side().
            l.name = QString::fromUtf8(name);
            lines.push_back(l);
        }
        QVERIFY(till.c().setCartItems(lines));
        QVERIFY(OrderTestBed::waitForSaves(till));

        const std::unique_ptr<CartPanel> owner(new CartPanel(till.c(), *till.container));
        CartPanel* panel = owner.get();
        ScreenHarness harness(panel, QSize(width, 760));
        harness.settle();
        auto* view = panel->findChild<CartLinesView*>();
        QCOMPARE(view->cardCount(), 3);
        // The short name gives the height of a card with one line of name. The cards agree in
        // quantity and badges and have no sides or notes, so a taller one owes its height to its
        // name.
        const int oneLine = view->cardRect(2).height();  // "Bier"
        for (int i = 0; i < 3; ++i) {
            const QString name = view->cardTexts(i).first();
            const QRect card = view->cardRect(i);
            // The card stays inside the list; "-" and "+" inside the card, a finger wide.
            QVERIFY2(view->area()->rect().contains(card), qPrintable(name));
            for (const auto step : {CartLinesView::Step::minus, CartLinesView::Step::plus}) {
                const QRect button = view->stepRect(i, step);
                // The card is asked for again instead of using `card`, so both rectangles are read
                // at the same scroll position.
                QVERIFY2(view->cardRect(i).contains(button), qPrintable(name));
                QVERIFY2(button.width() >= theme::kTouchTarget && button.height() >= theme::kTouchTarget, qPrintable(name));
            }
            // A long name wraps (between words, or inside a word too long
            // for the card) and so takes a second line instead of being cut.
            if (i < 2)
                QVERIFY2(card.height() >= oneLine + 15, qPrintable(name));
        }
        QCOMPARE(smallTouchTargets(panel), QStringList());
        // The width is part of the file name, so the two rows do not overwrite each other's
        // picture.
        harness.save(QStringLiteral("cart_panel_long_names_%1").arg(width));
    }

    // The painted cards take real taps: "-" and "+" of the first card and of
    // the last one far down the list (scrolled into view); a tap beside the
    // buttons does nothing; a drag scrolls and taps nothing; a refresh with a
    // changed line and one more line keeps the place the waiter scrolled to.
    void linesTakeTapsAndKeepTheirPlace()
    {
        TestPlatform platform;
        CartLinesView view;
        QStringList taps;
        // Both signals write into one list with a sign and the card index, so a single comparison
        // proves which button was hit, on which card and in what order.
        connect(&view, &CartLinesView::increase, &view, [&](int i) { taps << QStringLiteral("+%1").arg(i); });
        connect(&view, &CartLinesView::remove, &view, [&](int i) { taps << QStringLiteral("-%1").arg(i); });
        view.setCards(plainCards(40));
        ScreenHarness harness(&view, QSize(350, 600));
        harness.settle();
        QVERIFY(!view.findChild<QLabel*>(QStringLiteral("cartEmpty"))->isVisibleTo(&view));

        tapStep(&view, 0, CartLinesView::Step::minus);
        tapStep(&view, 39, CartLinesView::Step::plus);
        tapStep(&view, 38, CartLinesView::Step::minus);
        QCOMPARE(taps, (QStringList{"-0", "+39", "-38"}));
        // The point lies near the card's top left corner, away from "-" and "+". cardRect() is
        // read after the earlier taps, so it fits the current scroll position.
        QTest::mouseClick(view.area(), Qt::LeftButton, {}, view.cardRect(39).topLeft() + QPoint(20, 10));
        QCOMPARE(taps.size(), 3);

        auto* bar = view.findChild<QAbstractScrollArea*>()->verticalScrollBar();
        const int scrolled = bar->value();
        // The list must really have moved. At zero, the later check that the position is kept
        // would also pass for a view that jumps back to the top.
        QVERIFY(scrolled > 0);
        std::vector<CartCardData> cards = plainCards(41);
        // One refresh carries both kinds of change: card 39 goes from one unit to two, and card 40
        // is new at the end.
        cards[39].quantity = 2;
        view.setCards(cards);
        harness.settle();
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(quantities(&view).mid(38), (QStringList{"1", "2", "1"}));
        QVERIFY(view.cardRect(40).top() > view.cardRect(39).bottom());

        // A drag that starts on a "+" scrolls the list and taps nothing.
        const QPoint from = view.stepRect(20, CartLinesView::Step::plus).center();
        // The position is read after stepRect(), so scrolling caused by that lookup is not counted
        // as part of the drag.
        const int before = bar->value();
        QTest::mousePress(view.area(), Qt::LeftButton, {}, from);
        // The offsets are measured from the press point and do not add up, so the drag ends 120
        // pixels higher, the same point at which the button is released.
        for (const int dy : {-20, -60, -120}) {
            // QTest::mouseMove() takes no button, so the event is built by hand. It reports no
            // button as its cause but the left one as held, which is how a move during a drag
            // looks.
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, dy)), view.area()->mapToGlobal(QPointF(from + QPoint(0, dy))),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(view.area(), &move);
        }
        QTest::mouseRelease(view.area(), Qt::LeftButton, {}, from + QPoint(0, -120));
        // Dragging up by 120 pixels moves the list by the same amount. Starting at card 20 of 41
        // leaves enough list below for that.
        QCOMPARE(bar->value(), before + 120);
        QCOMPARE(taps.size(), 3);

        // Emptied: the empty text instead of the list.
        view.setCards({});
        harness.settle();
        QCOMPARE(view.cardCount(), 0);
        QVERIFY(view.findChild<QLabel*>(QStringLiteral("cartEmpty"))->isVisibleTo(&view));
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
        // The stretch takes the free height and pushes the bar to the bottom edge. The layout also
        // makes `host` the bar's parent, so deleting the host deletes the bar.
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
        // The summary counts units and not lines: 2 + 3 = 5 on two lines.
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("cartSummaryCount"))->text(), QStringLiteral("5"));
        harness.save(dark ? QStringLiteral("cart_bar_dark") : QStringLiteral("cart_bar_light"));

        // geometry() is in the coordinates of the parent widget, so the click on `bar` hits the
        // summary as long as the summary sits directly in it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->findChild<QWidget*>(QStringLiteral("cartSummary"))->geometry().center());
        harness.settle(300);
        // The search starts at the window and not at the host, so the sheet is found even if it
        // lies over the host instead of inside it.
        QWidget* sheet = host->window()->findChild<QWidget*>(QStringLiteral("cartSheet"));
        QVERIFY(sheet);
        QCOMPARE(names(sheet), (QStringList{"Frittatensuppe", "Bier 0,5"}));
        // "+" in the sheet raises the line and the sheet shows it.
        tapStep(sheet, 1, CartLinesView::Step::plus);
        QVERIFY(OrderTestBed::waitForSaves(till));
        harness.settle();
        // The controller and the sheet are checked separately: 3 + 1 = 4 must reach the cart, and
        // the open sheet must follow without being reopened.
        QCOMPARE(till.c().cartItems()[1].quantity, 4);
        QCOMPARE(quantities(sheet), (QStringList{"2", "4"}));
        harness.save(dark ? QStringLiteral("cart_sheet_dark") : QStringLiteral("cart_sheet_light"));
        AppTheme::apply(*qApp, false);
    }

};

// A Q_OBJECT class declared in a .cpp file needs its generated .moc included at the end of the
// same file, or its slots have no meta-object code to link against.
VPOS_TEST_MAIN(CartPanelTest)
#include "test_cart_panel.moc"
