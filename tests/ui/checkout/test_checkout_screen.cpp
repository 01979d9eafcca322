// The checkout screen in the till's window, against the fake back end: each
// stage on screen, the wide and the narrow arrangement, paying by hand, the
// lasting notices of a request without answer and of a voucher still to be
// redeemed, and the screen going away while its requests run.
#include "core/routing/routes.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include "ui/ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

Json line(const char* productId, const char* name, int quantity, double price, double tax, int printed)
{
    return Json{{"productId", productId}, {"productName", name}, {"quantity", quantity}, {"price", price},
                {"tax", tax}, {"printedQuantity", printed}, {"addedAt", "2026-03-14T11:00:00.000Z"}};
}

Json method(const char* id, const char* name, bool isDefault, bool isCash, const char* icon)
{
    return Json{{"id", id}, {"name", name}, {"isDefault", isDefault}, {"isCash", isCash}, {"icon", icon}};
}

}  // namespace

class CheckoutScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    std::vector<Json> checkoutBodies;
    std::function<Response(const Json&)> checkoutAnswer;

    CheckoutScreen* screen() const { return qobject_cast<CheckoutScreen*>(f->page()); }
    QString stage() const
    {
        auto* stages = f->find<QStackedWidget>(QStringLiteral("checkoutStages"));
        return stages && stages->currentWidget() ? stages->currentWidget()->objectName() : QString();
    }
    QString text(const QString& name) const
    {
        auto* l = f->find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }
    // Signs in and opens the checkout of the seat.
    void openCheckout(const QString& seat, bool split = false, QSize size = QSize(1280, 800))
    {
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        f->router()->go(routes::checkout(QStringLiteral("wien"), QStringLiteral("user"), QStringLiteral("stube"), seat, split));
        waitFor([this] { return screen() != nullptr; }, QStringLiteral("the checkout screen"));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        // Two branches: with one the branch page would choose it by itself,
        // racing the sign-in of the test.
        f->setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Maria", "Gruber", "1234"),
                                         UiFixture::member("/staff/2", "Thomas", "Berger", "2580")}));
        f->data.cartStore = &f->backend.carts();
        f->data.mapData["wien"] = Json{{"branch", Json{{"id", "/branch/wien"}, {"name", "Wien"}}},
                                       {"sections", Json::array({Json{{"id", "/section/stube"}, {"name", "Stube"}}})},
                                       {"seats", Json::array({Json{{"id", "/seat/wien-t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
                                       {"carts", Json::array()}};
        f->data.posSettings["wien"] = Json{{"branchId", "/branch/wien"}, {"monitorEnabled", true}, {"orderOutputMode", "monitor-only"}};
        f->backend.route("GET", "/api/pos/payments",
                         Response::json(Json{{"payments", Json::array({method("/payment/bar", "Bar", true, true, "cash"),
                                                                       method("/payment/karte", "Karte", false, false, "credit_card"),
                                                                       method("/payment/gutschein", "Gutschein", false, false, "redeem")})}}));
        checkoutBodies.clear();
        checkoutAnswer = {};
        f->backend.route("POST", "/api/cart/checkout", [this](const Request& r) {
            checkoutBodies.push_back(*r.json());
            if (checkoutAnswer)
                return checkoutAnswer(*r.json());
            return Response::json(Json{{"id", "/invoice/1"}, {"invoiceNumber", "RE-1"}, {"receiptHash", "h"}, {"total", 30.5}});
        });
        f->backend.carts().addCart("/seat/wien-t1", "/branch/wien",
                                   Json::array({line("/product/schnitzel", "Wiener Schnitzel", 1, 16.9, 10, 1),
                                                line("/product/bier", "Märzen 0,5 l", 3, 4.5, 20, 3),
                                                line("/product/kaffee", "Melange", 1, 0.1, 20, 1)}),
                                   "checkout");
    }
    void cleanup() { f.reset(); }

    // The bill beside the choices, paid in cash with a receipt by e-mail.
    void payingByHand()
    {
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        QVERIFY(screen()->isWide());
        QCOMPARE(text("checkoutSeatName"), QStringLiteral("T1"));
        QCOMPARE(text("checkoutTotal"), QStringLiteral("€30,50"));
        QCOMPARE(text("checkoutSubtotal"), QStringLiteral("€26,69"));  // 30.50 less 1.54 (10 %) and 2.27 (20 %)
        QCOMPARE(text("checkoutTaxAmount"), QStringLiteral("€1,54"));
        QVERIFY(f->shown(QStringLiteral("paymentChip-/payment/bar")));
        QVERIFY(f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());  // the default method is chosen
        f->harness().save(QStringLiteral("checkout_wide_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_wide_dark"));
        f->setDark(false);

        f->tap(QStringLiteral("paymentChip-/payment/karte"));
        QCOMPARE(text("checkoutMethodText"), QStringLiteral("Zahlungsart: Karte"));
        f->tap(QStringLiteral("paySend"));
        waitFor([this] { return stage() == QLatin1String("checkoutSuccess"); }, QStringLiteral("the success page"));
        QCOMPARE(checkoutBodies.size(), size_t(1));
        QCOMPARE(checkoutBodies[0]["payment"], "/payment/karte");
        QVERIFY(!f->shown(QStringLiteral("checkoutBack")));
        f->harness().save(QStringLiteral("checkout_success_light"));
        f->platform.clock().advance(1s);
        f->waitForLocation(QStringLiteral("/map/wien"));
    }

    void theNarrowArrangementStartsBelow800()
    {
        openCheckout(QStringLiteral("wien-t1"), false, QSize(799, 900));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        QVERIFY(!screen()->isWide());
        QVERIFY(!f->shown(QStringLiteral("checkoutSeatName")));
        QVERIFY(!f->shown(QStringLiteral("checkoutMethodHint")));
        QVERIFY(f->shown(QStringLiteral("payPrint")));
        f->harness().save(QStringLiteral("checkout_narrow_light"));
        f->harness().widget()->resize(800, 900);
        waitFor([this] { return screen()->isWide(); }, QStringLiteral("the wide arrangement at 800"));
    }

    void splitPaymentsAndTheVoucherOnScreen()
    {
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
        QCOMPARE(text("checkoutTotal"), QStringLiteral("€18,00"));

        f->tap(QStringLiteral("splitSwitch"));
        f->waitForShown(QStringLiteral("splitRow-0"));
        QVERIFY(f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());  // one part: the whole amount
        f->tap(QStringLiteral("splitAdd"));
        f->waitForShown(QStringLiteral("splitRow-1"));
        QCOMPARE(text("splitRest"), QStringLiteral("Rest: €0,00"));
        QVERIFY(!f->find<QAbstractButton>(QStringLiteral("payPrint"))->isEnabled());  // the new part has no method
        f->harness().save(QStringLiteral("checkout_split_voucher_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_split_voucher_dark"));
    }

    void aMissingCartShowsTheWayBack()
    {
        const QString cartId = QString::fromStdString(f->backend.carts().carts().at(0)["id"].get<std::string>());
        f->backend.carts().writeCart(cartId, Json::array(), QStringLiteral("completed"));
        openCheckout(QStringLiteral("wien-t1"));
        // Three waits for the order screen's save, then the answer stands.
        waitFor([this] {
            if (f->platform.clock().activeTimerCount() > 0)
                f->platform.clock().advance(150ms);
            return stage() == QLatin1String("checkoutError");
        }, QStringLiteral("the error page"));
        QCOMPARE(text("checkoutErrorText"), QStringLiteral("Kein Warenkorb gefunden"));
        f->harness().save(QStringLiteral("checkout_error_light"));
        f->tap(QStringLiteral("checkoutErrorBack"));
        waitFor([this] { return f->location().startsWith(QLatin1String("/order/wien/wien-t1?refresh=")); },
                QStringLiteral("the order page"));
    }

    // While the request runs the screen shows it; without an answer in time
    // a notice stays that the invoice may exist.
    void aRequestWithoutAnswerLeavesANotice()
    {
        checkoutAnswer = [](const Json&) {
            Response r;
            r.never = true;
            return r;
        };
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("payPrint"));
        waitFor([this] { return stage() == QLatin1String("checkoutProcessing") && checkoutBodies.size() == 1; },
                QStringLiteral("the processing page"));
        QCOMPARE(text("checkoutStatusText"), QStringLiteral("Rechnung wird erstellt..."));
        QCOMPARE(text("checkoutSubtitle"), QStringLiteral("Wird verarbeitet..."));
        f->harness().save(QStringLiteral("checkout_processing_light"));
        f->platform.clock().advance(30s);
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices again"));
        f->waitForShown(QStringLiteral("checkoutInvoiceMayExist"));
        f->harness().save(QStringLiteral("checkout_invoice_may_exist_light"));
        QCOMPARE(checkoutBodies.size(), size_t(1));
    }

    void aVoucherNotRedeemedHoldsTheWayOut()
    {
        f->backend.route("POST", "/api/pos/voucher/validate",
                         Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 5}}));
        f->backend.route("POST", "/api/pos/voucher/redeem", Response::error(503, "Gutscheinserver nicht erreichbar"));
        openCheckout(QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("voucherChip"));
        QTest::keyClicks(f->find<MaterialTextField>(QStringLiteral("voucherCode"))->lineEdit(), QStringLiteral("HIRSCH25"));
        f->tap(QStringLiteral("voucherValidate"));
        f->waitForShown(QStringLiteral("voucherApplied"));
        f->tap(QStringLiteral("paySend"));
        f->waitForShown(QStringLiteral("checkoutRedemption"));
        QVERIFY(!f->shown(QStringLiteral("checkoutSuccessHome")));
        f->harness().save(QStringLiteral("checkout_redemption_light"));
        f->platform.clock().advance(5s);
        QTest::qWait(50);
        QVERIFY(f->location().startsWith(QLatin1String("/checkout/")));
        f->backend.route("POST", "/api/pos/voucher/redeem", Response::json(Json{{"success", true}}));
        f->tap(QStringLiteral("checkoutRedeemRetry"));
        waitFor([this] { return !f->shown(QStringLiteral("checkoutRedemption")); }, QStringLiteral("the redemption"));
        f->platform.clock().advance(1s);
        f->waitForLocation(QStringLiteral("/map/wien"));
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
        f->router()->go(routes::map(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QTest::qWait(400);
        f->platform.clock().advance(10s);
        QTest::qWait(50);
    }
};

VPOS_TEST_MAIN(CheckoutScreenTest)
#include "test_checkout_screen.moc"
