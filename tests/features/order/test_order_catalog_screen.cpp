// The order screen with the demo restaurant's catalogue: wide and narrow
// layout, the tabs, the tiles and the search, the ways out, the loading veil,
// and the two side pickers as the waiter meets them.
#include "core/providers/device_settings_provider.h"
#include "core/routing/routes.h"
#include "features/order/presentation/order_screen.h"
#include "features/order/widgets/catalog_pane.h"
#include "features/order/widgets/order_dialogs.h"
#include "features/order/widgets/product_tile_view.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"
#include "core/json/json.h"

#include "order_test_bed.h"
#include "order_ui_bed.h"
#include "touch_checks.h"
#include "ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

// Drives the real screen inside a fixture with its own backend, clock and preferences. A test sets
// up stored carts, preferences or routes first, then opens the seat, waits for the catalogue and
// acts. The helpers look up the current page at each call, so they go on working after the test
// has left the screen and come back.
class OrderCatalogScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;

    // Null while another page is showing. waitForCatalogue() relies on that; the other helpers
    // need the order screen to be open.
    OrderScreen* screen() const { return qobject_cast<OrderScreen*>(f->page()); }
    ProductTileView* tiles() const { return screen()->catalogPane()->tiles(); }
    QStringList tileIds() const { return tiles()->productIds(); }
    // Ids in the catalogue carry their kind as a path: p("tee") is "/product/tee", and c("bier")
    // below is "/category/bier".
    static QString p(const char* key) { return QStringLiteral("/product/") + QLatin1String(key); }
    static QString c(const char* key) { return QStringLiteral("/category/") + QLatin1String(key); }

    void openSeat(QSize size = QSize(1280, 800)) { openOrderScreen(*f, QStringLiteral("12"), size); }
    // Whether the label named `name` is drawn in monospaced type: the
    // totals are, and a repolish by the style sheet must not take it back.
    bool inMonospace(const char* name) const
    {
        // QFontInfo describes the font really used for drawing, not the one asked for, so a style
        // sheet or a fallback that brings in a proportional font is noticed. A missing or hidden
        // label counts as a failure too.
        auto* label = screen()->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisible() && QFontInfo(label->font()).fixedPitch();
    }

    void waitForCatalogue()
    {
        // The page may not exist at first, hence the null check ahead of tileIds(). The second
        // wait can do without it, because tiles have been seen by then. Cart and catalogue are
        // waited for separately, and a tap before the cart can be edited would not count.
        waitFor([&] { return screen() && !tileIds().isEmpty(); }, "the catalogue's tiles");
        waitFor([&] { return screen()->controller().canEdit(); }, "the cart to load");
    }
    void tapTile(const QString& productId)
    {
        // The tiles are areas within one view, not widgets, so the click goes to the viewport at
        // the middle of the tile's rectangle. A product that is not on show has no valid
        // rectangle. The check then leaves this helper, but the calling test runs on to its next
        // step.
        const QRect r = tiles()->tileRect(productId);
        QVERIFY2(r.isValid(), qPrintable(productId));
        QTest::mouseClick(tiles()->viewport(), Qt::LeftButton, {}, r.center());
    }
    OverlayDialog* dialog()
    {
        OverlayDialog* d = nullptr;
        // A tap opens its dialog with some delay, so the topmost one is polled for. The kind of
        // dialog is not checked here; callers cast the result and verify it.
        waitFor([&] { return (d = OverlayDialog::topmost(f->harness().widget()->window())) != nullptr; }, "a dialog");
        f->harness().settle(30);
        return d;
    }
    QString notice() const
    {
        SnackBarWidget* bar = SnackBarHost::of(f->page())->current();
        return bar ? bar->text() : QString();
    }
    void typeSearch(const QString& text)
    {
        // The keys are added to what the field already holds; nothing is cleared first.
        auto* field = f->find<QLineEdit>(QStringLiteral("orderSearch"));
        QVERIFY(field);
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    // Runs before each test and each table row, so no cart, preference or route carries over. The
    // demo catalogue has to be in place before a test opens the screen, which is when it is
    // fetched.
    void init()
    {
        f = orderFixture();
        useDemoCatalogue(*f);
    }
    void cleanup()
    {
        // The screen is closed while the fixture still exists, since closing it needs the fixture.
        // The check covers a fixture that was never made.
        if (f)
            closeOrderScreen(*f);
        f.reset();
    }

    // Wide: catalogue beside the cart; the first meta category and its first
    // category are chosen; a tap adds a line, its tile counts it.
    void wideScreen_data()
    {
        // Other tests borrow these two rows through their own "_data" slots, so a change to the
        // column or the rows reaches the narrow layout and both pickers as well.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void wideScreen()
    {
        QFETCH(bool, dark);
        // The cart is stored on the seat before the screen opens, so its two units arrive with the
        // first load and count towards the four expected below.
        Json soup = storedLine(p("frittatensuppe"), 2, 4.9);
        soup["productName"] = "Frittatensuppe";
        f->backend.carts().addCart("/seat/12", "wien", Json::array({soup}));
        openSeat();
        // The theme is switched on the open screen, so the style sheet is applied anew to widgets
        // that already exist. The monospace check further down depends on this order.
        f->setDark(dark);
        waitForCatalogue();
        QVERIFY(screen()->isWide());
        QVERIFY(f->shown(QStringLiteral("orderCartPanel")));
        QVERIFY(!f->shown(QStringLiteral("orderActionBar")));
        QVERIFY(f->shown(QStringLiteral("metaTab-/meta-category/speisen")));
        QCOMPARE(screen()->catalogPane()->selection().categoryId, std::optional<QString>(c("vorspeisen")));
        QVERIFY(f->shown(QStringLiteral("categoryTab-") + c("hauptspeisen")));
        QVERIFY(!f->shown(QStringLiteral("categoryTab-") + c("bier")));  // another meta category's
        QCOMPARE(tileIds(), (QStringList{p("frittatensuppe"), p("leberknoedelsuppe"), p("champignons"), p("diverses-speisen"),
                                      p("brettljause")}));
        QVERIFY(!tiles()->tile(p("brettljause"))->ownColor);  // drawn in its category's colour
        QCOMPARE(tiles()->tile(p("diverses-speisen"))->price, QStringLiteral("Preis eingeben"));
        // A tile can carry a shorter label than the product's name: the same soup is
        // "Frittatensuppe" on the cart line.
        QCOMPARE(tiles()->tile(p("frittatensuppe"))->label, QStringLiteral("Frittaten"));

        tapTile(p("leberknoedelsuppe"));
        tapTile(p("leberknoedelsuppe"));
        // cartItemCount() counts units, cartItems() lists lines. Two stored units and two taps
        // make four units on two lines, because the second tap raises the line that the first one
        // made.
        waitFor([&] { return screen()->controller().cartItemCount() == 4; }, "two more units");
        const OrderLines& lines = screen()->controller().cartItems();
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[1].name, QStringLiteral("Leberknödelsuppe"));
        QCOMPARE(lines[1].quantity, 2);
        // The taps are saved in the background. Waiting for the chain to empty keeps the picture
        // and the end of the test clear of a write under way.
        waitFor([&] { return !screen()->controller().isSaveChainBusy(); }, "the writes");
        QVERIFY(inMonospace("orderTotal"));
        f->harness().save(dark ? QStringLiteral("order_screen_wide_dark") : QStringLiteral("order_screen_wide_light"));
    }

    // Below 800 the search takes a line of its own and the action bar replaces the cart.
    void narrowScreen_data() { wideScreen_data(); }
    void narrowScreen()
    {
        QFETCH(bool, dark);
        // At exactly 800 the layout is still wide, and one pixel less turns it narrow. Resizing
        // the open window also tests the switch itself, not just a screen built narrow.
        openSeat(QSize(800, 900));
        waitForCatalogue();
        QVERIFY(screen()->isWide());
        f->harness().widget()->window()->resize(799, 900);
        waitFor([&] { return !screen()->isWide(); }, "the narrow layout");
        f->setDark(dark);
        screen()->catalogPane()->tapMetaCategory(QStringLiteral("/meta-category/getraenke"));
        QVERIFY(f->shown(QStringLiteral("orderNarrowSearch")));
        QVERIFY(!f->shown(QStringLiteral("orderWideSearch")));
        QVERIFY(!f->shown(QStringLiteral("orderCartPanel")));
        QVERIFY(f->shown(QStringLiteral("orderActionBar")));
        // The narrow layout shows its total in a label of its own within the action bar, so the
        // type is checked again under that name.
        QVERIFY(inMonospace("cartSummaryTotal"));
        f->harness().settle(50);
        f->harness().save(dark ? QStringLiteral("order_screen_narrow_dark") : QStringLiteral("order_screen_narrow_light"));
    }

    // Meta tab, category tab, the search after its pause, and what a category tap does to it.
    void tabsAndSearch()
    {
        openSeat();
        waitForCatalogue();
        CatalogPane* pane = screen()->catalogPane();
        f->tap(QStringLiteral("metaTab-/meta-category/getraenke"));
        QCOMPARE(pane->selection().categoryId, std::optional<QString>(c("alkoholfrei")));
        f->tap(QStringLiteral("categoryTab-") + c("bier"));
        QCOMPARE(tileIds().first(), p("maerzen"));

        typeSearch(QStringLiteral("SPRITZT"));
        // The fixture's clock moves on request, so the pause is tested to the millisecond: after
        // 299 ms the beer tiles still stand, and at 300 ms the search takes over.
        f->platform.clock().advance(299ms);
        QCOMPARE(tileIds().first(), p("maerzen"));  // not yet in force
        f->platform.clock().advance(1ms);
        // The capitals make no difference, and the search reaches past the beer category chosen
        // just before.
        QCOMPARE(tileIds(), (QStringList{p("apfelsaft-gespritzt"), p("holunder-gespritzt")}));

        // a category tap shows the category and leaves the typed text in the field
        f->tap(QStringLiteral("categoryTab-") + c("wein"));
        // The query in force and the text in the field are two separate things: the tap empties
        // the first and leaves the second.
        QCOMPARE(pane->searchQuery(), QString());
        QCOMPARE(f->find<QLineEdit>(QStringLiteral("orderSearch"))->text(), QStringLiteral("SPRITZT"));
        QCOMPARE(tileIds().first(), p("veltliner"));

        // The field still holds the earlier text, so the search that comes into force is for both
        // texts run together, which matches no product.
        typeSearch(QStringLiteral("xyz"));
        f->platform.clock().advance(300ms);
        QVERIFY(f->shown(QStringLiteral("noProducts")));
        QCOMPARE(f->find<QLabel>(QStringLiteral("noProducts"))->text(), QStringLiteral("Keine Produkte gefunden"));
        // Clearing works at once: the wine tiles are back without the clock being moved, and the
        // category chosen before the search is still the selected one.
        f->find<QLineEdit>(QStringLiteral("orderSearch"))->findChild<QAction*>(QStringLiteral("orderSearchClear"))->trigger();
        QCOMPARE(f->find<QLineEdit>(QStringLiteral("orderSearch"))->text(), QString());
        QCOMPARE(tileIds().first(), p("veltliner"));
    }

    // The device setting: every product in sections, only meta tabs.
    void showAllCategories()
    {
        // Set before the seat is opened, so the screen is built with the setting already on.
        f->platform.preferences().setBool(QStringLiteral("device_show_all_categories"), true);
        openSeat();
        waitForCatalogue();
        ProductTileView* view = tiles();
        QCOMPARE(view->sectionNames(), (QStringList{"Vorspeisen & Suppen", "Hauptspeisen", "Desserts"}));
        QVERIFY(!f->shown(QStringLiteral("categoryTab-") + c("vorspeisen")));
        f->tap(QStringLiteral("metaTab-/meta-category/getraenke"));
        QCOMPARE(view->sectionNames().first(), QStringLiteral("Alkoholfrei"));
        QCOMPARE(view->sectionNames().last(), QStringLiteral("Pfand"));
        QCOMPARE(view->tile(p("pfand-rueckgabe"))->badge, std::optional<QString>("Retoure"));
        // The return of a deposit has a negative price, and the minus stands between the euro sign
        // and the amount.
        QCOMPARE(view->tile(p("pfand-rueckgabe"))->price, QStringLiteral("€-0,25"));
        f->harness().save(QStringLiteral("order_screen_show_all"));
    }

    // A tile's name breaks between words; a word too wide for the tile gets a
    // smaller font, or, at the smallest, an ellipsis: never split over lines.
    void tileLabelKeepsWordsWhole_data()
    {
        QTest::addColumn<QString>("name");
        // Widths are given as the width of a text plus some pixels, so the rows hold for whatever
        // font the machine uses. A room of -6 makes the tile six pixels too narrow for the
        // measured text.
        QTest::addColumn<QString>("measured");  // the width: this text's width at full size ...
        QTest::addColumn<int>("room");          // ... plus this
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");  // "…" stands for an elided line
        QTest::addColumn<bool>("smaller");
        QTest::newRow("fits") << "Kräuterlimo" << "Kräuterlimo" << 0 << 2 << QStringList{"Kräuterlimo"} << false;
        QTest::newRow("shrinks") << "Kräuterlimo" << "Kräuterlimo" << -6 << 2 << QStringList{"Kräuterlimo"} << true;
        QTest::newRow("elided at the smallest") << "Kräuterlimo" << "Kräuterlimo" << -60 << 2 << QStringList{"…"} << true;
        QTest::newRow("words on lines") << "Schweinsbraten mit Knödel" << "Schweinsbraten" << 4 << 2
                                        << QStringList{"Schweinsbraten", "mit Knödel"} << false;
        // The tile is just as wide as "Bier". The long word gets the second line to itself and
        // still does not fit at the smallest size, so it is cut there and the first word stays
        // whole.
        QTest::newRow("long word on the next line") << "Bier Eierschwammerlgulasch" << "Bier" << 0 << 2
                                                    << QStringList{"Bier", "…"} << true;
        QTest::newRow("more words than lines") << "Schweinsbraten mit Knödel und Kraut" << "Schweinsbraten" << 4 << 1
                                               << QStringList{"…"} << true;
        // Two pixels are missing for one line. The break goes before "0,5" and not before "l", and
        // as both lines then fit, the font keeps its full size.
        QTest::newRow("a measure keeps its unit") << "Weißbier 0,5 l" << "Weißbier 0,5 l" << -2 << 2
                                                  << QStringList{"Weißbier", "0,5 l"} << false;
        // "Reis 1" would fit on the first line, but the number moves down to stay with its unit.
        // In the next row "liter" merely begins like a unit, so the 1 stays above.
        QTest::newRow("a measure in kg") << "Reis 1 kg" << "Reis 1" << 4 << 2 << QStringList{"Reis", "1 kg"} << false;
        QTest::newRow("a word that starts like a unit") << "Saft 1 liter" << "Saft 1" << 4 << 2
                                                        << QStringList{"Saft 1", "liter"} << false;
        QTest::newRow("after a hyphen") << "Kräuter-Limonade" << "Kräuter-Limonade" << -20 << 2
                                        << QStringList{"Kräuter-", "Limonade"} << false;
    }
    void tileLabelKeepsWordsWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, measured);
        QFETCH(int, room);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        QFETCH(bool, smaller);
        QFont font = QApplication::font();
        // Size and weight both change how wide a text runs, so the width is measured with the very
        // font that is handed to tileLabel().
        font.setPixelSize(ProductTileView::kLabelPixelSize);
        font.setWeight(QFont::DemiBold);
        const int width = QFontMetrics(font).horizontalAdvance(measured) + room;
        const TileLabel label = tileLabel(name, font, width, maxLines, ProductTileView::kMinLabelPixelSize);
        QCOMPARE(label.lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            // How many letters are left before the ellipsis depends on the font, so just the
            // ending is compared. Lines without one must match exactly.
            if (lines[i] == QStringLiteral("…"))
                QVERIFY2(label.lines[i].endsWith(QChar(0x2026)), qPrintable(label.lines[i]));
            else
                QCOMPARE(label.lines[i], lines[i]);
            // Measured with the font that tileLabel() returned, which may be smaller than the one
            // passed in. Elided lines have to fit as well.
            QVERIFY(QFontMetrics(label.font).horizontalAdvance(label.lines[i]) <= width);
        }
        QCOMPARE(label.font.pixelSize() < ProductTileView::kLabelPixelSize, smaller);
        QVERIFY(label.font.pixelSize() >= ProductTileView::kMinLabelPixelSize);
    }

    // Every name of the demo catalogue on its tile in the wide and the narrow
    // layout: broken between words only.
    void demoNamesBreakBetweenWords_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(799, 900);
        QTest::newRow("small") << QSize(480, 800);
    }
    void demoNamesBreakBetweenWords()
    {
        QFETCH(QSize, size);
        // With the categories shown as sections, two meta categories bring their products into
        // view without going through the category tabs.
        f->platform.preferences().setBool(QStringLiteral("device_show_all_categories"), true);
        openSeat(size);
        waitForCatalogue();
        // Counts the names really looked at. Without it, a view that came up empty would pass, as
        // the loop would have nothing to check.
        int checked = 0;
        for (const char* meta : {"/meta-category/speisen", "/meta-category/getraenke"}) {
            screen()->catalogPane()->tapMetaCategory(QString::fromLatin1(meta));
            f->harness().settle(20);
            for (const QString& id : tileIds()) {
                const QString name = tiles()->tile(id)->label;
                const QStringList lines = tiles()->tileLabelOf(id).lines;
                QVERIFY2(!lines.isEmpty() && brokenBetweenWords(name, lines),
                         qPrintable(name + QStringLiteral(" → ") + lines.join(QLatin1Char('|'))));
                ++checked;
            }
        }
        QVERIFY(checked > 20);
        f->harness().save(QStringLiteral("order_tiles_%1").arg(size.width()));
    }

    // The names are laid out again when the tiles change size: after the
    // window narrows, every line fits its smaller tile.
    void labelsFollowTheTileSize()
    {
        f->platform.preferences().setBool(QStringLiteral("device_show_all_categories"), true);
        openSeat(QSize(1280, 800));
        waitForCatalogue();
        screen()->catalogPane()->tapMetaCategory(QStringLiteral("/meta-category/speisen"));
        f->harness().settle(20);
        // Maps each product to the lines on its tile. At the first line wider than its tile allows
        // it returns a map with that one entry, which then fails the size checks below, so the too
        // wide line needs no check of its own.
        const auto labels = [&] {
            QHash<QString, QStringList> shown;
            for (const QString& id : tileIds()) {
                const TileLabel label = tiles()->tileLabelOf(id);
                const int width = tiles()->tileRect(id).width() - 18;
                for (const QString& line : label.lines)
                    if (QFontMetrics(label.font).horizontalAdvance(line) > width)
                        return QHash<QString, QStringList>{{id, {line}}};
                shown.insert(id, label.lines);
            }
            return shown;
        };
        const QHash<QString, QStringList> wide = labels();
        QVERIFY(wide.size() > 10);
        f->harness().widget()->window()->resize(480, 800);
        f->harness().settle(50);
        const QHash<QString, QStringList> narrow = labels();
        // The same products must be there after the resize. Otherwise the maps would differ for
        // that reason, and the last check would say nothing about line breaks.
        QCOMPARE(narrow.size(), wide.size());
        // One name broken differently is enough, since short names may well keep their lines on
        // the smaller tile.
        QVERIFY2(narrow != wide, "no name was broken anew for the narrower tiles");
    }

    // The order screen and everything it opens at the sizes a till runs in,
    // light and dark: no tap smaller than a finger, the price of a product
    // priced at the till in full, the tea's kinds offered in its picker.
    void everyTapIsTouchSized_data()
    { addTillSizeRows(); }
    void everyTapIsTouchSized()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        openSeat(size);
        f->setDark(dark);
        waitForCatalogue();
        const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
        // Settles, looks for targets that are too small, then saves a picture named after the
        // place and the tag, such as "1280x800_dark". A failed check leaves just this lambda: its
        // picture is skipped, and the test goes on to the next place.
        const auto check = [&](QWidget* root, const QString& where) {
            f->harness().settle(30);
            const QStringList small = smallTouchTargets(root);
            QVERIFY2(small.isEmpty(), qPrintable(where + QStringLiteral(": ") + small.join(QStringLiteral(", "))));
            f->harness().save(QStringLiteral("order_touch_%1_%2").arg(where, tag));
        };
        const CatalogData catalog = CatalogData::fromJson(json::parse(std::string_view(f->data.catalog.dump())));
        // Hands back a copy, because the dialogs opened directly need a whole product and not an
        // id. An unknown key ends the program, as there would be nothing to return.
        const auto product = [&](const char* key) {
            for (const Product& candidate : catalog.products)
                if (candidate.id == p(key))
                    return candidate;
            qFatal("no product %s", key);
        };

        QCOMPARE(tiles()->shownPriceOf(p("diverses-speisen")), QStringLiteral("Preis eingeben"));
        check(f->page(), QStringLiteral("page"));

        f->tap(QStringLiteral("categoryTab-") + c("hauptspeisen"));
        tapTile(p("schnitzel"));
        auto* groups = qobject_cast<SideGroupSelectionDialog*>(dialog());
        QVERIFY(groups);
        // Ticking the salad brings its sub-options into play, so they are measured together with
        // the sides.
        groups->findChild<QCheckBox*>(QStringLiteral("side-/side-group/extras|/side/salat"))->click();
        check(groups, QStringLiteral("side_group_picker"));
        // Closed without confirming, so the cart stays empty. The wait for exactly one unit after
        // the tea depends on that.
        groups->done(0);

        // The tea: its side holds the kinds of tea as sub-options.
        screen()->catalogPane()->tapMetaCategory(QStringLiteral("/meta-category/getraenke"));
        f->tap(QStringLiteral("categoryTab-") + c("kaffee"));
        tapTile(p("tee"));
        auto* tea = qobject_cast<SideGroupSelectionDialog*>(dialog());
        QVERIFY(tea);
        tea->findChild<QCheckBox*>(QStringLiteral("side-/side-group/teesorte|/side/teesorte"))->click();
        f->harness().settle(30);
        // The kinds belong to the side above, so it is ticked first and the layout gets time to
        // settle before the box is expected to be visible.
        auto* kind = tea->findChild<QCheckBox*>(QStringLiteral("subOption-/side/teesorte|/side-option/kamille"));
        QVERIFY(kind && kind->isVisible());
        kind->click();
        check(tea, QStringLiteral("tea_picker"));
        tea->findChild<QAbstractButton*>(QStringLiteral("pickerConfirm"))->click();
        waitFor([&] { return screen()->controller().cartItemCount() == 1; }, "the tea");
        // The chosen kind is not a side of its own; its name is added in brackets to the side it
        // belongs to.
        QCOMPARE(screen()->controller().cartItems().front().selectedSides.front().name, QStringLiteral("Teesorte (Kamille)"));

        screen()->catalogPane()->tapMetaCategory(QStringLiteral("/meta-category/speisen"));
        f->tap(QStringLiteral("categoryTab-") + c("desserts"));
        tapTile(p("apfelstrudel"));
        auto* sides = qobject_cast<SidesSelectionDialog*>(dialog());
        QVERIFY(sides);
        check(sides, QStringLiteral("sides_picker"));
        sides->done(0);

        screen()->showQuantityDialog(product("schnitzel"));
        auto* keypad = qobject_cast<QuantityDialog*>(dialog());
        QVERIFY(keypad);
        check(keypad, QStringLiteral("keypad"));
        keypad->done(0);

        // For a product priced at the till, addToCart() asks for the price before any line is
        // made.
        screen()->addToCart(product("diverses-speisen"));
        auto* price = qobject_cast<FlexiblePriceDialog*>(dialog());
        QVERIFY(price);
        check(price, QStringLiteral("price"));
        price->done(0);
        // The next check is about the page itself, so the last dialog has to be gone first.
        waitFor([&] { return !OverlayDialog::topmost(f->harness().widget()->window()); }, "the dialogs to close");

        // With a line in the cart: its "+" and "-" in the panel, or in the
        // sheet that the narrow screen's bar opens.
        check(f->page(), QStringLiteral("page_with_line"));
        // Just the narrow layout shows the bar. In the wide one the cart panel was already covered
        // by the check of the page.
        if (auto* bar = f->find(QStringLiteral("orderActionBar")); bar && bar->isVisible()) {
            // The summary's geometry is given in the coordinates of its parent, which is why the
            // click is sent to the bar and not to the summary.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->findChild<QWidget*>(QStringLiteral("cartSummary"))->geometry().center());
            f->harness().settle(300);
            QWidget* sheet = f->harness().widget()->window()->findChild<QWidget*>(QStringLiteral("cartSheet"));
            QVERIFY(sheet);
            check(sheet, QStringLiteral("cart_sheet"));
        }
    }

    // Back, Escape and the fling: without a change straight to the map; a fling
    // at exactly 300 px/s to the left does nothing.
    void waysOut()
    {
        openSeat();
        waitForCatalogue();
        // Negative speeds are flings to the left. The limit itself is not enough, one more is, and
        // a fast fling to the right does not leave.
        QVERIFY(!OrderScreen::isLeaveFling(-300));
        QVERIFY(OrderScreen::isLeaveFling(-301));
        QVERIFY(!OrderScreen::isLeaveFling(900));
        screen()->handleFling(-300);
        // Gives a wrongly started change of page the time to show before the location is compared.
        f->harness().settle(50);
        QCOMPARE(f->location(), QStringLiteral("/order/wien/12"));
        screen()->handleFling(-301);
        f->waitForLocation(QStringLiteral("/map/wien"));

        f->router()->go(routes::order(QStringLiteral("wien"), QStringLiteral("12")));
        f->waitForLocation(QStringLiteral("/order/wien/12"));
        waitForCatalogue();
        tapTile(p("frittatensuppe"));
        waitFor([&] { return screen()->controller().cartItemCount() == 1; }, "the line");
        // Escape follows as soon as the line is in the cart, without waiting for its write. The
        // last check shows that leaving does not lose it: the server has the line once the map is
        // reached.
        QTest::keyClick(screen(), Qt::Key_Escape);
        f->waitForLocation(QStringLiteral("/map/wien"));
        QCOMPARE((*f->backend.carts().openCartOfSeat("/seat/12"))["items"].size(), size_t(1));
    }

    // While the cart loads a veil over the whole screen takes every tap.
    void veilWhileTheCartLoads()
    {
        openSeat();
        waitForCatalogue();
        // A second screen on the same seat joins its session and reads the
        // server's cart again behind the veil.
        auto* same = new OrderScreen(QStringLiteral("wien"), QStringLiteral("12"), f->harness().widget());
        // Both screens hold the same session object, because sessions go by seat and not by
        // screen.
        QCOMPARE(&same->controller(), &screen()->controller());
        same->resize(1280, 800);
        same->show();
        auto* sameVeil = same->findChild<QWidget*>(QStringLiteral("orderCartLoading"));
        waitFor([&] { return !sameVeil->isVisible(); }, "the veil to go with the second read");
        delete same;
        // Deleting the second screen must not end the session, since the first one still uses it.
        QVERIFY(screen()->controller().canEdit());

        // A screen on another seat loads that seat's cart behind its veil.
        auto* other = new OrderScreen(QStringLiteral("wien"), QStringLiteral("13"), f->harness().widget());
        // A QPointer turns null when its object is destroyed, so it can tell after the screen is
        // gone whether the session went too.
        QPointer<SeatSession> state = &other->controller();
        other->resize(1280, 800);
        other->show();
        auto* veil = other->findChild<QWidget*>(QStringLiteral("orderCartLoading"));
        // Checked right after show(), before the event loop has run, so the load cannot have
        // finished yet.
        QVERIFY(veil->isVisible());
        QCOMPARE(veil->geometry(), other->rect());
        waitFor([&] { return !veil->isVisible(); }, "the veil to go with the load");
        delete other;
        // The session may outlive its screen for a while, so its end is waited for. Seat 12 has a
        // session of its own, which must not be touched by this.
        waitFor([&] { return state.isNull(); }, "the second seat's session to go");
        QVERIFY(!screen()->controller().isSeatMoved());
    }

    // Schnitzel: the side-group picker; a required group holds "Hinzufügen"
    // until a side is ticked; the result becomes the line's sides.
    void sideGroupPicker_data() { wideScreen_data(); }
    void sideGroupPicker()
    {
        QFETCH(bool, dark);
        openSeat();
        f->setDark(dark);
        waitForCatalogue();
        f->tap(QStringLiteral("categoryTab-") + c("hauptspeisen"));
        tapTile(p("schnitzel"));
        auto* picker = qobject_cast<SideGroupSelectionDialog*>(dialog());
        QVERIFY(picker);
        auto* confirm = picker->findChild<QAbstractButton*>(QStringLiteral("pickerConfirm"));
        // The group of side dishes is required and still empty. The potato salad ticked next is
        // what fills it; the extras do not belong to that group.
        QVERIFY(!confirm->isEnabled());
        picker->findChild<QCheckBox*>(QStringLiteral("side-/side-group/beilage|/side/erdaepfelsalat"))->click();
        picker->findChild<QCheckBox*>(QStringLiteral("side-/side-group/extras|/side/salat"))->click();
        picker->findChild<QCheckBox*>(QStringLiteral("subOption-/side/salat|/side-option/kernoel"))->click();
        QVERIFY(confirm->isEnabled());
        // The picker's total already includes the ticked sides, and the finished line must come to
        // the same 28.80.
        QCOMPARE(picker->findChild<QLabel*>(QStringLiteral("pickerTotal"))->text(), QStringLiteral("€28,80"));
        f->harness().settle(30);
        f->harness().save(dark ? QStringLiteral("order_side_group_picker_dark") : QStringLiteral("order_side_group_picker_light"));
        confirm->click();
        waitFor([&] { return screen()->controller().cartItemCount() == 1; }, "the line");
        const OrderScreenCartItem& line = screen()->controller().cartItems().front();
        // Three boxes were ticked, but the dressing is part of the salad, so the line gets two
        // sides.
        QCOMPARE(line.selectedSides.size(), size_t(2));
        QCOMPARE(line.selectedSides[1].name, QStringLiteral("Gemischter Salat (Kernöl-Dressing)"));
        QCOMPARE(line.totalPrice(), 28.8);
    }

    // Apfelstrudel: the simple picker; sides come back in the offered order.
    void simpleSidesPicker_data() { wideScreen_data(); }
    void simpleSidesPicker()
    {
        QFETCH(bool, dark);
        openSeat();
        f->setDark(dark);
        waitForCatalogue();
        f->tap(QStringLiteral("categoryTab-") + c("desserts"));
        tapTile(p("apfelstrudel"));
        auto* picker = qobject_cast<SidesSelectionDialog*>(dialog());
        QVERIFY(picker);
        // Ticked in the reverse of the offered order on purpose: the line below must list the
        // whipped cream first all the same.
        picker->findChild<QCheckBox*>(QStringLiteral("side-/side/vanilleeis"))->click();
        picker->findChild<QCheckBox*>(QStringLiteral("side-/side/schlagobers"))->click();
        QCOMPARE(picker->findChild<QLabel*>(QStringLiteral("pickerTotal"))->text(), QStringLiteral("€9,30"));
        // The blanks around the note must be gone on the line, which would otherwise not match
        // another line with the note "warm".
        picker->notes()->setPlainText(QStringLiteral("  warm  "));
        f->harness().save(dark ? QStringLiteral("order_sides_picker_dark") : QStringLiteral("order_sides_picker_light"));
        picker->findChild<QAbstractButton*>(QStringLiteral("pickerConfirm"))->click();
        waitFor([&] { return screen()->controller().cartItemCount() == 1; }, "the line");
        const OrderScreenCartItem& line = screen()->controller().cartItems().front();
        QCOMPARE(line.selectedSides[0].id, QStringLiteral("/side/schlagobers"));
        QCOMPARE(line.selectedSides[1].id, QStringLiteral("/side/vanilleeis"));
        QCOMPARE(line.notes, std::optional<QString>("warm"));
    }

    // The keypad: four digits at most, leading zeros shown, a note makes a
    // line of its own without the pickers; the price dialog checks its fields.
    void keypadAndFlexiblePrice()
    {
        openSeat();
        waitForCatalogue();
        // Both pointers lead into the catalogue parsed below, which therefore has to live until
        // the last dialog has been opened.
        const Product* schnitzel = nullptr;
        const Product* diverses = nullptr;
        const CatalogData catalog = CatalogData::fromJson(json::parse(std::string_view(f->data.catalog.dump())));
        for (const Product& product : catalog.products) {
            if (product.id == p("schnitzel"))
                schnitzel = &product;
            if (product.id == p("diverses-speisen"))
                diverses = &product;
        }
        screen()->showQuantityDialog(*schnitzel);
        auto* keypad = qobject_cast<QuantityDialog*>(dialog());
        QVERIFY(keypad);
        // The fifth key is dropped, and the entry stays at 1234 instead of moving on to 2345.
        for (const char* key : {"1", "2", "3", "4", "5"})
            keypad->press(QLatin1String(key));
        QCOMPARE(keypad->entry(), QStringLiteral("1234"));
        keypad->press(QStringLiteral("C"));
        keypad->press(QStringLiteral("0"));
        keypad->submit();
        QVERIFY(keypad->isOpen());  // 0 adds nothing
        // The refused 0 is still in the entry, so 0 and 7 are added to it and make "007", which
        // counts as seven units.
        keypad->press(QStringLiteral("0"));
        keypad->press(QStringLiteral("7"));
        QCOMPARE(keypad->findChild<QLabel*>(QStringLiteral("quantityDisplay"))->text(), QStringLiteral("007"));
        keypad->setNote(QStringLiteral(" ohne Eis "));
        f->harness().save(QStringLiteral("order_quantity_keypad"));
        keypad->submit();
        waitFor([&] { return screen()->controller().cartItemCount() == 7; }, "seven units");
        // A copy, not a reference, because the cart changes again further down.
        const OrderScreenCartItem line = screen()->controller().cartItems().front();
        QCOMPARE(line.notes, std::optional<QString>("ohne Eis"));
        // Schnitzel has a required group of sides, as its picker shows, yet the keypad adds it
        // without asking.
        QVERIFY(line.selectedSides.empty());  // no picker on this way

        screen()->addToCart(*diverses);
        auto* price = qobject_cast<FlexiblePriceDialog*>(dialog());
        QVERIFY(price);
        // A wrong price and a missing label each have a message of their own. Both refusals leave
        // the dialog open with its fields, so the waiter can correct them.
        price->setPriceText(QStringLiteral("abc"));
        price->submit();
        waitFor([&] { return notice() == QStringLiteral("Bitte einen gültigen Preis eingeben."); }, "the price message");
        SnackBarHost::of(f->page())->clear();
        // The price is typed with a decimal comma and becomes 2.5 on the line. A label of blanks
        // alone counts as empty.
        price->setPriceText(QStringLiteral("2,50"));
        price->setLabelText(QStringLiteral("   "));
        price->submit();
        waitFor([&] { return notice() == QStringLiteral("Bitte eine Bezeichnung eingeben (z.B. den Artikelnamen)."); },
                "the label message");
        QVERIFY(price->isOpen());
        price->setLabelText(QStringLiteral(" Tagesteller "));
        f->harness().save(QStringLiteral("order_flexible_price"));
        price->submit();
        waitFor([&] { return screen()->controller().cartItems().size() == 2; }, "the priced line");
        QCOMPARE(screen()->controller().cartItems()[1].name, QStringLiteral("Tagesteller"));
        QCOMPARE(screen()->controller().cartItems()[1].price, 2.5);
    }

    // A crate adds six deposit units; "+" adds six more, "-" takes them away.
    void crateWithItsDeposit()
    {
        openSeat();
        waitForCatalogue();
        f->tap(QStringLiteral("metaTab-/meta-category/getraenke"));
        tapTile(p("mineral-kiste"));
        waitFor([&] { return screen()->controller().cartItems().size() == 2; }, "the crate and its deposit");
        auto& c = screen()->controller();
        QCOMPARE(c.cartItems()[1].quantity, 6);
        // The change runs as a task of its own, so its end is waited for before the deposit is
        // read: 6 + 6 = 12 after the plus, and back to 6 after the minus.
        auto more = startTask(c.increaseCartItem(0));
        waitFor([&] { return more->done; }, "the plus");
        QCOMPARE(c.cartItems()[1].quantity, 12);
        QVERIFY(tiles()->tile(p("mineral-kiste")).has_value());
        auto less = startTask(c.removeFromCart(0));
        waitFor([&] { return less->done; }, "the minus");
        QCOMPARE(c.cartItems()[1].quantity, 6);

        // read back after leaving and reopening, the deposit line still follows the crate
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        f->router()->go(routes::order(QStringLiteral("wien"), QStringLiteral("12")));
        f->waitForLocation(QStringLiteral("/order/wien/12"));
        waitForCatalogue();
        // Asks the new screen for its controller instead of using the reference from before, which
        // belongs to the screen that was left. The deposit was read back as 6, so 12 proves that
        // its link to the crate was found again.
        auto again = startTask(screen()->controller().increaseCartItem(0));
        waitFor([&] { return again->done; }, "the plus after reopening");
        QCOMPARE(screen()->controller().cartItems()[1].quantity, 12);
    }

    // A catalogue that cannot be loaded: its error in place of the catalogue;
    // the header stays, so the waiter can leave.
    void catalogueFailure()
    {
        // The failing route has to be in place before the seat is opened. waitForCatalogue() would
        // be no use here, as no tiles will come.
        f->backend.route("GET", "/api/pos/catalog", [](const Request&) { return Response::error(500, "kaputt"); });
        openSeat();
        f->waitForShown(QStringLiteral("catalogFailed"));
        QVERIFY(f->find<QLabel>(QStringLiteral("catalogFailedText"))->text().startsWith(QStringLiteral("Fehler beim Laden: ")));
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included at its end.
VPOS_TEST_MAIN(OrderCatalogScreenTest)
#include "test_order_catalog_screen.moc"
