// The demo back end's side of the checkout, driven over HTTP as the till
// drives it: vouchers checked against the bill and redeemed for an invoice
// (once, however often the till sends it), invoice totals that add up per
// tax rate, and a split part that takes the printed units first.
#include "demo_backend.h"

#include "core/config/api_config.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/services/cart_service.h"
#include "core/services/order_service.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;

class DemoCheckoutTest : public QObject {
    Q_OBJECT

    PlainResponse post(const QString& path, const json::Object& body)
    {
        return await(PlainHttp::send("POST", QUrl(m_demo->baseUrl() + path), ApiClient::authHeaders(),
                                     json::dump(body), std::chrono::milliseconds(10000)));
    }
    json::Value validate(const QString& code, double orderTotal)
    {
        json::Object body = json::object();
        body["code"] = code;
        body["orderTotal"] = orderTotal;
        const PlainResponse answer = post("/api/pos/voucher/validate", body);
        if (answer.statusCode != 200)
            qFatal("validate answered %d", answer.statusCode);
        return answer.json();
    }
    PlainResponse redeem(const QString& code, const QString& orderId, double amountUsed, double orderTotal)
    {
        json::Object body = json::object();
        body["code"] = code;
        body["orderId"] = orderId;
        body["amountUsed"] = amountUsed;
        body["orderTotal"] = orderTotal;
        body["staffId"] = "/staff/1001";
        body["staffName"] = "Maria Gruber";
        return post("/api/pos/voucher/redeem", body);
    }
    // Books table 2 (26.30 €) and answers the invoice.
    json::Value bookTable2()
    {
        return await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t2"}));
    }
    // A cart on a free table with the given lines.
    QString openCart(const QString& seatKey, std::vector<CartItem> lines, const QString& branchId = "/branch/wien")
    {
        CartService carts(m_demo->baseUrl());
        const QString id = await(carts.createCart({"/seat/" + seatKey, branchId, "/staff/1001", "Maria Gruber"}));
        await(carts.updateCart({id, std::move(lines), QStringLiteral("checkout"), std::nullopt}));
        return id;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void vouchersAreCheckedAgainstTheBill_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("orderTotal");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("redeemable");
        QTest::addColumn<QString>("error");
        QTest::newRow("value above the bill") << "GUTSCHEIN50" << 26.30 << true << 26.30 << "";
        QTest::newRow("value below the bill") << "HIRSCH25" << 26.30 << true << 12.50 << "";
        QTest::newRow("lower case") << "hirsch25" << 10.0 << true << 10.0 << "";
        QTest::newRow("percentage") << "STAMMGAST10" << 26.35 << true << 2.64 << "";
        QTest::newRow("expired") << "WINTER2020" << 26.30 << false << 0.0 << "Gutschein ist abgelaufen.";
        QTest::newRow("used up") << "AUFGEBRAUCHT" << 26.30 << false << 0.0 << "Gutschein ist bereits eingelöst.";
        QTest::newRow("unknown") << "NIX" << 26.30 << false << 0.0 << "Gutschein nicht gefunden.";
    }
    void vouchersAreCheckedAgainstTheBill()
    {
        QFETCH(QString, code);
        QFETCH(double, orderTotal);
        QFETCH(bool, valid);
        QFETCH(double, redeemable);
        QFETCH(QString, error);
        const json::Value answer = validate(code, orderTotal);
        QCOMPARE(answer["valid"].toBool(), valid);
        if (valid) {
            QCOMPARE(answer["redeemableAmount"].toDouble(), redeemable);
            QCOMPARE(answer["code"].toString(), code.toUpper());
        } else {
            QCOMPARE(answer["error"].toString(), error);
        }
    }

