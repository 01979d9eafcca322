// A card payment as `./dev run` shows it: the demo back end, its card method
// "Bankomat" on the virtual card terminal, and Wien's receipt printer. The
// till pays table 2 on the terminal, leaves for the table map at once, the
// invoice names the card method, and the receipt and both card slips reach
// the printer.
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "core/services/printing/printer_transport.h"
#include "core/state/provider.h"
#include "demo_backend.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "virtual_card_terminal.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "screen_harness.h"
#include "test_platform.h"
#include "ui/demo_till.h"
#include "ui/ui_fixture.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

// The terminal and the printer are created first, and the demo back end is started with their
// ports, so the till is told of neither device directly. The test acts only through the till's
// widgets, then checks the outcome in three places: the demo data, the terminal and the printer.
class CheckoutCardDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // This state is reached through a static call and belongs to no member, so it is emptied
        // before any till exists.
        printing::PrinterAvailability::clear();
        m_platform = std::make_unique<TestPlatform>();
        m_terminal = std::make_unique<VirtualCardTerminal>();
        QVERIFY(m_terminal->listen());
        m_printer = std::make_unique<FakeNetworkPrinter>();
        demo::DemoOptions options;
        options.printerPort = m_printer->port();
        options.zvtHost = QStringLiteral("127.0.0.1");
        options.zvtPort = m_terminal->port();
        m_demo = startDemoBackend(*m_platform, options);
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the till goes while the back end and the devices
        // it works with are still there, and the platform the back end was started with goes last.
        m_till.reset();
        m_demo.reset();
        m_printer.reset();
        m_terminal.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aDemoTablePaidOnTheVirtualTerminal()
    {
        m_till = std::make_unique<DemoTill>();
        m_till->signIn(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1001"));

        m_till->openWienCheckout(*m_platform, QStringLiteral("wien-t2"), [&] {
            return m_till->shown(QStringLiteral("paymentChip-/payment/bankomat")) != nullptr;
        }, QStringLiteral("the bill of table 2"));
        m_till->tap(QStringLiteral("paymentChip-/payment/bankomat"));
        m_till->tap(QStringLiteral("payPrint"));
        waitFor([&] { return m_till->router()->location() == QLatin1String("/map/wien"); }, QStringLiteral("the map again"), 15000);
        // The location can change before the map's data has arrived; waiting here keeps a load
        // from being open when cleanup() takes the back end away.
        waitFor([&] { return !m_till->container().read(mapDataProvider(QStringLiteral("wien"))).isLoading(); },
                QStringLiteral("the map's data"), 15000);

        const demo::DemoData& data = m_demo->data();
        QCOMPARE(data.invoices.size(), size_t(1));
        QCOMPARE(data.invoices.at(0).value("paymentMethod", ""), std::string("Bankomat"));
        QVERIFY(m_terminal->tillPrints());

        // the receipt and the merchant's and the customer's card slip
        QVERIFY(m_printer->waitForJobs(3, 15000));
        QStringList printed;
        // The jobs are joined into one text, so the checks below do not depend on the order in
        // which they were printed, and a failure shows them all.
        for (const QByteArray& job : m_printer->jobs())
            printed << decodeEscPos(job).texts().join(QLatin1Char('\n'));
        const QString all = printed.join(QStringLiteral("\n---\n"));
        // The line has to stand once on each of the two card slips; a single slip would give a
        // count of 1.
        QVERIFY2(all.count(QStringLiteral("Betrag EUR 26,30")) == 2, qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("Zahlung erfolgt")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("26,30")), qPrintable(all));
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<VirtualCardTerminal> m_terminal;
    std::unique_ptr<FakeNetworkPrinter> m_printer;
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::unique_ptr<DemoTill> m_till;
};

VPOS_TEST_MAIN(CheckoutCardDemoTest)
#include "test_checkout_card_demo.moc"
