/*
 * Checks the registry that turns a provider id or a payment method into the terminal integration
 * that handles it. Simple lookups use a registry built directly, while the sharing tests read it
 * from a provider container as the application would. One test runs whole sales against a fake
 * terminal, back end and network printer to follow a card slip to paper. The last one swaps in
 * scripted providers and checks that their signals and answers come through the registry. Platform
 * or back-end fixtures are declared first in each test, so they are destroyed after everything
 * that uses them.
 */
#include "core/providers/pos_settings_provider.h"
#include "core/providers/printer_provider.h"
#include "core/services/payment/payment_provider_registry.h"
#include "core/services/printing/printer_transport.h"

#include "backend_fixture.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "fake_terminal_provider.h"
#include "fake_zvt_terminal.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::FakeTerminalProvider;

class PaymentProviderRegistryTest : public QObject {
    Q_OBJECT

    static PaymentMethod method(std::optional<QString> terminalProvider, bool isSumUp = false)
    {
        // The rows differ only in terminal id and SumUp flag; every method made here is a card
        // method, so being a card alone never selects a terminal.
        PaymentMethod m;
        m.id = QStringLiteral("/payment/karte");
        m.name = QStringLiteral("Karte");
        m.isCard = true;
        m.isSumUp = isSumUp;
        m.terminalProvider = std::move(terminalProvider);
        return m;
    }

private Q_SLOTS:
    void lookupIsExact_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("displayName");  // empty: no entry
        QTest::newRow("viva") << "viva" << "Viva";
        QTest::newRow("viva tap to pay") << "viva-tap-to-pay" << "Viva Tap to Pay";
        QTest::newRow("generic") << "zvt" << "ZVT Terminal";
        QTest::newRow("hobex") << "zvt-hobex" << "hobex (ZVT)";
        QTest::newRow("global") << "zvt-global" << "Global Payments (ZVT)";
        // SumUp is a flag on the payment method and has no entry of its own, so its name finds
        // nothing.
        QTest::newRow("sumup is no entry") << "sumup" << "";
        QTest::newRow("empty") << "" << "";
        // Ids are compared with their case: zvt-hobex is known, ZVT-Hobex is not.
        QTest::newRow("case differs") << "ZVT-Hobex" << "";
        QTest::newRow("unknown") << "zvt-other" << "";
    }
    void lookupIsExact()
    {
        QFETCH(QString, id);
        QFETCH(QString, displayName);
        test::TestPlatform platform;
        PaymentProviderRegistry registry(std::make_shared<ApiClient>());
        const auto provider = registry.get(id);
        // A missing provider is a null pointer, shown as an empty name so that it can be compared
        // with the row.
        QCOMPARE(provider ? provider->displayName() : QString(), displayName);
        if (provider)
            QCOMPARE(provider->id(), id);
    }

    void oneInstanceOfEachIntegrationForTheApplication()
    {
        test::TestPlatform platform;
        state::ProviderContainer container;
        // Reading the provider again must give the same registry, and that registry must use the
        // container's own API client instead of making a second one.
        const auto registry = container.read(paymentProviderRegistryProvider);
        QCOMPARE(container.read(paymentProviderRegistryProvider).get(), registry.get());
        QCOMPARE(registry->client().get(), container.read(apiClientProvider).get());
        // The order counts as well, because lists are compared place by place.
        QCOMPARE(registry->ids(), (QStringList{"viva", "viva-tap-to-pay", "zvt", "zvt-hobex", "zvt-global"}));
        QCOMPARE(registry->get(QStringLiteral("zvt")).get(), registry->get(QStringLiteral("zvt")).get());
        // The ZVT variants are separate objects although the casts below show that they share one
        // service class, so one variant's state does not reach another.
        QVERIFY(registry->get(QStringLiteral("zvt")) != registry->get(QStringLiteral("zvt-hobex")));
        // nothing is prepared before it is used
        for (const QString& id : {QStringLiteral("zvt"), QStringLiteral("zvt-hobex"), QStringLiteral("zvt-global")})
            QVERIFY(!std::dynamic_pointer_cast<ZvtTerminalService>(registry->get(id))->isInitialized());
        // Both ids are served by VivaTerminalService. Building the registry and looking a provider
        // up must not initialise it.
        for (const QString& id : {QStringLiteral("viva"), QStringLiteral("viva-tap-to-pay")})
            QVERIFY(!std::dynamic_pointer_cast<VivaTerminalService>(registry->get(id))->isInitialized());
    }

    void resolvingAPaymentMethod_data()
    {
        QTest::addColumn<PaymentMethod>("method");
        QTest::addColumn<QString>("id");  // empty: none
        QTest::newRow("terminal") << method(QStringLiteral("zvt-hobex")) << "zvt-hobex";
        // A terminal id decides first: with zvt and the SumUp flag both set, the result is zvt.
        QTest::newRow("terminal wins over sumup") << method(QStringLiteral("zvt"), true) << "zvt";
        QTest::newRow("sumup runs elsewhere") << method(std::nullopt, true) << "";
        // An empty id is treated like a missing one.
        QTest::newRow("empty provider") << method(QString()) << "";
        QTest::newRow("booked by hand") << method(std::nullopt) << "";
        // An id the registry does not know resolves to no provider and raises no error.
        QTest::newRow("unknown provider") << method(QStringLiteral("stripe")) << "";
    }
    void resolvingAPaymentMethod()
    {
        QFETCH(PaymentMethod, method);
        QFETCH(QString, id);
        test::TestPlatform platform;
        PaymentProviderRegistry registry(std::make_shared<ApiClient>());
        const auto provider = registry.resolve(method);
        QCOMPARE(provider ? provider->id() : QString(), id);
    }

    void cardSlipsGoToTheBranchsReceiptPrinter()
    {
        test::BackendFixture fx;
        // Reached through a static call and so not tied to this test's objects; cleared first so
        // that an earlier result cannot influence the print job.
        printing::PrinterAvailability::clear();
        test::FakeZvtTerminal terminal;
        // The terminal has to listen before its port is written into the settings answer below.
        QVERIFY(terminal.listen());
        // One script answers both sales. It includes a printed line, which is what later becomes
        // the card slip.
        terminal.onAuthorisation({test::FakeZvtTerminal::ack(), test::FakeZvtTerminal::statusInformation(0x00),
                                  test::FakeZvtTerminal::printLine("Kundenbeleg", 0xFF), test::FakeZvtTerminal::completion()});
        fx.backend.route("GET", "/api/zvt/settings",
                         test::Response::text(QStringLiteral(R"({"isActive":true,"host":"127.0.0.1","port":%1})")
                                                  .arg(terminal.port()).toUtf8(), 200, "application/json"));
        test::FakeNetworkPrinter printer;
        // The override below captures this list and the printer by reference, so both are declared
        // before the container and outlive it.
        QStringList asked;
        state::ProviderContainer container({branchPrinterServiceProvider.overrideWith(
            [&printer, &asked](state::Ref, QString key) -> QCoro::Task<std::optional<PrinterService>> {
                asked << key;
                // Only the key wien has a printer; any other key gets none.
                co_return key == u"wien" ? std::optional(PrinterService(printer.address(), printer.port())) : std::nullopt;
            })});
        const auto zvt = container.read(paymentProviderRegistryProvider)->get(QStringLiteral("zvt"));
        PaymentRequest request;
        request.amount = 12.5;

        // no branch on screen yet: the terminal prints
        QVERIFY(test::awaitTask(zvt->startSale(request)).isSuccess());
        // This byte is 0xD8 while the terminal prints and 0xDE once the till does, a difference in
        // the bits 0x06.
        QCOMPARE(terminal.commands().first().data.at(3), char(0xD8));

        // in Wien the till prints them
        container.setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("/branch/wien")));
        const PaymentTerminalResult result = test::awaitTask(zvt->startSale(request));
        QCOMPARE(result.cardSlips(), QList<QStringList>{{"Kundenbeleg"}});
        // The provider object is the same as for the first sale, so the changed byte shows that
        // the branch is looked at again and not fixed when the provider is created.
        QCOMPARE(terminal.commands()[2].data.at(3), char(0xDE));
        // The job reaches the printer over the network, so it is awaited before lastJob is read.
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(test::decodeEscPos(printer.lastJob()).texts().first(), QStringLiteral("Kundenbeleg"));
        // A single entry proves that the sale without a branch never asked for a printer.
        QCOMPARE(asked, QStringList{"wien"});
    }

    void testsPutAFakeIntegrationInPlace()
    {
        test::TestPlatform platform;
        // Its id equals that of a built-in integration, so it takes that one's place; the second
        // fake keeps its default id, fake-terminal, and is added.
        auto fakeZvt = std::make_shared<FakeTerminalProvider>(QStringLiteral("zvt"), QStringLiteral("ZVT Terminal"));
        auto extra = std::make_shared<FakeTerminalProvider>();
        const auto client = std::make_shared<ApiClient>();
        state::ProviderContainer container({paymentProviderRegistryProvider.overrideWithValue(
            std::make_shared<PaymentProviderRegistry>(client, std::vector<std::shared_ptr<PaymentTerminalProvider>>{fakeZvt, extra}))});
        const auto registry = container.read(paymentProviderRegistryProvider);
        QCOMPARE(registry->get(QStringLiteral("zvt")).get(), fakeZvt.get());
        QCOMPARE(registry->get(QStringLiteral("fake-terminal")).get(), extra.get());
        // The replacement keeps the third place of zvt, and the new id goes to the end.
        QCOMPARE(registry->ids(), (QStringList{"viva", "viva-tap-to-pay", "zvt", "zvt-hobex", "zvt-global", "fake-terminal"}));

        // what the checkout listens to arrives through the registry, from the replacement only
        QList<LateTerminalApproval> late;
        QStringList progress;
        connect(registry.get(), &PaymentProviderRegistry::lateApproval, this,
                [&](const LateTerminalApproval& approval) { late << approval; });
        // Progress arrives with the provider's id beside the text, so a listener connected once
        // can tell the integrations apart.
        connect(registry.get(), &PaymentProviderRegistry::saleProgress, this,
                [&](const QString& id, const QString& text) { progress << id + QStringLiteral(": ") + text; });
        fakeZvt->reportProgress(QStringLiteral("Bitte Karte am Terminal vorlegen"));
        fakeZvt->reportLateApproval(LateTerminalApproval{.providerId = QStringLiteral("zvt"), .amount = 12.5});
        // Checked without running the event loop, so the registry has to pass the signals on at
        // once. One entry also means that nothing is forwarded twice.
        QCOMPARE(progress, QStringList{"zvt: Bitte Karte am Terminal vorlegen"});
        QCOMPARE(late.size(), 1);
        QCOMPARE(late.first().amount, 12.5);

        // the fake answers with its script and keeps the requests
        fakeZvt->results << PaymentTerminalResult::success(QStringLiteral("TX-1"), 2.5);
        PaymentRequest request;
        request.amount = 20;
        const PaymentTerminalResult result = test::awaitTask(registry->get(QStringLiteral("zvt"))->startSale(request));
        QCOMPARE(result.transactionCode(), QStringLiteral("TX-1"));
        QCOMPARE(result.tipAmount(), 2.5);
        QCOMPARE(fakeZvt->requests.size(), 1);
        QCOMPARE(fakeZvt->requests.first().amount, 20.0);
    }
};

VPOS_TEST_MAIN(PaymentProviderRegistryTest)
#include "test_payment_provider_registry.moc"
