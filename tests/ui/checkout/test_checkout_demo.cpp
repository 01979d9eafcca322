// The checkout against the demo back end, as the till runs it with
// `./dev run`: table 2 of the demo restaurant paid with a demo voucher that
// covers the bill, the receipt sent by e-mail; the invoice names the voucher
// and the voucher keeps its rest.
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "core/state/provider.h"
#include "demo_backend.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "shared/widgets/material_text_field.h"

#include "await.h"
#include "fake_backend.h"
#include "screen_harness.h"
#include "test_platform.h"
#include "ui/demo_till.h"
#include "ui/ui_fixture.h"

#include <QLineEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

class CheckoutDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_demo = startDemoBackend(*m_platform);
    }
    void cleanup()
    {
        m_till.reset();
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aDemoTablePaidWithAVoucher()
    {
        m_till = std::make_unique<DemoTill>();
        m_till->signIn(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1001"));

        // Table 2: two Märzen at 4.90 and a Schweinsbraten at 16.50.
        // The checkout waits three times for the order screen's save, then shows the cart.
        m_till->openWienCheckout(*m_platform, QStringLiteral("wien-t2"), [&] {
            return !m_till->text("checkoutTotal").isEmpty() && m_till->shown(QStringLiteral("voucherChip"));
        }, QStringLiteral("the bill of table 2"));
        QCOMPARE(m_till->text("checkoutTotal"), QStringLiteral("€26,30"));
        QCOMPARE(m_till->text("checkoutSeatName"), QStringLiteral("T2"));

        m_till->tap(QStringLiteral("voucherChip"));
        QTest::keyClicks(m_till->shown<MaterialTextField>(QStringLiteral("voucherCode"))->lineEdit(), QStringLiteral("gutschein50"));
        m_till->tap(QStringLiteral("voucherValidate"));
        waitFor([&] { return m_till->text("checkoutTotal") == QStringLiteral("€0,00"); }, QStringLiteral("the voucher applied"), 15000);
        auto* screen = qobject_cast<CheckoutScreen*>(m_till->router()->currentPage());
        QCOMPARE(screen->controller()->state().selectedPaymentMethod->id, QStringLiteral("/payment/gutschein"));
        m_till->harness().save(QStringLiteral("checkout_demo_voucher_light"));

        m_till->tap(QStringLiteral("paySend"));
        m_till->tap(QStringLiteral("send-email"));
        waitFor([&] { return m_till->shown(QStringLiteral("checkoutSuccessTitle")) != nullptr; }, QStringLiteral("the success page"), 15000);
        QTest::qWait(50);   // the redirect's wait starts once the booking's run has ended
        m_platform->clock().advance(1s);
        waitFor([&] { return m_till->router()->location() == QLatin1String("/map/wien"); }, QStringLiteral("the map again"), 15000);
        // The map loads afresh; a load still on its way would never land
        // once the back end is gone.
        waitFor([&] { return !m_till->container().read(mapDataProvider(QStringLiteral("wien"))).isLoading(); },
                QStringLiteral("the map's data"), 15000);

        // The back end's side: the invoice names the voucher, the voucher keeps its rest.
        const demo::DemoData& data = m_demo->data();
        QCOMPARE(data.invoices.size(), size_t(1));
        QCOMPARE(data.invoices.at(0).value("voucherCode", ""), std::string("GUTSCHEIN50"));
        QCOMPARE(data.invoices.at(0).value("voucherDiscount", 0.0), 26.30);
        QCOMPARE(data.invoices.at(0).value("paymentMethod", ""), std::string("Gutscheinzahlung"));
        QCOMPARE(m_platform->urlOpener().opened.size(), size_t(1));
        QVERIFY(m_platform->urlOpener().opened[0].toString(QUrl::FullyEncoded).startsWith(QLatin1String("mailto:?subject=Rechnung%201001")));
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::unique_ptr<DemoTill> m_till;
};

VPOS_TEST_MAIN(CheckoutDemoTest)
#include "test_checkout_demo.moc"
