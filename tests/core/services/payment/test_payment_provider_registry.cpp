#include "core/services/payment/payment_provider_registry.h"

#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;

class PaymentProviderRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookupIsExact_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("displayName");  // empty: no entry
        QTest::newRow("generic") << "zvt" << "ZVT Terminal";
        QTest::newRow("hobex") << "zvt-hobex" << "hobex (ZVT)";
        QTest::newRow("global") << "zvt-global" << "Global Payments (ZVT)";
        QTest::newRow("sumup is no entry") << "sumup" << "";
        QTest::newRow("empty") << "" << "";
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
        QCOMPARE(provider ? provider->displayName() : QString(), displayName);
        if (provider)
            QCOMPARE(provider->id(), id);
    }

    void oneInstanceOfEachIntegrationForTheApplication()
    {
        test::TestPlatform platform;
        state::ProviderContainer container;
        const auto registry = container.read(paymentProviderRegistryProvider);
        QCOMPARE(container.read(paymentProviderRegistryProvider).get(), registry.get());
        QCOMPARE(registry->client().get(), container.read(apiClientProvider).get());
        QCOMPARE(registry->get(QStringLiteral("zvt")).get(), registry->get(QStringLiteral("zvt")).get());
        QVERIFY(registry->get(QStringLiteral("zvt")) != registry->get(QStringLiteral("zvt-hobex")));
        // nothing is prepared before it is used
        for (const QString& id : registry->ids()) {
            const auto zvt = std::dynamic_pointer_cast<ZvtTerminalService>(registry->get(id));
            QVERIFY(zvt);
            QVERIFY(!zvt->isInitialized());
        }
    }
};

VPOS_TEST_MAIN(PaymentProviderRegistryTest)
#include "test_payment_provider_registry.moc"
