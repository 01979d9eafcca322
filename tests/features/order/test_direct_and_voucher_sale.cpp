// The order screen's direct sale, the warehouse scan sheet and the voucher
// sale on the till. A barcode scanner is a keyboard that types fast and ends
// with Enter or Tab, so it is driven as one.
#include "core/providers/app_runs_provider.h"
#include "core/providers/printer_provider.h"
#include "core/routing/routes.h"
#include "core/services/usb_printer_service.h"
#include "features/order/presentation/direct_sale_catalog.h"
#include "features/order/presentation/order_screen.h"
#include "features/order/presentation/voucher_sale_view.h"
#include "features/order/presentation/warehouse_scan_sheet.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "escpos_decoder.h"
#include "fake_printer.h"
#include "order_ui_bed.h"
#include "touch_checks.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

Json warehouseItem(const char* key, const char* name, const char* barcode, double price, double stock, bool available,
                   const char* category = "/category/__shop__")
{
    return Json{{"id", std::string("/warehouse/") + key},
                {"name", name},
                {"articleNumber", std::string("HL-") + key},
                {"barcode", barcode},
                {"sellPrice", price},
                {"sellTax", 10},
                {"stock", stock},
                {"unit", "Stk"},
                {"posCategory", category},
                {"available", available}};
}

// The till's Windows queue, connected to "Kasse".
class ConnectedQueue final : public UsbPrinterService {
public:
    ConnectedQueue() { setConnectedDevice(UsbPrinterDevice{.name = QStringLiteral("Kasse"), .portName = QStringLiteral("USB001")}); }
};

}  // namespace

class DirectAndVoucherSaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;
    std::vector<Json> m_sales;

    OrderScreen* screen() const { return qobject_cast<OrderScreen*>(f->page()); }
    QLineEdit* searchEdit() const
    {
        auto* field = f->find<MaterialTextField>(QStringLiteral("directSaleSearch"));
        return field ? field->lineEdit() : nullptr;
    }
    int unitsOf(const char* key) const
    {
        int units = 0;
        for (const OrderScreenCartItem& line : screen()->controller().cartItems())
            if (line.sourceWarehouseId == QStringLiteral("/warehouse/") + QLatin1String(key))
                units += line.quantity;
        return units;
    }
    // A shown widget anywhere in the window (sheets and dialogs lie above the page).
    template <class T = QWidget>
    T* inWindow(const QString& name) const
    {
        for (T* w : f->harness().widget()->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void waitInWindow(const QString& name)
    {
        waitFor([&] { return inWindow(name) != nullptr; }, name + QStringLiteral(" on screen"));
    }
    void tapInWindow(const QString& name)
    {
        waitFor([&] { return inWindow<QAbstractButton>(name) && inWindow<QAbstractButton>(name)->isEnabled(); },
                name + QStringLiteral(" to tap"));
        QTest::mouseClick(inWindow<QAbstractButton>(name), Qt::LeftButton);
    }
    // Waits for a bar with `text`; bars before it with more waiting are passed over.
    void waitForNotice(const QString& text, bool prefix = false)
    {
        waitFor([&] {
            SnackBarHost* host = SnackBarHost::of(f->page());
            SnackBarWidget* bar = host->current();
            if (!bar)
                return false;
            if (prefix ? bar->text().startsWith(text) : bar->text() == text)
                return true;
            if (host->queued() > 0)
                bar->triggerAction();
            return false;
        }, QStringLiteral("the message \"") + text + QLatin1Char('"'));
    }
    void openSeat(const QString& seatId, QSize size = QSize(1280, 800))
    {
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        f->harness().settle(50);
        f->router()->go(routes::order(QStringLiteral("wien"), seatId));
        f->waitForLocation(QStringLiteral("/order/wien/") + seatId);
        waitFor([&] { return screen() && screen()->controller().canEdit(); }, "the seat's cart");
        waitFor([&] { return f->page()->pos() == QPoint(0, 0); }, "the order page to slide in");
    }
    // The scanner: the code typed fast, then its end key.
    static void scan(QWidget* field, const QString& code, Qt::Key end, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClicks(field, code);
        QTest::keyClick(field, end, modifiers);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
        f->data.cartStore = &f->backend.carts();
        f->data.mapData["wien"] = Json{{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                                       {"sections", Json::array({{{"id", "/section/1"}, {"name", "Gastraum"}}})},
                                       {"seats", Json::array()},
                                       {"carts", Json::array()}};
        f->data.warehouseCategories = Json::array({Json{{"id", "/category/__shop__"}, {"name", "Hofladen"}},
                                                   Json{{"id", "/warehouse-category/spirituosen"}, {"name", "Spirituosen"}}});
        f->data.warehouseItems = Json::array({
            warehouseItem("kernoel", "Kürbiskernöl 250 ml", "9001234500015", 9.9, 24, true),
            warehouseItem("marmelade", "Marillenmarmelade 200 g", "9001234500022", 5.9, 15, true),
            warehouseItem("honig", "Waldhonig 500 g", "9001234500046", 8.5, 0, false),
            warehouseItem("zirbe", "Zirbenschnaps 0,5 l", "9001234500053", 24.9, 6, true, "/warehouse-category/spirituosen"),
        });
        f->backend.route("GET", "/api/pos/payments",
                         Response::json(Json{{"payments", Json::array({
                                                  Json{{"id", "/payment/bar"}, {"name", "Bar"}, {"isCash", true}},
                                                  Json{{"id", "/payment/karte"}, {"name", "Karte"}, {"isDefault", true}},
                                                  Json{{"id", "/payment/alt"}, {"name", "Alt"}, {"isDisabled", true}},
                                              })}}));
        m_sales.clear();
        f->backend.route("POST", "/api/pos/voucher/sell", [this](const Request& r) {
            m_sales.push_back(Json::parse(r.body.toStdString()));
            return Response::json(Json{{"code", "GS-" + std::to_string(1000 + m_sales.size())}});
        });
    }
    void cleanup()
    {
        if (f)
            closeOrderScreen(*f);
        f.reset();
    }

    // Codes from the scanner end with Enter, Tab or the keypad's Enter; each
    // adds the article, the field is emptied and keeps the focus.
    void theScannerAddsByBarcode()
    {
        openSeat(QStringLiteral("direct-sale"));
        f->waitForShown(QStringLiteral("warehouse-/warehouse/kernoel"));
        QLineEdit* edit = searchEdit();
        waitFor([&] { return edit->hasFocus(); }, "the search field's focus");
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } ends[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
        int units = 0;
        for (const auto& end : ends) {
            scan(edit, QStringLiteral("9001234500015"), end.key, end.modifiers);
            ++units;
            waitFor([&] { return unitsOf("kernoel") == units && edit->isEnabled(); }, "the scanned article in the cart");
            QCOMPARE(edit->text(), QString());
            waitFor([&] { return edit->hasFocus(); }, "the focus back in the field");
        }
        QCOMPARE(screen()->controller().cartItems().size(), size_t(1));  // one line of 3
        waitFor([&] { return !f->backend.requestsTo("/api/pos/cart/update").empty() ||
                             !f->backend.requestsTo("/api/pos/cart").empty(); }, "the cart saved");
    }

    // A text goes to the text search, which adds only a single hit; a code
    // of 5 characters is never asked for as a barcode.
    void textSearchAndRefusals()
    {
        openSeat(QStringLiteral("direct-sale"));
        f->waitForShown(QStringLiteral("warehouse-/warehouse/kernoel"));
        QLineEdit* edit = searchEdit();

        scan(edit, QStringLiteral("zirben"), Qt::Key_Return);
        waitFor([&] { return unitsOf("zirbe") == 1; }, "the one article the text finds");

        scan(edit, QStringLiteral("HL-ma"), Qt::Key_Tab);  // 5 characters: text only, one hit
        waitFor([&] { return unitsOf("marmelade") == 1; }, "the article of a short code");
        QVERIFY(f->backend.requestsTo("/api/pos/warehouse-lookup").size() >= 2);

        scan(edit, QStringLiteral("HL-"), Qt::Key_Return);  // every article's number
        waitForNotice(QStringLiteral("Kein eindeutiger Artikel gefunden für \""), true);
        waitFor([&] { return edit->isEnabled(); }, "the field free again");
        QCOMPARE(edit->text(), QStringLiteral("HL-"));
        edit->clear();

        scan(edit, QStringLiteral("9001234500046"), Qt::Key_Return);  // sold out
        waitForNotice(QStringLiteral("\"Waldhonig 500 g\" ist nicht auf Lager."));
        QCOMPARE(edit->text(), QStringLiteral("9001234500046"));  // kept for a second look
        QCOMPARE(unitsOf("honig"), 0);
    }

    // Chips filter while no query is typed; a tap on a tile adds its
    // article and its pill counts the units.
    void chipsTilesAndPills()
    {
        openSeat(QStringLiteral("direct-sale"));
        f->waitForShown(QStringLiteral("warehouse-/warehouse/kernoel"));
        f->tap(QStringLiteral("warehouseCategory-/warehouse-category/spirituosen"));
        waitFor([&] { return !f->shown(QStringLiteral("warehouse-/warehouse/kernoel")); }, "the spirits only");
        QVERIFY(f->shown(QStringLiteral("warehouse-/warehouse/zirbe")));
        f->tap(QStringLiteral("warehouse-/warehouse/zirbe"));
        f->tap(QStringLiteral("warehouse-/warehouse/zirbe"));
        waitFor([&] { return unitsOf("zirbe") == 2; }, "two taps, two units");
        QVERIFY(searchEdit()->hasFocus() || QTest::qWaitFor([&] { return searchEdit()->hasFocus(); }, 2000));

        QTest::keyClicks(searchEdit(), QStringLiteral("marill"));  // a query ignores the chip
        f->platform.clock().advance(300ms);
        f->waitForShown(QStringLiteral("warehouse-/warehouse/marmelade"));
        QVERIFY(!f->shown(QStringLiteral("warehouse-/warehouse/zirbe")));
        f->tap(QStringLiteral("warehouse-/warehouse/marmelade"));
        f->harness().save(QStringLiteral("direct_sale_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("direct_sale_dark"));
        f->setDark(false);

        // Narrow: the cart panel under the articles, still with its buttons.
        f->harness().widget()->window()->resize(700, 900);
        waitFor([&] { return !screen()->isWide(); }, "the narrow layout");
        f->harness().settle(50);
        QVERIFY(f->shown(QStringLiteral("orderCartPanel")));
        QVERIFY(!f->shown(QStringLiteral("orderActionBar")));
        QVERIFY(f->shown(QStringLiteral("cartPay")));
        f->harness().save(QStringLiteral("direct_sale_narrow"));
    }

    // The direct sale and the scan sheet at the sizes a till runs in, light
    // and dark: no tap smaller than a finger, and every article's name on its
    // tile broken between words only ("Marillenmarmelade" is one word). The
    // catalogue lists only articles on sale, so the sold-out honey has no tile.
    void directSaleFits_data()
    { addTillSizeRows(); }
    void directSaleFits()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        openSeat(QStringLiteral("direct-sale"), size);
        f->setDark(dark);
        f->waitForShown(QStringLiteral("warehouse-/warehouse/marmelade"));
        f->tap(QStringLiteral("warehouse-/warehouse/kernoel"));
        waitFor([&] { return unitsOf("kernoel") == 1; }, "a line in the cart");
        f->harness().settle(50);
        const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
        for (const char* key : {"kernoel", "marmelade", "zirbe"}) {
            QWidget* tile = f->find(QStringLiteral("warehouse-/warehouse/") + QLatin1String(key));
            QVERIFY2(tile, key);
            const QString name = tile->accessibleName();
            const QStringList lines = tile->property("nameLines").toStringList();
            QVERIFY2(!lines.isEmpty() && brokenBetweenWords(name, lines),
                     qPrintable(name + QStringLiteral(" → ") + lines.join(QLatin1Char('|'))));
        }
        QStringList small = smallTouchTargets(f->page());
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
        f->harness().save(QStringLiteral("direct_sale_fit_") + tag);

        addScannedWarehouseArticle(screen(), &screen()->controller(), QStringLiteral("wien"));
        waitInWindow(QStringLiteral("warehouseScanField"));
        scan(inWindow<MaterialTextField>(QStringLiteral("warehouseScanField"))->lineEdit(), QStringLiteral("honig"), Qt::Key_Enter,
             Qt::KeypadModifier);
        waitInWindow(QStringLiteral("warehouseResult-/warehouse/honig"));
        f->harness().settle(300);
        small = smallTouchTargets(f->harness().widget()->window());  // the sheet lies above the page
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
        f->harness().save(QStringLiteral("warehouse_scan_sheet_fit_") + tag);
    }

    // The header scanner's sheet: a barcode picks at once; a text lists
    // its hits, never picking one by itself; a sold-out pick is refused.
    void theScanSheet()
    {
        openSeat(QStringLiteral("12"));
        addScannedWarehouseArticle(screen(), &screen()->controller(), QStringLiteral("wien"));
        waitInWindow(QStringLiteral("warehouseScanField"));
        auto* field = inWindow<MaterialTextField>(QStringLiteral("warehouseScanField"));
        waitFor([&] { return field->lineEdit()->hasFocus(); }, "the scan field's focus");
        scan(field->lineEdit(), QStringLiteral("9001234500015"), Qt::Key_Tab);
        waitFor([&] { return unitsOf("kernoel") == 1; }, "the scanned article");

        addScannedWarehouseArticle(screen(), &screen()->controller(), QStringLiteral("wien"));
        waitInWindow(QStringLiteral("warehouseScanField"));
        field = inWindow<MaterialTextField>(QStringLiteral("warehouseScanField"));
        scan(field->lineEdit(), QStringLiteral("nichts"), Qt::Key_Return);
        waitInWindow(QStringLiteral("warehouseScanMessage"));
        QCOMPARE(inWindow<QLabel>(QStringLiteral("warehouseScanMessageText"))->text(),
                 QStringLiteral("Kein Artikel gefunden für „nichts\""));
        scan(field->lineEdit(), QStringLiteral("honig"), Qt::Key_Enter, Qt::KeypadModifier);
        waitInWindow(QStringLiteral("warehouseResult-/warehouse/honig"));  // one hit, listed, not picked
        QVERIFY(!inWindow(QStringLiteral("warehouseScanMessage")));
        QCOMPARE(field->text(), QString());
        f->harness().save(QStringLiteral("warehouse_scan_sheet_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("warehouse_scan_sheet_dark"));
        f->setDark(false);
        tapInWindow(QStringLiteral("warehouseResult-/warehouse/honig"));
        waitForNotice(QStringLiteral("„Waldhonig 500 g“ ist nicht auf Lager."));
        QCOMPARE(unitsOf("honig"), 0);

        addScannedWarehouseArticle(screen(), &screen()->controller(), QStringLiteral("wien"));
        tapInWindow(QStringLiteral("warehouseScanCancel"));
        QTest::qWait(100);
        QCOMPARE(screen()->controller().cartItems().size(), size_t(1));
    }

    // The voucher seat sells: the enabled default method is chosen, the
    // amount with a decimal comma is sent as a number, the code is shown.
    void sellingAVoucher()
    {
        openSeat(QStringLiteral("special-voucher-wien"));
        f->waitForShown(QStringLiteral("voucherMethod-/payment/karte"));
        QVERIFY(!f->shown(QStringLiteral("voucherMethod-/payment/alt")));
        QVERIFY(!f->shown(QStringLiteral("voucherSaleWarning")));
        auto* amount = f->find<MaterialTextField>(QStringLiteral("voucherAmount"));
        QCOMPARE(amount->text(), QStringLiteral("50.00"));
        amount->lineEdit()->selectAll();
        QTest::keyClicks(amount->lineEdit(), QStringLiteral("12,50"));
        f->tap(QStringLiteral("voucherSell"));
        f->waitForShown(QStringLiteral("voucherSaleCode"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("voucherSoldCode"))->text(), QStringLiteral("GS-1001"));
        QCOMPARE(m_sales.size(), size_t(1));
        QCOMPARE(m_sales[0]["amount"], 12.5);
        QCOMPARE(m_sales[0]["type"], "value");
        QCOMPARE(m_sales[0]["paymentId"], "/payment/karte");
        QCOMPARE(m_sales[0]["branchId"], "/branch/wien");
        QCOMPARE(m_sales[0]["staffId"], "/staff/1");
        QVERIFY(m_sales[0]["customerName"].is_null());
        // No printer anywhere: the cashier is told, the code stays.
        waitForNotice(QStringLiteral("⚠️ Kein Drucker konfiguriert"));
        f->harness().save(QStringLiteral("voucher_sale_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("voucher_sale_dark"));
        f->setDark(false);

        // A percentage above 100 is refused before anything is sent.
        f->tap(QStringLiteral("voucherTypePercentage"));
        waitFor([&] { return f->find<MaterialTextField>(QStringLiteral("voucherAmount"))->text() == QLatin1String("12,50"); },
                "the amount kept");
        amount->lineEdit()->selectAll();
        QTest::keyClicks(amount->lineEdit(), QStringLiteral("150"));
        f->tap(QStringLiteral("voucherSell"));
        waitForNotice(QStringLiteral("Ein Prozentgutschein kann höchstens 100 % betragen"));
        QCOMPARE(m_sales.size(), size_t(1));
    }

    // A sale moves money and is the application's: the cashier leaves the
    // voucher seat while its request runs, and the voucher is still sold.
    // Its receipt, refused by the Windows queue, passes on to the branch's
    // network printer, and the code is told at window level.
    void aSaleOutlivesItsScreenAndPassesOnFromTheQueue()
    {
        f->platform.useRealClock();   // a queue's job waits 100 ms on the clock before it removes its file
        // A branch with a table: leaving the voucher seat stays on the map
        // (a branch without tables would send the till on to its kiosk).
        f->data.mapData["wien"]["seats"] =
            Json::array({{{"id", "/seat/12"}, {"name", "Tisch 12"}, {"active", true}, {"section", "/section/1"}}});
        f->platform.preferences().setString(QStringLiteral("usb_printer_device"), QStringLiteral("Kasse"));
        f->platform.preferences().setString(QStringLiteral("printer_connection_type"), QStringLiteral("usb"));
        f->platform.rawSpooler().fail = platform::RawPrintResult::Failure::openPrinter;   // the queue refuses
        f->platform.processRunner().handler = [](const auto&) { return platform::ProcessResult{.exitCode = 1}; };
        f->overrides.push_back(usbPrinterServiceProvider.overrideWithValue(std::make_shared<ConnectedQueue>()));
        FakeNetworkPrinter printer;
        f->backend.route("GET", "/api/pos/branch/wien",
                         Response::json(Json{{"name", "Wien"},
                                             {"printer", {{"ipAddress", printer.address().toStdString()}, {"port", printer.port()}}}}));
        f->backend.route("POST", "/api/pos/voucher/sell", [this](const Request& r) {
            m_sales.push_back(Json::parse(r.body.toStdString()));
            Response answer = Response::json(Json{{"code", "GS-2001"}, {"invoiceNumber", "R-77"}});
            answer.delayMs = 300;
            return answer;
        });
        openSeat(QStringLiteral("special-voucher-wien"));
        f->waitForShown(QStringLiteral("voucherMethod-/payment/karte"));
        const std::shared_ptr<AppRuns> runs = f->container().read(appRunsProvider);
        std::vector<Notice> posted;
        connect(runs.get(), &AppRuns::noticePosted, this, [&posted](const Notice& n) { posted.push_back(n); });

        f->tap(QStringLiteral("voucherSell"));
        waitFor([&] { return !f->find<QAbstractButton>(QStringLiteral("voucherSell"))->isEnabled(); }, "the sale to run");
        closeOrderScreen(*f);
        waitFor([&] { return runs->running() == 0; }, "the voucher sale's run to end");

        QCOMPARE(m_sales.size(), size_t(1));
        QCOMPARE(f->platform.rawSpooler().jobs.size(), size_t(1));   // the queue was asked first
        QVERIFY(printer.waitForJobs(1));
        const QString printed = decodeEscPos(printer.lastJob()).texts().join(QLatin1Char('\n'));
        QVERIFY2(printed.contains(QStringLiteral("Gutschein GS-2001")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("R-77")), qPrintable(printed));
        QStringList told;
        for (const Notice& n : posted)
            told << n.text;
        QCOMPARE(told, QStringList{QStringLiteral("Gutschein verkauft! Code: GS-2001")});
        QCOMPARE(posted.front().kind, NoticeKind::success);
    }

    // Lines booked on the voucher seat by mistake: the warning counts lines,
    // "Zurücksetzen" asks and then empties the seat's cart.
    void aWronglyFilledVoucherCartIsReset()
    {
        f->backend.carts().addCart("/seat/special-voucher-wien", "/branch/wien",
                                   Json::array({Json{{"productId", "p1"}, {"productName", "Bier"}, {"quantity", 3},
                                                     {"price", 4.5}, {"tax", 20}, {"addedAt", "2026-03-14T11:00:00.000Z"}},
                                                Json{{"productId", "p2"}, {"productName", "Wein"}, {"quantity", 1},
                                                     {"price", 5.5}, {"tax", 20}, {"addedAt", "2026-03-14T11:00:00.000Z"}}}),
                                   "active");
        openSeat(QStringLiteral("special-voucher-wien"));
        f->waitForShown(QStringLiteral("voucherSaleWarning"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("voucherSaleWarningText"))->text(),
                 QStringLiteral("2 Artikel wurden versehentlich auf den Gutscheinverkauf gebucht. Bitte zurücksetzen."));
        f->tap(QStringLiteral("voucherSaleReset"));
        tapInWindow(QStringLiteral("voucherResetCancel"));
        QTest::qWait(50);
        QVERIFY(f->backend.requestsTo("/api/pos/cart/clear-seat").empty());
        f->tap(QStringLiteral("voucherSaleReset"));
        tapInWindow(QStringLiteral("voucherResetConfirm"));
        waitFor([&] { return !f->shown(QStringLiteral("voucherSaleWarning")); }, "the warning gone");
        QCOMPARE(f->backend.requestsTo("/api/pos/cart/clear-seat").size(), size_t(1));
        QVERIFY(screen()->controller().cartItems().empty());
        QVERIFY(!screen()->controller().currentCartId());
    }
};

VPOS_TEST_MAIN(DirectAndVoucherSaleTest)
#include "test_direct_and_voucher_sale.moc"