    // The till may send a redemption again when it missed the answer: the
    // voucher is charged once, and the invoice names it.
    void aRedemptionIsChargedOnce()
    {
        const QString invoice = bookTable2()["id"].toString();
        QCOMPARE(redeem("GUTSCHEIN50", invoice, 26.30, 26.30).json()["remainingValue"].toDouble(), 23.70);
        const PlainResponse again = redeem("gutschein50", invoice, 26.30, 26.30);
        QCOMPARE(again.statusCode, 200);
        QCOMPARE(again.json()["remainingValue"].toDouble(), 23.70);
        QCOMPARE(validate("GUTSCHEIN50", 100)["remainingValue"].toDouble(), 23.70);
        QCOMPARE(redeem("GUTSCHEIN50", invoice, 20.00, 26.30).statusCode, 409);  // another amount for the same invoice

        const backend::Json& stored = m_demo->data().invoices.at(0);
        QCOMPARE(stored.at("voucherCode").get<std::string>(), std::string("GUTSCHEIN50"));
        QCOMPARE(stored.at("voucherDiscount").get<double>(), 26.30);
    }

    void redemptionsThatCannotBe_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("knownInvoice");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown invoice") << "HIRSCH25" << false << 5.0 << 404;
        QTest::newRow("more than is left") << "HIRSCH25" << true << 12.51 << 409;
        QTest::newRow("expired") << "WINTER2020" << true << 5.0 << 409;
        QTest::newRow("nothing used") << "HIRSCH25" << true << 0.0 << 400;
    }
    void redemptionsThatCannotBe()
    {
        QFETCH(QString, code);
        QFETCH(bool, knownInvoice);
        QFETCH(double, amount);
        QFETCH(int, status);
        const QString invoice = knownInvoice ? bookTable2()["id"].toString() : QStringLiteral("/invoice/1");
        QCOMPARE(redeem(code, invoice, amount, 26.30).statusCode, status);
        QCOMPARE(validate("HIRSCH25", 100)["remainingValue"].toDouble(), 12.50);
    }

    // The voucher seat sells vouchers with codes of their own; a sold value
    // voucher is good for a bill at once. Sales the form would refuse are
    // refused here too.
    void soldVouchersCanBeRedeemed()
    {
        const auto sell = [this](const char* type, double amount, const char* payment) {
            json::Object body = json::object();
            body["type"] = type;
            body["amount"] = amount;
            body["paymentId"] = payment;
            body["branchId"] = "/branch/wien";
            body["staffId"] = "/staff/1001";
            body["staffName"] = "Maria Gruber";
            body["customerName"] = nullptr;
            body["customerEmail"] = nullptr;
            return post("/api/pos/voucher/sell", body);
        };
        const PlainResponse sold = sell("value", 20, "/payment/bar");
        QCOMPARE(sold.statusCode, 200);
        const QString code = sold.json()["code"].toString();
        QVERIFY(code.startsWith(QLatin1String("GS-")));
        QCOMPARE(sold.json()["amount"].toDouble(), 20.0);
        QCOMPARE(validate(code, 26.30)["redeemableAmount"].toDouble(), 20.0);
        QVERIFY(sell("value", 20, "/payment/bar").json()["code"].toString() != code);

        QCOMPARE(sell("percentage", 10, "/payment/bar").json()["amount"].toDouble(), 0.0);  // given away
        QCOMPARE(sell("percentage", 120, "/payment/bar").statusCode, 400);
        QCOMPARE(sell("value", 0, "/payment/bar").statusCode, 400);
        QCOMPARE(sell("value", 10, "/payment/nix").statusCode, 400);
    }

    void aPercentageVoucherIsUsedOnce()
    {
        const QString first = bookTable2()["id"].toString();
        QCOMPARE(redeem("STAMMGAST10", first, 2.63, 26.30).statusCode, 200);
        QCOMPARE(validate("STAMMGAST10", 26.30)["valid"].toBool(), false);
    }

    // Three lines of 1.15 at 10 %: 0.10 tax each, but 0.31 on their sum.
    void invoiceTaxIsTakenOncePerRate()
    {
        const CartItem soup{.productId = "/product/frittatensuppe", .productName = "Frittatensuppe", .quantity = 1,
                            .price = 1.15, .tax = 10};
        openCart("wien-t1", {soup, soup, soup});
        const json::Value invoice =
            await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t1"}));
        QCOMPARE(invoice["total"].toDouble(), 3.45);
        QCOMPARE(invoice["tax"].toDouble(), 0.31);
        QCOMPARE(invoice["subtotal"].toDouble(), 3.14);
    }

    // An invoice carries the receipt-signature text its receipt prints as a
    // QR code: its number, the gross amounts in the slots of their rates and a
    // counter that moves on with every invoice; a special booking has none.
    void theInvoiceCarriesTheReceiptSignature()
    {
        const CartItem soup{.productId = "/product/frittatensuppe", .productName = "Frittatensuppe", .quantity = 2,
                            .price = 4.9, .tax = 10};
        const CartItem beer{.productId = "/product/maerzen", .productName = "Märzen", .quantity = 1, .price = 4.9, .tax = 20};
        openCart("wien-t1", {soup, beer});
        const json::Value first = await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t1"}));
        const QStringList fields = first["qrCodeData"].toString().split(QLatin1Char('_'));
        QCOMPARE(fields.size(), 14);
        QCOMPARE(fields.mid(0, 4), (QStringList{"", "R1-AT0", "DEMO-KASSE-1", "RE-" + first["invoiceNumber"].toString()}));
        QCOMPARE(fields.mid(5, 5), (QStringList{"4,90", "9,80", "0,00", "0,00", "0,00"}));

        openCart("wien-t1", {soup});
        const json::Value second = await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t1"}));
        const QStringList next = second["qrCodeData"].toString().split(QLatin1Char('_'));
        QCOMPARE(next.size(), 14);
        QCOMPARE(next.mid(5, 5), (QStringList{"0,00", "9,80", "0,00", "0,00", "0,00"}));
        QVERIFY(next[10] != fields[10]);  // the counter
        QVERIFY(next[13] != fields[13]);  // the signature

        const json::Value special = await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "special-probe-wien"}));
        QVERIFY(special["isSpecialOrder"].toBool());
        QVERIFY(!special.contains("qrCodeData"));
    }

    // The invoice names the branch's receipt printer; Graz has none, so its
    // bills name none and the till prints on its own printer.
    void theInvoiceNamesTheBranchPrinterIfAny()
    {
        const CartItem soup{.productId = "/product/frittatensuppe", .productName = "Frittatensuppe", .quantity = 1,
                            .price = 4.9, .tax = 10};
        openCart("graz-t2", {soup}, "/branch/graz");
        const json::Value graz =
            await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "graz-t2"}));
        QCOMPARE(graz["total"].toDouble(), 4.9);
        QCOMPARE(graz["branch"]["city"].toString(), QStringLiteral("Graz"));
        QVERIFY(!graz.contains("printer"));
        QVERIFY(await(CartService(m_demo->baseUrl()).getCart("/seat/graz-t2")) == std::nullopt);

        openCart("wien-t1", {soup});
        const json::Value wien =
            await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t1"}));
        QCOMPARE(wien["printer"]["port"].toInt(), 9100);
    }

    // A split part takes the printed units first, as the till hands them
    // over, so the units left at the table keep what the kitchen lacks.
    void aSplitPartTakesThePrintedUnitsFirst()
    {
        const CartItem schnitzel{.productId = "/product/wiener-schnitzel", .productName = "Wiener Schnitzel",
                                 .quantity = 3, .price = 16.9, .tax = 10, .printedQuantity = 1};
        const QString cartId = openCart("wien-t1", {schnitzel});
        await(OrderService(m_demo->baseUrl())
                  .checkout({.cartId = cartId, .payment = "/payment/bar", .seat = "wien-t1",
                             .splitItems = std::vector<CheckoutSplitItem>{
                                 {"/product/wiener-schnitzel____16.90__811c9dc5", 2}}}));
        const Cart rest = *await(CartService(m_demo->baseUrl()).getCart("/seat/wien-t1"));
        QCOMPARE(rest.items.size(), std::size_t(1));
        QCOMPARE(rest.items[0].quantity, 1);
        QCOMPARE(rest.items[0].printedQuantity, 0);  // the printed unit went with the part
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

VPOS_TEST_MAIN(DemoCheckoutTest)
#include "test_demo_checkout.moc"
