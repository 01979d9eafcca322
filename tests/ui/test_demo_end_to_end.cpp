// The whole till against the demo back end, driven through its screens as a
// newcomer would: the server set-up with the demo's address, the login, the
// branch, the staff member with the PIN, the table map; the next start goes
// straight back to the table map; signing out leads back to the login.
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/platform/platform.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "core/state/provider.h"
#include "demo_backend.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"

#include "await.h"
#include "fake_backend.h"
#include "screen_harness.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The whole till runs with sanitizers and the real clock, beside other tests:
// each step may take a while on a busy machine.
constexpr int kWaitMs = 30000;

// The visible child of `root` with this object name, or null.
template <class T>
T* visibleChild(QWidget* root, const QString& name)
{
    if (!root)
        return nullptr;
    for (T* child : root->findChildren<T*>(name))
        if (child->isVisible())
            return child;
    return nullptr;
}

QString labelText(QWidget* root, const QString& name)
{
    const auto* label = visibleChild<QLabel>(root, name);
    return label ? label->text() : QString();
}

void typeInto(QWidget* root, const QString& fieldName, const QString& text)
{
    auto* field = visibleChild<MaterialTextField>(root, fieldName);
    QVERIFY2(field, qPrintable(fieldName));
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
    QCOMPARE(field->text(), text);
}

void press(QAbstractButton* button)
{
    QVERIFY(button);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWaitMs);
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

class DemoEndToEndTest : public QObject {
    Q_OBJECT

    QWidget* page(VaskorinePosApp& app) const { return app.router() ? app.router()->currentPage() : nullptr; }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        // Real time: the toasts, the pause before the login and the PIN check run as on the till.
        m_platform->useRealClock();
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(std::nullopt);
        installRouteTable();
    }
    void cleanup()
    {
        processEvents(50);
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void fromServerSetUpToTheTableMapAndOut()
    {
        {
            state::ProviderContainer c;
            state::ScopedContainer scope(c);
            VaskorinePosApp app;
            ScreenHarness h(&app);

            // A fresh till knows no server.
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/server-setup"), kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(visibleChild<MaterialTextField>(page(app), "tenantField"), kWaitMs);
            typeInto(page(app), "tenantField", m_demo->baseUrl());
            press(visibleChild<QAbstractButton>(page(app), "connectButton"));
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/login"), kWaitMs);
            QCOMPARE(platform::preferences().getString("server_url"), std::optional<QString>(m_demo->baseUrl()));

            // The demo account of the README.
            QTRY_VERIFY_WITH_TIMEOUT(visibleChild<MaterialTextField>(page(app), "usernameField"), kWaitMs);
            typeInto(page(app), "usernameField", "demo");
            typeInto(page(app), "passwordField", "demo1234");
            // The login greets with the demo restaurant's name from its company settings.
            QTRY_COMPARE_WITH_TIMEOUT(labelText(page(app), "loginCompanyName"),
                                      QStringLiteral("Gasthaus Goldener Hirsch"), kWaitMs);
            h.save("e2e_login");
            press(visibleChild<QAbstractButton>(page(app), "signInButton"));
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/select-branch"), kWaitMs);

            // Two branches: Wien.
            QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QAbstractButton>(page(app), "branch-/branch/wien"), kWaitMs);
            h.save("e2e_branches");
            press(visibleChild<QAbstractButton>(page(app), "branch-/branch/wien"));
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/select-staff"), kWaitMs);

            // Maria Gruber with her PIN; a wrong PIN first keeps the page.
            QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QAbstractButton>(page(app), "staff-/staff/1001"), kWaitMs);
            h.save("e2e_staff");
            press(visibleChild<QAbstractButton>(page(app), "staff-/staff/1001"));
            QTRY_VERIFY_WITH_TIMEOUT(OverlayDialog::topmost(&app), kWaitMs);
            QPointer<OverlayDialog> pin = OverlayDialog::topmost(&app);
            QCOMPARE(pin->objectName(), QStringLiteral("staffPinDialog"));
            for (const QChar digit : QStringLiteral("9999"))
                press(visibleChild<QAbstractButton>(pin, QStringLiteral("pinKey") + digit));
            QTRY_VERIFY_WITH_TIMEOUT(visibleChild<QWidget>(pin, "pinError"), kWaitMs);
            QCOMPARE(app.router()->location(), QStringLiteral("/select-staff"));
            // the pad empties after a miss, and the message goes with it
            QTRY_VERIFY_WITH_TIMEOUT(!visibleChild<QWidget>(pin, "pinError"), kWaitMs);
            QVERIFY(pin);
            h.save("e2e_pin");
            for (const QChar digit : QStringLiteral("1234"))
                press(visibleChild<QAbstractButton>(pin, QStringLiteral("pinKey") + digit));
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/map/wien"), kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!pin, kWaitMs);
            QCOMPARE(page(app)->objectName(), QStringLiteral("TableMapScreen"));
            processEvents(300);  // whatever the table map asks the demo for is answered
            h.save("e2e_map");
        }

        // The next start confirms the session with the demo and returns to the map.
        {
            state::ProviderContainer c;
            state::ScopedContainer scope(c);
            ApiConfig::setConfiguredAddress(std::nullopt);
            VaskorinePosApp app;
            ScreenHarness h(&app);
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/map/wien"), kWaitMs);
            QCOMPARE(ApiConfig::baseUrl(), m_demo->baseUrl());

            await(c.notifier(authStateProvider)->logout());
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/login"), kWaitMs);
            processEvents(100);
        }

        // Signed out: the next start opens the login at the same server.
        {
            state::ProviderContainer c;
            state::ScopedContainer scope(c);
            VaskorinePosApp app;
            ScreenHarness h(&app);
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QStringLiteral("/login"), kWaitMs);
            processEvents(100);
        }
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

VPOS_TEST_MAIN(DemoEndToEndTest)
#include "test_demo_end_to_end.moc"
