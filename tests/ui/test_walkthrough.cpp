// The till as a waiter walks through it, at the demo restaurant, in light
// and dark, on a wide till and a narrow one: sign-in, branch, staff with
// PIN, the table map's views, the drawer, a table's menu, its checkout
// (cash, card, split, voucher, customer, sending) paid with a QR receipt,
// and the settings' three tabs. Each step is saved as a picture when
// $VASKORINE_SCREENSHOT_DIR is set ("walk_<variant>_<step>.png"); the walk
// itself holds that every step is reachable at every size.
#include "core/config/api_config.h"
#include "core/routing/routes.h"
#include "demo_backend.h"
#include "shared/routing/app_router.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay.h"
#include "shared/widgets/overlay_dialog.h"

#include "fake_backend.h"
#include "screen_harness.h"
#include "test_platform.h"
#include "ui/demo_till.h"
#include "ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Limit in milliseconds handed to the waitFor calls in this class.
constexpr int kStepMs = 20000;

}  // namespace

// One test method walks the whole service and runs once per data row, with init and cleanup around
// each row, so no till or backend carries over. The helpers find widgets by object name through
// m_till and look them up again at each use, because screens and dialogs come and go during the
// walk.
class WalkthroughTest : public QObject {
    Q_OBJECT

    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        // Before the test builds the till, a lookup gives null instead of dereferencing an empty
        // pointer.
        return m_till ? m_till->shown<T>(name) : nullptr;
    }
    void waitForShown(const QString& name)
    {
        // The condition repeats the lookup, so a widget created after the wait began is still
        // found.
        waitFor([&] { return shown(name) != nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" to show"), kStepMs);
    }
    void waitForGone(const QString& name)
    {
        // This also holds at once for a widget that never appeared, so the walk waits for a widget
        // to show before it waits for it to go.
        waitFor([&] { return shown(name) == nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" to close"), kStepMs);
    }
    void tap(const QString& name)
    {
        // Being shown is not enough: Qt drops mouse clicks on a disabled widget, and the walk
        // would then fail at a later, unrelated step.
        waitFor([&] { return shown(name) && shown(name)->isEnabled(); }, QStringLiteral("\"") + name + QStringLiteral("\" to tap"),
                kStepMs);
        QWidget* w = shown(name);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void type(const QString& field, const QString& text)
    {
        waitForShown(field);
        // The object name belongs to the surrounding MaterialTextField, but the keys must go to
        // the line edit inside it.
        QLineEdit* edit = shown<MaterialTextField>(field)->lineEdit();
        // keyClicks inserts at the cursor, so text already in the field would otherwise remain
        // part of the input.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void escape()
    {
        // Overlays can stack, as the new-customer form does over the picker. The last visible one
        // in findChildren's order is taken as the top; among siblings that is the one added or
        // raised last.
        Overlay* top = nullptr;
        for (Overlay* o : m_till->app().findChildren<Overlay*>())
            if (o->isVisible())
                top = o;
        QVERIFY(top);
        QTest::keyClick(top, Qt::Key_Escape);
    }
    // The shown widget lies within the window's width: nothing pushes it past the edge.
    void verifyInsideWindow(const QString& name)
    {
        QWidget* w = shown(name);
        QVERIFY2(w, qPrintable(name));
        // The widget may be nested deeply, so its corner is mapped to window coordinates before it
        // is compared with the window's width.
        const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        // QRect::right() is left + width - 1, hence the strict comparison: a widget 420 wide at x
        // = 0 ends at 419 and just fits a 420 window.
        QVERIFY2(r.left() >= 0 && r.right() < w->window()->width(),
                 qPrintable(QStringLiteral("%1 spans %2..%3 of %4").arg(name).arg(r.left()).arg(r.right()).arg(w->window()->width())));
    }
    // Every payment method's chip is wide enough for its icon and name.
    void verifyChipsUncut()
    {
        // Hidden chips are skipped, and with no visible chip the loop passes without checking
        // anything. The caller therefore waits for a payment chip first.
        for (QAbstractButton* chip : m_till->app().findChildren<QAbstractButton*>())
            if (chip->isVisible() && (chip->objectName().startsWith(QStringLiteral("paymentChip-")) ||
                                      chip->objectName() == QStringLiteral("voucherChip")))
                QVERIFY2(chip->width() >= chip->sizeHint().width(),
                         qPrintable(QStringLiteral("%1: %2 of %3").arg(chip->objectName()).arg(chip->width()).arg(chip->sizeHint().width())));
    }
    void snap(const QString& step)
    {
        m_till->harness().settle(150);
        // The row's tag keeps the variants apart: step 04_pin in row dark_narrow becomes
        // "walk_dark_narrow_04_pin".
        m_till->harness().save(QStringLiteral("walk_") + QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('_') + step);
    }

private Q_SLOTS:
    void init()
    {
        // The platform comes first because the demo backend is started on a reference to it and
        // must not outlive it.
        m_platform = std::make_unique<TestPlatform>();
        m_platform->useRealClock();
        m_demo = startDemoBackend(*m_platform);
    }
    void cleanup()
    {
        // Torn down in the reverse order of creation: till, backend, then the platform the backend
        // was started on.
        m_till.reset();
        m_demo.reset();
        // The application object is shared by all rows, so a dark row would otherwise leave its
        // theme to whatever runs next.
        AppTheme::apply(*qApp, false);
        m_platform.reset();
        // The configured address is not held by the objects reset above, so it has to be cleared
        // on its own.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aServiceAtEveryWidth_data()
    {
        // Column names and types must match the QFETCH calls in the test, and each row streams its
        // values in this column order.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // The widths also choose the path: 1280 and 800 pass the test for the plan view, 420 skips
        // it.
        QTest::newRow("light_wide") << QSize(1280, 800) << false;
        QTest::newRow("dark_wide") << QSize(1280, 800) << true;
        QTest::newRow("light_small") << QSize(800, 600) << false;
        QTest::newRow("light_narrow") << QSize(420, 800) << false;
        QTest::newRow("dark_narrow") << QSize(420, 800) << true;
    }
    void aServiceAtEveryWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Both the platform's flag and the application's theme are set before the till exists, so
        // its widgets are built under the row's appearance.
        m_platform->appearance().dark = dark;
        AppTheme::apply(*qApp, dark);
        m_till = std::make_unique<DemoTill>(size);

        // Sign-in with the demo account, the branch, the member and her PIN.
        type(QStringLiteral("usernameField"), QStringLiteral("demo"));
        type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
        // The label can be on screen while its text is still empty, so the picture waits for the
        // text as well.
        waitFor([&] { return shown<QLabel>(QStringLiteral("loginCompanyName")) &&
                             !shown<QLabel>(QStringLiteral("loginCompanyName"))->text().isEmpty(); },
                QStringLiteral("the restaurant's name"), kStepMs);
        snap(QStringLiteral("01_login"));
        tap(QStringLiteral("signInButton"));
        m_till->waitForLocation(QStringLiteral("/select-branch"));
        // Reaching the route does not yet prove that the branch entry is on screen, so both are
        // awaited.
        waitForShown(QStringLiteral("branch-/branch/wien"));
        snap(QStringLiteral("02_branches"));
        verifyInsideWindow(QStringLiteral("branch-/branch/wien"));
        tap(QStringLiteral("branch-/branch/wien"));
        m_till->waitForLocation(QStringLiteral("/select-staff"));
        waitForShown(QStringLiteral("staff-/staff/1001"));
        snap(QStringLiteral("03_staff"));
        tap(QStringLiteral("staff-/staff/1001"));
        waitForShown(QStringLiteral("staffPinDialog"));
        tap(QStringLiteral("pinKey1"));
        tap(QStringLiteral("pinKey2"));
        // Taken after two of the four digits, so the picture shows a partly entered PIN.
        snap(QStringLiteral("04_pin"));
        tap(QStringLiteral("pinKey3"));
        // No confirming tap follows: the fourth digit alone leads on to the map.
        tap(QStringLiteral("pinKey4"));
        m_till->waitForLocation(QStringLiteral("/map/wien"));

        // The table map: grid, plan, open tables, the bookings' sections, the drawer.
        waitForShown(QStringLiteral("seat-/seat/wien-g1"));
        snap(QStringLiteral("05_map_grid"));
        if (auto* name = shown(QStringLiteral("staffName")))  // where the bar shows the member, it shows her whole name
            QVERIFY2(name->width() >= name->sizeHint().width(), qPrintable(QString::number(name->width())));
        if (size.width() >= 800) {  // the plan needs room; a narrow till has grid and list only
            tap(QStringLiteral("viewMode-plan"));
            snap(QStringLiteral("06_map_plan"));
        }
        tap(QStringLiteral("viewMode-open"));
        snap(QStringLiteral("07_map_open"));
        tap(QStringLiteral("viewMode-grid"));
        tap(QStringLiteral("roomGroup-__pre-orders__"));
        snap(QStringLiteral("08_map_pre_orders"));
        verifyInsideWindow(QStringLiteral("preOrderSearch"));
        tap(QStringLiteral("roomGroup-__customers__"));
        snap(QStringLiteral("09_map_customers"));
        // Leaves the customers' section for a room again, because the garden table's tile is
        // needed for the long press below.
        tap(QStringLiteral("roomGroup-/room-group/wien-aussen"));
        waitForShown(QStringLiteral("seat-/seat/wien-g1"));
        tap(QStringLiteral("staffChip"));
        waitForShown(QStringLiteral("drawerSettings"));
        snap(QStringLiteral("10_drawer"));
        escape();
        waitForGone(QStringLiteral("drawerSettings"));

        // Garden table 1: its menu, then its bill.
        auto* tile = shown<QAbstractButton>(QStringLiteral("seat-/seat/wien-g1"));
        QVERIFY(tile);
        // Press and release are sent apart, with the wait between them: the menu opens while the
        // button is held. tap() would release at once and never hold the tile.
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        waitForShown(QStringLiteral("seatMenu"));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
        snap(QStringLiteral("11_seat_menu"));
        tap(QStringLiteral("seatMenuPay"));
        waitForShown(QStringLiteral("paymentChip-/payment/bar"));
        snap(QStringLiteral("12_checkout"));
        verifyChipsUncut();
        tap(QStringLiteral("paymentChip-/payment/bar"));
        snap(QStringLiteral("13_checkout_cash"));
        tap(QStringLiteral("paymentChip-/payment/bankomat"));
        snap(QStringLiteral("14_checkout_card"));
        tap(QStringLiteral("splitSwitch"));
        waitForShown(QStringLiteral("splitEditor"));
        tap(QStringLiteral("splitAdd"));
        snap(QStringLiteral("15_checkout_split"));
        // A second tap turns splitting off again, so the voucher and payment steps go on with an
        // unsplit bill.
        tap(QStringLiteral("splitSwitch"));
        waitForGone(QStringLiteral("splitEditor"));
        tap(QStringLiteral("voucherChip"));
        type(QStringLiteral("voucherCode"), QStringLiteral("hirsch25"));
        tap(QStringLiteral("voucherValidate"));
        waitForShown(QStringLiteral("voucherApplied"));
        snap(QStringLiteral("16_checkout_voucher"));
        tap(QStringLiteral("customerRow"));
        // The picker and its rows are awaited together, so the picture is not taken of a dialog
        // without its list.
        waitFor([&] { return shown(QStringLiteral("customerPicker")) && shown(QStringLiteral("customerRows")); },
                QStringLiteral("the customers"), kStepMs);
        snap(QStringLiteral("17_customer_picker"));
        tap(QStringLiteral("customerNew"));
        waitForShown(QStringLiteral("newCustomer"));
        snap(QStringLiteral("18_new_customer"));
        escape();
        waitForGone(QStringLiteral("newCustomer"));
        // Closing the form may or may not leave the picker open, and both are accepted. An
        // unconditional escape() would fail with no overlay left, or close something else.
        if (shown(QStringLiteral("customerPicker"))) {
            escape();
            waitForGone(QStringLiteral("customerPicker"));
        }
        // Card was the last payment method tapped, so cash is chosen again before the bill is sent
        // or paid.
        tap(QStringLiteral("paymentChip-/payment/bar"));
        tap(QStringLiteral("paySend"));
        waitForShown(QStringLiteral("sendOptions"));
        snap(QStringLiteral("19_send_dialog"));
        // Cancelling leaves the checkout open, so the same bill can then be paid with the QR
        // receipt.
        tap(QStringLiteral("sendCancel"));
        waitForGone(QStringLiteral("sendOptions"));
        tap(QStringLiteral("payQr"));
        waitForShown(QStringLiteral("qrDone"));
        snap(QStringLiteral("20_qr_receipt"));
        verifyInsideWindow(QStringLiteral("qrShareLink"));
        // the invoice's number stands under the code, however low the window
        const QWidget* code = shown(QStringLiteral("receiptQrCode"));
        const QWidget* invoice = shown(QStringLiteral("qrReceiptInvoice"));
        QVERIFY(code && invoice);
        // Both positions are mapped into the till's coordinates, as the two widgets may have
        // different parents. A code at y = 100 with height 200 needs the invoice at 300 or lower.
        QVERIFY(invoice->mapTo(&m_till->app(), QPoint(0, 0)).y() >= code->mapTo(&m_till->app(), QPoint(0, code->height())).y());
        tap(QStringLiteral("qrDone"));
        m_till->waitForLocation(QStringLiteral("/map/wien"));

        // The settings, tab by tab.
        m_till->router()->push(routes::settings());
        waitForShown(QStringLiteral("settingsTab-Drucker"));
        snap(QStringLiteral("21_settings_printer"));
        tap(QStringLiteral("settingsTab-Zahlungen"));
        snap(QStringLiteral("22_settings_payments"));
        tap(QStringLiteral("settingsTab-Gerät"));
        snap(QStringLiteral("23_settings_device"));
    }

private:
    // Members are destroyed from last to first, so even without cleanup the till goes before the
    // backend and the backend before the platform.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::unique_ptr<DemoTill> m_till;
};

VPOS_TEST_MAIN(WalkthroughTest)
#include "test_walkthrough.moc"
