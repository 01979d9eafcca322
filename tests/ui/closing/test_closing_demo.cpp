// The daily closing against the demo back end, as `./dev run` shows it:
// after one paid table the day's open figures show that table's amount,
// and the closing with printout prints it on the branch's receipt printer.
#include "core/config/api_config.h"
#include "core/providers/app_runs_provider.h"
#include "core/services/order_service.h"
#include "demo_backend.h"
#include "features/closing/presentation/closing_screen.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_button.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "test_main.h"
#include "test_platform.h"
#include "ui/demo_till.h"
#include "ui/ui_fixture.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;

class ClosingDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_printer = std::make_unique<FakeNetworkPrinter>();
        QVERIFY(m_printer->isReady());
        demo::DemoOptions options;
        options.printerHost = m_printer->address();
        options.printerPort = m_printer->port();
        // The back end's day is the till's.
        options.now = [clock = &m_platform->clock()] { return clock->now(); };
        m_demo = startDemoBackend(*m_platform, options);
    }
    void cleanup()
    {
        m_till.reset();
        m_demo.reset();
        m_printer.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aPaidTableIsInTheDaysClosing()
    {
        m_till = std::make_unique<DemoTill>();
        m_till->signIn(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1001"));
        // Table 2: two Märzen at 4.90 and a Schweinsbraten at 16.50, paid in cash.
        await(OrderService(m_demo->baseUrl()).checkout({.payment = "/payment/bar", .seat = "wien-t2"}));

        m_till->router()->push(routes::closing(QStringLiteral("wien")));
        m_till->waitForLocation(QStringLiteral("/closing/wien"));
        waitFor([&] { return m_till->text("closingStatus") == QStringLiteral("1 Rechnung ohne Abschluss"); },
                QStringLiteral("the paid table in the open figures"), DemoTill::kWaitMs);
        QCOMPARE(m_till->text("kpiRevenueValue"), QStringLiteral("€26.30"));
        auto* screen = qobject_cast<ClosingScreen*>(m_till->page());
        waitFor([&] { return screen->historyCards().size() == 2; }, QStringLiteral("the seeded history"), DemoTill::kWaitMs);
        m_till->harness().save(QStringLiteral("closing_demo_light"));

        m_till->tap(QStringLiteral("closingCreate"));
        m_till->tap(QStringLiteral("closingCreateWithPrint"));
        // The demo's printer also takes the tickets of due pre-orders: the closing is the job titled so.
        const auto closingJob = [&]() -> std::optional<printout::PrintedDocument> {
            for (const QByteArray& job : m_printer->jobs())
                if (printout::PrintedDocument doc = printout::decodeEscPos(job); doc.texts().value(0) == QLatin1String("TAGESABSCHLUSS"))
                    return doc;
            return std::nullopt;
        };
        waitFor([&] { return closingJob().has_value(); }, QStringLiteral("the printout"), DemoTill::kWaitMs);
        const printout::PrintedDocument doc = *closingJob();
        QVERIFY(doc.lineStartingWith(QStringLiteral("Umsatz:"))->text.endsWith(QStringLiteral("€26,30")));
        QVERIFY(doc.lineStartingWith(QStringLiteral("Bar (1)"))->text.endsWith(QStringLiteral("€26,30")));
        QVERIFY(doc.texts().contains(QStringLiteral("MITARBEITER")));
        QVERIFY(doc.lineStartingWith(QStringLiteral("Datum: 14.03.2026")));

        // The report of the new closing, and nothing left open.
        waitFor([&] { return screen->selectedTurnoverId().has_value(); }, QStringLiteral("the new closing's report"), DemoTill::kWaitMs);
        waitFor([&] { return m_till->container().read(appRunsProvider)->running() == 0; }, QStringLiteral("the run"), DemoTill::kWaitMs);
        m_till->tap(QStringLiteral("appBarBack"));
        waitFor([&] { return m_till->text("closingStatus") == QStringLiteral("Keine offenen Rechnungen"); },
                QStringLiteral("nothing left open"), DemoTill::kWaitMs);
        waitFor([&] { return screen->historyCards().size() == 3; }, QStringLiteral("the new closing in the history"), DemoTill::kWaitMs);
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeNetworkPrinter> m_printer;
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::unique_ptr<DemoTill> m_till;
};

VPOS_TEST_MAIN(ClosingDemoTest)
#include "test_closing_demo.moc"
