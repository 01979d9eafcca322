// The checkout screen in the till's window, against the fake back end: each
// stage on screen, the wide and the narrow arrangement, paying by hand, the
// lasting notices of a request without answer and of a voucher still to be
// redeemed, and the screen going away while its requests run.
#include "core/routing/routes.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "features/map/presentation/widgets/qr_order_announcement.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"

#include "checkout_ui_fixture.h"
#include "snack_bar_checks.h"
#include "touch_checks.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QScrollArea>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;


// Drives the checkout as a cashier would, by taps and typed keys in a real window, and reads the
// result back from labels, visible widgets and the name of the current page. Before a test, init
// builds a new fixture with one cart of €30,50 and a checkout route that records what is sent; a
// test then changes routes or the answer, opens the checkout and waits for the choices. Two kinds
// of time run side by side: answers and events need real waiting, while the app's own timers move
// when the test advances the platform clock. Saved pictures cover the light and the dark look.
class CheckoutScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    // Bodies of the checkout requests in order of arrival. Tests use the count to prove that
    // nothing was sent, or that a booking was sent once.
    std::vector<Json> checkoutBodies;
    // Answer to a checkout request for one test; while it is empty, the route in init answers with
    // a finished invoice. Set it before the tap that pays.
    std::function<Response(const Json&)> checkoutAnswer;

    // Looked up anew on each call rather than kept, so it follows the fixture that init replaces.
    CheckoutScreen* screen() const { return checkoutScreen(*f); }
    QString stage() const
    {
        // Without the stack or a current page the name is empty, which equals no stage, so a wait
        // can poll this before the checkout is built.
        auto* stages = f->find<QStackedWidget>(QStringLiteral("checkoutStages"));
        return stages && stages->currentWidget() ? stages->currentWidget()->objectName() : QString();
    }
    QString text(const QString& name) const
    {
        // A missing label yields a placeholder with its name, so a failed comparison tells which
        // label was not found instead of crashing on null.
        auto* l = f->find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }
    // Taps a button of the dialog on top of the window.
    void tapInDialog(const QString& name)
    {
        // The dialog may open only after the tap's events have run, so wait for it first. The
        // button is then searched inside the topmost dialog, not in the page beneath.
        waitFor([this] { return OverlayDialog::topmost(f->harness().widget()) != nullptr; }, QStringLiteral("a dialog"));
        auto* button = OverlayDialog::topmost(f->harness().widget())->findChild<QAbstractButton*>(name);
        // On a missing button this returns before the click can use the null pointer.
        QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name + QStringLiteral(" in the dialog")));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The default size of 1280 x 800 gives the wide arrangement; pass a width below 800 for the
    // narrow one.
    void openCheckout(const QString& seat, bool split = false, QSize size = QSize(1280, 800))
    {
        // The qualifier is needed: this member has the same name and hides the fixture's free
        // function.
        test::openCheckout(*f, seat, split, size);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so routes, carts
    // and window size never carry over from one row to the next.
    void init()
    {
        f = std::make_unique<UiFixture>();
        // The lines add up to 16.90 + 3 x 4.50 + 0.10 = 30.50, of which 16.90 is taxed at 10 % and
        // 13.60 at 20 %. The amounts expected in the tests rest on these figures.
        setUpCheckout(*f, Json::array({checkoutLine("/product/schnitzel", "Wiener Schnitzel", 1, 16.9, 10, 1),
                                       checkoutLine("/product/bier", "Märzen 0,5 l", 3, 4.5, 20, 3),
                                       checkoutLine("/product/kaffee", "Melange", 1, 0.1, 20, 1)}));
        checkoutBodies.clear();
        checkoutAnswer = {};
        f->backend.route("POST", "/api/cart/checkout", [this](const Request& r) {
            // Recorded before the answer is chosen, so a request that is never answered still
            // counts.
            checkoutBodies.push_back(*r.json());
            if (checkoutAnswer)
                return checkoutAnswer(*r.json());
            // The total matches the full cart, without any voucher.
            return Response::json(Json{{"id", "/invoice/1"}, {"invoiceNumber", "RE-1"}, {"receiptHash", "h"}, {"total", 30.5}});
        });
    }
    // Ends window, back end and app after each run, passed or failed, before the next init.
    void cleanup() { f.reset(); }

    // The bill beside the choices, paid in cash with a receipt by e-mail.
    void payingByHand()
    {
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        QVERIFY(screen()->isWide());
        // The seat's name comes with the map, read on a worker: it may land after the cart.
        waitFor([this] { return text("checkoutSeatName") == QLatin1String("T1"); }, QStringLiteral("the seat's name"));
        // Comma and two decimals: the labels are checked in the German format, as the cashier
        // reads them.
        QCOMPARE(text("checkoutTotal"), QStringLiteral("€30,50"));
        QCOMPARE(text("checkoutSubtotal"), QStringLiteral("€26,69"));  // 30.50 less 1.54 (10 %) and 2.27 (20 %)
        // The 10 % share: 16.90 less 16.90 / 1.10 = 15.36 leaves 1.54. The 20 % share is worked
        // out the same way: 13.60 less 11.33 leaves 2.27.
        QCOMPARE(text("checkoutTaxAmount"), QStringLiteral("€1,54"));
        QVERIFY(f->shown(QStringLiteral("paymentChip-/payment/bar")));
        QVERIFY(f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());  // the default method is chosen
        f->harness().save(QStringLiteral("checkout_wide_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_wide_dark"));
        f->setDark(false);

        // Moves away from the default method, so that the body checked further down proves the
        // tapped one is sent.
        f->tap(QStringLiteral("paymentChip-/payment/karte"));
        QCOMPARE(text("checkoutMethodText"), QStringLiteral("Zahlungsart: Karte"));
        f->harness().save(QStringLiteral("checkout_card_light"));
        f->tap(QStringLiteral("paySend"));
        tapInDialog(QStringLiteral("sendCancel"));  // nothing is sent
        // Real time for a request sent by mistake to reach the back end; checked at once, the list
        // would be empty in any case.
        QTest::qWait(50);
        QVERIFY(checkoutBodies.empty());
        f->tap(QStringLiteral("paySend"));
        f->harness().save(QStringLiteral("checkout_send_options_light"));
        tapInDialog(QStringLiteral("send-email"));
        waitFor([this] { return stage() == QLatin1String("checkoutSuccess"); }, QStringLiteral("the success page"));
        QCOMPARE(checkoutBodies.size(), size_t(1));
        QCOMPARE(checkoutBodies[0]["payment"], "/payment/karte");
        // Once the bill is paid there is no way back into the choices.
        QVERIFY(!f->shown(QStringLiteral("checkoutBack")));
        f->harness().save(QStringLiteral("checkout_success_light"));
        QTest::qWait(50);   // the redirect's wait starts once the booking's run has ended
        // The redirect hangs on the platform clock, so no real second is spent; one second is
        // enough to leave for the map.
        f->platform.clock().advance(1s);
        f->waitForLocation(QStringLiteral("/map/wien"));
    }

    // While the loads run the page shows a spinner; without payment
    // methods only the voucher chip is there.
    void loadingAndNoMethods()
    {
        // Must be set before the checkout opens, as the loads start with it. The 400 ms are real
        // time and keep the loading page up for the check and both pictures.
        f->backend.route("GET", "/api/pos/payments", [](const Request&) {
            Response r = Response::json(Json{{"payments", Json::array()}});
            r.delayMs = 400;
            return r;
        });
        openCheckout(QStringLiteral("wien-t1"));
        // Checked without a wait: the spinner has to stand as soon as the checkout is open.
        QCOMPARE(stage(), QStringLiteral("checkoutLoading"));
        f->harness().save(QStringLiteral("checkout_loading_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_loading_dark"));
        f->setDark(false);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        QVERIFY(f->shown(QStringLiteral("voucherChip")));
        // With no method there is nothing to preselect, so paying stays locked and the hint takes
        // the place of a choice.
        QVERIFY(!f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());
        QVERIFY(f->shown(QStringLiteral("checkoutMethodHint")));
        f->harness().save(QStringLiteral("checkout_no_methods_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_no_methods_dark"));
    }

    void theNarrowArrangementStartsBelow800()
    {
        // One pixel under the limit; together with the resize to 800 at the end this pins the
        // switch to the exact width.
        openCheckout(QStringLiteral("wien-t1"), false, QSize(799, 900));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        QVERIFY(!screen()->isWide());
        // The narrow arrangement leaves out the seat's name and the hint but must keep the pay
        // buttons.
        QVERIFY(!f->shown(QStringLiteral("checkoutSeatName")));
        QVERIFY(!f->shown(QStringLiteral("checkoutMethodHint")));
        QVERIFY(f->shown(QStringLiteral("payPrint")));
        f->harness().save(QStringLiteral("checkout_narrow_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_narrow_dark"));
        f->setDark(false);
        // The open screen is resized, not opened again, so this also covers the change of
        // arrangement while the choices are showing.
        f->harness().widget()->resize(800, 900);
        waitFor([this] { return screen()->isWide(); }, QStringLiteral("the wide arrangement at 800"));
    }

    // Many payment methods: the chips flow into rows by the width of the
    // panel, in order, each as wide as its name needs, none past the edge.
    void theChipsFlowIntoRows_data()
    {
        QTest::addColumn<QSize>("size");
        // A lower bound for the first row, not an exact count, since the chips' widths depend on
        // the font.
        QTest::addColumn<int>("leastInARow");
        QTest::newRow("360") << QSize(360, 740) << 2;
        QTest::newRow("600") << QSize(600, 800) << 3;
        // Fewer than at 600, although the window is wider: from 800 on the bill stands beside the
        // choices and takes part of the width.
        QTest::newRow("800") << QSize(800, 800) << 2;
    }
    void theChipsFlowIntoRows()
    {
        QFETCH(QSize, size);
        QFETCH(int, leastInARow);
        // Nine methods in all, and with the voucher chip ten chips, enough to need more than one
        // row at each of the sizes.
        Json methods = Json::array({checkoutMethod("/payment/bar", "Bar", true, true, "cash")});
        for (const char* name : {"Karte", "Bankomat", "Kreditkarte", "Rechnung", "Gutschein", "Überweisung", "Twint", "PayPal"})
            methods.push_back(checkoutMethod((std::string("/payment/") + name).c_str(), name, false, false, "credit_card"));
        f->backend.route("GET", "/api/pos/payments", Response::json(Json{{"payments", methods}}));
        openCheckout(QStringLiteral("wien-t1"), false, size);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        // The chips' geometry is read below, so the layout has to come to rest first.
        f->harness().settle(50);
        auto* box = f->find(QStringLiteral("checkoutChips"));
        QVERIFY(box && box->isVisible());
        std::vector<QWidget*> chips;
        // Collected in the order the back end lists the methods, with the voucher chip last; the
        // check of the reading order relies on this.
        for (const Json& m : methods)
            chips.push_back(f->find(QStringLiteral("paymentChip-") + QString::fromStdString(m["id"].get<std::string>())));
        chips.push_back(f->find(QStringLiteral("voucherChip")));
        // Chips counted by the top edge of their row. The map is sorted by key, so its first entry
        // is the uppermost row.
        QMap<int, int> perRow;
        for (size_t i = 0; i < chips.size(); ++i) {
            QWidget* chip = chips[i];
            QVERIFY(chip && chip->isVisible());
            const QRect r = chip->geometry();
            // QRect::right() is the last pixel inside, left + width - 1. A chip 100 wide at 0 ends
            // at 99 and just fits a box of 100, hence the strict comparison.
            QVERIFY2(r.left() >= 0 && r.right() < box->width(),
                     qPrintable(chip->objectName() + QStringLiteral(" past the edge of the panel")));
            // Narrower than its size hint, a chip would cut its name.
            QVERIFY2(r.width() >= chip->sizeHint().width(), qPrintable(chip->objectName() + QStringLiteral(" cut")));
            QVERIFY(r.bottom() < box->height());
            if (i > 0) {  // reading order: on the row of the one before, after it, or on a row below
                const QRect before = chips[i - 1]->geometry();
                // Chips of one row must share the exact top edge. A new row must start below the
                // whole chip before it: if that one covers 0 to 47, the next top is 48 or more, so
                // overlapping rows fail too.
                QVERIFY2((r.top() == before.top() && r.left() > before.right()) || r.top() > before.bottom(),
                         qPrintable(chip->objectName() + QStringLiteral(" out of order")));
            }
            ++perRow[r.top()];
        }
        QVERIFY2(perRow.size() > 1, "all in one row");
        // Only the first row is held to the minimum, since the last one may rightly hold a single
        // chip.
        QVERIFY2(perRow.first() >= leastInARow, qPrintable(QStringLiteral("%1 chips in the first row").arg(perRow.first())));
        // The row's tag goes into the file names, so the pictures of one size do not overwrite
        // those of another.
        const QString variant = QLatin1String(QTest::currentDataTag());
        f->harness().save(QStringLiteral("checkout_many_methods_%1_light").arg(variant));
        f->setDark(true);
        f->harness().settle(30);
        f->harness().save(QStringLiteral("checkout_many_methods_%1_dark").arg(variant));
        f->setDark(false);
    }

    // Every tap of the checkout takes a finger: chips, the customer row's
    // clear button, the split rows, the voucher field, the pay buttons.
    void everyTapIsTouchSized_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(420, 800);
    }
    void everyTapIsTouchSized()
    {
        QFETCH(QSize, size);
        openCheckout(QStringLiteral("wien-t1"), false, size);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        // Run once for each state of the page, as the voucher field and the split rows do not
        // exist for the first check. The text passed in names the state in the failure message.
        auto check = [&](const QString& where) {
            f->harness().settle(30);
            const QStringList small = smallTouchTargets(screen());
            QVERIFY2(small.isEmpty(), qPrintable(where + QStringLiteral(": ") + small.join(QStringLiteral(", "))));
        };
        check(QStringLiteral("choices"));
        f->tap(QStringLiteral("voucherChip"));
        f->waitForShown(QStringLiteral("voucherCode"));
        check(QStringLiteral("voucher"));
        f->tap(QStringLiteral("splitSwitch"));
        f->waitForShown(QStringLiteral("splitRow-0"));
        // Rows count from 0, so the added part is splitRow-1. Two parts are on screen when the
        // targets are measured.
        f->tap(QStringLiteral("splitAdd"));
        f->waitForShown(QStringLiteral("splitRow-1"));
        check(QStringLiteral("split"));
    }

    // The pay buttons keep their whole labels and a finger's size on every
    // width: the smaller ones wrap into rows instead of being squeezed.
    void thePayButtonsKeepTheirLabels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("360") << QSize(360, 740);
        QTest::newRow("600") << QSize(600, 800);
        QTest::newRow("800") << QSize(800, 800);
        QTest::newRow("1280") << QSize(1280, 800);
    }
    void thePayButtonsKeepTheirLabels()
    {
        QFETCH(QSize, size);
        openCheckout(QStringLiteral("wien-t1"), false, size);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->harness().settle(50);
        const QStringList names{QStringLiteral("payPrint"), QStringLiteral("payQr"), QStringLiteral("payA4"),
                                QStringLiteral("paySend")};
        // Gathered over all four buttons and judged after the loop, so one failure lists every
        // squeezed button with its width and the width it needs.
        QStringList cut;
        for (const QString& name : names) {
            auto* b = f->find<MaterialButton>(name);
            QVERIFY2(b && b->isVisible(), qPrintable(name + QStringLiteral(" not shown")));
            if (b->width() < b->sizeHint().width())
                cut << QStringLiteral("%1 (%2 of %3 px)").arg(name).arg(b->width()).arg(b->sizeHint().width());
            // Mapped to the screen's coordinates, because a button's own position is relative to
            // its parent and says nothing about the edge of the screen.
            const QRect r(b->mapTo(screen(), QPoint(0, 0)), b->size());
            QVERIFY2(r.left() >= 0 && r.right() < screen()->width(), qPrintable(name + QStringLiteral(" past the edge")));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut: ") + cut.join(QStringLiteral(", "))));
        // Measures the container that holds payPrint, not the whole screen, to keep this test to
        // the pay buttons.
        const QStringList small = smallTouchTargets(f->find(QStringLiteral("payPrint"))->parentWidget());
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
        const QString variant = QLatin1String(QTest::currentDataTag());
        f->harness().save(QStringLiteral("checkout_pay_buttons_%1_light").arg(variant));
        f->setDark(true);
        f->harness().settle(30);
        f->harness().save(QStringLiteral("checkout_pay_buttons_%1_dark").arg(variant));
        f->setDark(false);
    }

    // An applied voucher's box stands whole above the pinned pay buttons,
    // its last line ("Restbetrag") included: the panel scrolls to it, its
    // text is never squeezed, at the sizes a till runs in, light and dark.
    void theVoucherBoxShowsWhole_data()
    { addTillSizeRows(); }
    // Each row brings a size and a look, light or dark, so every combination starts on a new
    // fixture.
    void theVoucherBoxShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // A value of 7.50 is left on the voucher after 12.50 is redeemed; that is what the line
        // with the rest is about.
        f->backend.route("POST", "/api/pos/voucher/validate",
                         Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 12.5},
                                             {"remainingValue", 7.5}, {"type", "value"}}));
        openCheckout(QStringLiteral("wien-t1"), false, size);
        f->setDark(dark);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("voucherChip"));
        auto* code = f->find<MaterialTextField>(QStringLiteral("voucherCode"));
        code->lineEdit()->setFocus();
        QTest::keyClicks(code->lineEdit(), QStringLiteral("hirsch25"));
        f->tap(QStringLiteral("voucherValidate"));
        f->waitForShown(QStringLiteral("voucherApplied"));
        f->harness().settle(100);

        auto* details = f->find<QLabel>(QStringLiteral("voucherAppliedDetails"));
        QVERIFY(details->text().contains(QStringLiteral("Restbetrag")));
        QWidget* box = f->find(QStringLiteral("voucherApplied"));
        // A label that wraps needs a height that depends on its width, so it is asked for the
        // width it really got; the plain size hint would assume another width.
        const int needed = details->hasHeightForWidth() ? details->heightForWidth(details->width()) : details->sizeHint().height();
        QVERIFY2(details->height() >= needed, qPrintable(QStringLiteral("%1 of %2 px").arg(details->height()).arg(needed)));
        QVERIFY2(details->width() >= details->minimumSizeHint().width(), "the text cut at the side");
        // Under the scrolling panel: the whole box comes into sight above the buttons.
        QScrollArea* panel = nullptr;
        // Climbs from the box through its parents and stops at the nearest scroll area, the one
        // whose viewport limits what can be seen.
        for (QWidget* w = box->parentWidget(); w && !panel; w = w->parentWidget())
            panel = qobject_cast<QScrollArea*>(w);
        QVERIFY(panel);
        // The panel may scroll a little later, so the position is mapped again on every poll. The
        // whole box has to lie inside the viewport, not just a part of it.
        waitFor([&] {
            const QRect inView(box->mapTo(panel->viewport(), QPoint(0, 0)), box->size());
            return panel->viewport()->rect().contains(inView);
        }, QStringLiteral("the voucher box in sight"));
        f->harness().save(QStringLiteral("checkout_voucher_box_%1x%2_%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"));
    }

    void splitPaymentsAndTheVoucherOnScreen()
    {
        // Here the voucher is used up: nothing remains after the 12.50.
        f->backend.route("POST", "/api/pos/voucher/validate",
                         Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 12.5},
                                             {"remainingValue", 0}, {"type", "value"}}));
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("voucherChip"));
        auto* code = f->find<MaterialTextField>(QStringLiteral("voucherCode"));
        QVERIFY(code && code->isVisible());
        code->lineEdit()->setFocus();
        QTest::keyClicks(code->lineEdit(), QStringLiteral("hirsch25"));
        f->tap(QStringLiteral("voucherValidate"));
        f->waitForShown(QStringLiteral("voucherApplied"));
        // 30.50 less the voucher's 12.50; the parts of the split below share this amount, not the
        // full bill.
        QCOMPARE(text("checkoutTotal"), QStringLiteral("€18,00"));

        f->tap(QStringLiteral("splitSwitch"));
        f->waitForShown(QStringLiteral("splitRow-0"));
        QVERIFY(f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());  // one part: the whole amount
        f->tap(QStringLiteral("splitAdd"));
        f->waitForShown(QStringLiteral("splitRow-1"));
        // The rest is already zero with two parts, so the locked button in the next check comes
        // from the missing method and not from an open amount.
        QCOMPARE(text("splitRest"), QStringLiteral("Rest: €0,00"));
        QVERIFY(!f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());  // the new part has no method
        f->harness().save(QStringLiteral("checkout_split_voucher_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_split_voucher_dark"));
    }

    void aMissingCartShowsTheWayBack()
    {
        const QString cartId = QString::fromStdString(f->backend.carts().carts().at(0)["id"].get<std::string>());
        // Emptied and completed before the checkout opens, so the seat has no open cart to find.
        f->backend.carts().writeCart(cartId, Json::array(), QStringLiteral("completed"));
        openCheckout(QStringLiteral("wien-t1"));
        // Three waits for the order screen's save, then the answer stands.
        waitFor([this] {
            // The condition itself moves the clock, one 150 ms step per poll, and only while a
            // timer is waiting. This lets the real request between two waits finish before time
            // goes on.
            if (f->platform.clock().activeTimerCount() > 0)
                f->platform.clock().advance(150ms);
            return stage() == QLatin1String("checkoutError");
        }, QStringLiteral("the error page"));
        QCOMPARE(text("checkoutErrorText"), QStringLiteral("Kein Warenkorb gefunden"));
        f->harness().save(QStringLiteral("checkout_error_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_error_dark"));
        f->setDark(false);
        f->tap(QStringLiteral("checkoutErrorBack"));
        // Just the start is compared; the value after refresh= is left open.
        waitFor([this] { return f->location().startsWith(QLatin1String("/order/wien/wien-t1?refresh=")); },
                QStringLiteral("the order page"));
    }

    // While the request runs the screen shows it; without an answer in time
    // a notice stays that the invoice may exist.
    void aRequestWithoutAnswerLeavesANotice()
    {
        // The request arrives and is recorded, but no answer ever comes back, so only the screen's
        // own time limit can end the wait.
        checkoutAnswer = [](const Json&) {
            Response r;
            r.never = true;
            return r;
        };
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("payPrint"));
        // Waits for both the page and the arrival of the request, so that the clock is not
        // advanced before the request is under way.
        waitFor([this] { return stage() == QLatin1String("checkoutProcessing") && checkoutBodies.size() == 1; },
                QStringLiteral("the processing page"));
        QCOMPARE(text("checkoutStatusText"), QStringLiteral("Rechnung wird erstellt..."));
        QCOMPARE(text("checkoutSubtitle"), QStringLiteral("Wird verarbeitet..."));
        f->harness().save(QStringLiteral("checkout_processing_light"));
        // Thirty seconds on the platform clock run out the time limit without any real waiting.
        f->platform.clock().advance(30s);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices again"));
        f->waitForShown(QStringLiteral("checkoutInvoiceMayExist"));
        f->harness().save(QStringLiteral("checkout_invoice_may_exist_light"));
        // Still one request after the time limit: nothing may be sent again by itself, since the
        // first may have created an invoice.
        QCOMPARE(checkoutBodies.size(), size_t(1));
    }

    void aVoucherNotRedeemedHoldsTheWayOut()
    {
        f->backend.route("POST", "/api/pos/voucher/validate",
                         Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 5}}));
        // The checkout itself succeeds and the redemption after it fails, which leaves a paid bill
        // with a voucher still open.
        f->backend.route("POST", "/api/pos/voucher/redeem", Response::error(503, "Gutscheinserver nicht erreichbar"));
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("voucherChip"));
        QTest::keyClicks(f->find<MaterialTextField>(QStringLiteral("voucherCode"))->lineEdit(), QStringLiteral("HIRSCH25"));
        f->tap(QStringLiteral("voucherValidate"));
        f->waitForShown(QStringLiteral("voucherApplied"));
        f->tap(QStringLiteral("paySend"));
        tapInDialog(QStringLiteral("send-sms"));
        f->waitForShown(QStringLiteral("checkoutRedemption"));
        // No button to leave while the voucher is open; the notice with its retry has to be dealt
        // with first.
        QVERIFY(!f->shown(QStringLiteral("checkoutSuccessHome")));
        f->harness().save(QStringLiteral("checkout_redemption_light"));
        // Five times the second that is enough for the redirect after a settled payment, so a
        // redirect started by mistake would have happened by now.
        f->platform.clock().advance(5s);
        QTest::qWait(50);
        QVERIFY(f->location().startsWith(QLatin1String("/checkout/")));
        // Takes the place of the failing answer and must be set before the retry is tapped.
        f->backend.route("POST", "/api/pos/voucher/redeem", Response::json(Json{{"success", true}}));
        f->tap(QStringLiteral("checkoutRedeemRetry"));
        waitFor([this] { return !f->shown(QStringLiteral("checkoutRedemption")); }, QStringLiteral("the redemption"));
        QTest::qWait(50);   // the redirect's wait starts once the settling run has ended
        f->platform.clock().advance(1s);
        f->waitForLocation(QStringLiteral("/map/wien"));
    }

    // A guest's QR order announced while the cashier is at the checkout:
    // the bar stays, and every button and the lists stay free of it.
    void aQrOrderBarCoversNoButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(360, 740);
    }
    void aQrOrderBarCoversNoButton()
    {
        QFETCH(QSize, size);
        openCheckout(QStringLiteral("wien-t1"), false, size);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        // The order belongs to another seat than the one at the checkout, so the bar concerns a
        // table the cashier is not working on.
        NewQrOrderInfo order{.cartId = QStringLiteral("/cart/9"), .seatId = QStringLiteral("/seat/wien-g3"),
                             .seatName = QStringLiteral("Garten 3")};
        order.items.push_back(CartItem{.productId = QStringLiteral("/product/radler"), .productName = QStringLiteral("Radler"),
                                       .quantity = 2, .orderedViaQR = true});
        // The callback is empty because the test never taps the bar's action.
        tablemap::announceQrOrder(screen(), order, [] {});
        QWidget* window = f->harness().widget();
        waitFor([window] { return SnackBarHost::of(window)->current() != nullptr; }, QStringLiteral("the QR order bar"));
        f->harness().settle(50);
        const QString variant = QLatin1String(QTest::currentDataTag());
        f->harness().save(QStringLiteral("checkout_qr_order_bar_%1_light").arg(variant));
        QCOMPARE(coveredBySnackBar(window), QStringList());
        // The pay button must still be on screen, so that an empty list of covered widgets is not
        // reached by hiding it.
        QVERIFY(f->shown(QStringLiteral("payPrint")));
        f->setDark(true);
        f->harness().settle(50);
        f->harness().save(QStringLiteral("checkout_qr_order_bar_%1_dark").arg(variant));
        f->setDark(false);
    }

    // The screen goes while its loads run: nothing lands on a dead screen.
    void leavingWhileLoading()
    {
        f->backend.route("GET", "/api/pos/payments", [](const Request&) {
            Response r = Response::json(Json{{"payments", Json::array()}});
            r.delayMs = 300;
            return r;
        });
        openCheckout(QStringLiteral("wien-t1"));
        // Leaves at once, without waiting for a stage, while the delayed answer is still on its
        // way.
        f->router()->go(routes::map(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/map/wien"));
        // Longer than the 300 ms delay, so the late answer arrives when the screen has gone. The
        // clock then fires timers left behind, and the last wait runs the events they queue. No
        // check follows: touching the dead screen would show as a crash.
        QTest::qWait(400);
        f->platform.clock().advance(10s);
        QTest::qWait(50);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its moc file has to be included here, after
// the class, for the slots to be found and run.
VPOS_TEST_MAIN(CheckoutScreenTest)
#include "test_checkout_screen.moc"
