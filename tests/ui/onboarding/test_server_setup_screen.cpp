/*
 * Drives the server set-up page against a scripted back end and checks what an operator's input
 * leads to: an address, a message, a stored setting or a change of route. Input goes in as real
 * key and mouse events, and results are read from the widgets, the platform preferences, ApiConfig
 * and the requests the back end recorded. A fixture that starts without a configured server is
 * shared by the tests of one run through its fake back end, preferences and clock. Most cases
 * mount the page alone, while the successful connection runs in the whole app because it ends on
 * another route.
 */
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/config/build_config.h"
#include "core/providers/server_config_provider.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "shared/widgets/snackbar_utils.h"
#include "features/onboarding/presentation/server_setup_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include "ui/ui_fixture.h"
#include "screen_harness.h"
#include "test_platform.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
// Taken from the build configuration, so the expected addresses follow whatever domain the build
// is set to.
const QString kDomain = QString::fromUtf8(build::kTenantDomain);

// The set-up page on its own, with its own provider container.
struct SetupPage {
    // Members are built in this order: the container has to be in scope before the screen is
    // constructed, and the screen has to exist before the harness takes it.
    state::ProviderContainer container;
    state::ScopedContainer scope{container};
    QPointer<ServerSetupScreen> screen = new ServerSetupScreen;
    ScreenHarness harness{screen, QSize(1100, 900)};

    // The destructor body runs before the members go, so the screen is destroyed while its
    // container is still in scope. The QPointer is null if something else deleted the screen
    // first, and deleting null does nothing.
    ~SetupPage() { delete screen; }
    // These lookups go by object name. Renaming a widget in the screen makes findChild return
    // null, and the tests dereference the result without checking.
    MaterialTextField* field() const { return screen->findChild<MaterialTextField*>(QStringLiteral("tenantField")); }
    MaterialButton* button() const { return screen->findChild<MaterialButton*>(QStringLiteral("connectButton")); }
    QWidget* preview() const { return screen->findChild<QWidget*>(QStringLiteral("urlPreview")); }
    QString previewText() const { return screen->findChild<QLabel*>(QStringLiteral("urlPreviewText"))->text(); }
    QLabel* errorLine() const { return screen->findChild<QLabel*>(QStringLiteral("setupErrorText")); }
    // Sends one key event per character, so the page's handling of edits runs on each intermediate
    // text and not just on the final one.
    void type(const QString& text)
    {
        field()->lineEdit()->setFocus();
        QTest::keyClicks(field()->lineEdit(), text);
    }
};
}  // namespace

class ServerSetupScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, so a stored
    // address or a route from one row can't reach the next.
    void init() { f = std::make_unique<UiFixture>(UiFixture::Server::Unconfigured); }
    void cleanup() { f.reset(); }

    void addressForAName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("name") << "gasthaus-adler" << "https://gasthaus-adler." + kDomain;
        // Blanks are trimmed before the domain is added, so "  adler " gives the same host as
        // "adler".
        QTest::newRow("name with blanks around") << "  adler " << "https://adler." + kDomain;
        QTest::newRow("https address") << " https://kasse.example.at " << "https://kasse.example.at";
        QTest::newRow("http address with port") << "http://10.0.0.5:8080" << "http://10.0.0.5:8080";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("empty") << "" << "";
    }
    void addressForAName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QCOMPARE(ServerSetupScreen::buildUrl(typed), address);
    }

    void typingKeepsTheNameLowerCaseAndShowsTheAddress()
    {
        SetupPage page;
        QVERIFY(page.preview()->isHidden());
        page.type(QStringLiteral("Gasthaus-ADLER"));
        QCOMPARE(page.field()->text(), QStringLiteral("gasthaus-adler"));
        // "gasthaus-adler" has 8 + 1 + 5 = 14 characters, so the cursor must still be at the end
        // after the text was changed to lower case. A cursor that jumped would scramble the
        // following keystrokes.
        QCOMPARE(page.field()->lineEdit()->cursorPosition(), 14);
        QVERIFY(page.preview()->isVisible());
        QCOMPARE(page.previewText(), "https://gasthaus-adler." + kDomain);

        // A full address is used as typed: no preview, no domain.
        page.field()->lineEdit()->clear();
        page.type(QStringLiteral("https://kasse.example.at"));
        QVERIFY(page.preview()->isHidden());
    }

    // With an untouched field the refusal appears at the field alone; the separate error line
    // stays hidden and the button stays usable.
    void anEmptyNameIsRefusedWithoutARequest()
    {
        SetupPage page;
        QTest::mouseClick(page.button(), Qt::LeftButton);
        QCOMPARE(page.field()->errorText(), QStringLiteral("Bitte geben Sie einen Mandanten ein"));
        QVERIFY(page.errorLine()->isHidden());
        QVERIFY(page.button()->isEnabled());
        // Gives a wrongly started request time to reach the back end, since otherwise the empty
        // list would prove nothing.
        test::processEvents(50);
        QVERIFY(f->backend.requests().empty());
        QVERIFY(!f->platform.preferences().contains(QStringLiteral("server_url")));
    }

    void aFailedCheckShowsItsMessageAndStoresNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // 204 is a success status, yet the page must not accept it as a healthy server.
        QTest::newRow("health answers 204") << "204" << "Server nicht erreichbar";
        // Only the start of the message is compared, because the text after the colon depends on
        // the network error.
        QTest::newRow("nothing listens") << "dead" << "Verbindungsfehler: ";
        // Three blanks are not an empty field: they pass the check for a missing name, start the
        // loading state and then fail as a connection error.
        QTest::newRow("blanks only") << "blank" << "Verbindungsfehler: ";
    }
    void aFailedCheckShowsItsMessageAndStoresNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        SetupPage page;
        QString typed = f->backend.baseUrl();
        if (kind == QLatin1String("204"))
            f->backend.route("GET", "/api/health", Response::empty(204), true);
        else if (kind == QLatin1String("dead"))
            typed = closedPortAddress();
        else
            typed = QStringLiteral("   ");
        page.type(typed);
        QTest::keyClick(page.field()->lineEdit(), Qt::Key_Return);  // Enter runs the check like the button
        // Checked without waiting, so the loading state has to be set while the key press is still
        // being handled.
        QVERIFY(page.button()->isLoading());
        QTRY_VERIFY(!page.button()->isLoading());
        QVERIFY(page.button()->isEnabled());
        QVERIFY2(page.field()->errorText().startsWith(message), qPrintable(page.field()->errorText()));
        QVERIFY(page.errorLine()->isVisible());
        QCOMPARE(page.errorLine()->text(), page.field()->errorText());
        QVERIFY(!f->platform.preferences().contains(QStringLiteral("server_url")));
        QVERIFY(!ApiConfig::configuredAddress());
    }

    void aSecondTapWhileCheckingSendsNothing()
    {
        Response slow = Response::json({{"status", "ok"}});
        // The delay keeps the first check open while the second attempt is made.
        slow.delayMs = 300;
        f->backend.route("GET", "/api/health", slow, true);
        SetupPage page;
        page.type(f->backend.baseUrl());
        QTest::mouseClick(page.button(), Qt::LeftButton);
        QVERIFY(!page.button()->isEnabled());
        // Enter in the field doesn't go through the disabled button, so the page itself must
        // ignore a second start.
        QTest::keyClick(page.field()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(f->platform.preferences().contains(QStringLiteral("server_url")));
        // Counted only after the address was stored, when the first check is known to have
        // finished.
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/health")).size(), size_t(1));
        // Let the page's pause before the login run out.
        test::processEvents(100);
        f->platform.clock().advance(std::chrono::milliseconds(800));
        test::processEvents(50);
    }

    void leavingThePageDuringTheCheckChangesNothing()
    {
        Response slow = Response::json({{"status", "ok"}});
        slow.delayMs = 300;
        f->backend.route("GET", "/api/health", slow, true);
        auto page = std::make_unique<SetupPage>();
        page->type(f->backend.baseUrl());
        QTest::mouseClick(page->button(), Qt::LeftButton);
        // The page may only be destroyed once the request has arrived; otherwise no answer would
        // be pending and the test would pass without covering the case.
        QTRY_VERIFY(!f->backend.requests().empty());
        page.reset();  // the router threw the page away
        // 600 ms is longer than the 300 ms delay, so the late answer falls within this wait and
        // must find nothing to update.
        test::processEvents(600);
        QVERIFY(!f->platform.preferences().contains(QStringLiteral("server_url")));
        QVERIFY(!ApiConfig::configuredAddress());
    }

    void connectingStoresTheAddressDropsTheOldSignInAndLeadsToLogin()
    {
        f->backend.route("GET", "/api/health", Response::json({{"status", "ok"}}), true);
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 900));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/server-setup"));
        // The auth state has to settle before the old entries are written, so that start-up
        // doesn't read them as an existing sign-in.
        QTRY_VERIFY(c.read(authStateProvider).hasValue());
        // Left over from a sign-in at an earlier back end.
        auto& prefs = f->platform.preferences();
        prefs.setString(QStringLiteral("auth_token"), QStringLiteral("/user/7"));
        prefs.setString(QStringLiteral("user_data"), QStringLiteral("{}"));
        prefs.setString(QStringLiteral("selected_branch"), QStringLiteral("/branch/wien"));
        prefs.setString(QStringLiteral("selected_staff"), QStringLiteral("/staff/3"));

        auto* screen = qobject_cast<ServerSetupScreen*>(app.router()->currentPage());
        QVERIFY(screen);
        auto* field = screen->findChild<MaterialTextField*>(QStringLiteral("tenantField"));
        field->lineEdit()->setFocus();
        // Typed with a trailing slash, while the comparisons below expect the address without it.
        QTest::keyClicks(field->lineEdit(), f->backend.baseUrl() + QStringLiteral("/"));
        QTest::mouseClick(screen->findChild<MaterialButton*>(QStringLiteral("connectButton")), Qt::LeftButton);

        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        QCOMPARE(prefs.getString(QStringLiteral("server_url")).value_or(QString()), f->backend.baseUrl());
        QCOMPARE(ApiConfig::configuredAddress().value_or(QString()), f->backend.baseUrl());
        // The preference, ApiConfig and the provider must agree.
        QCOMPARE(c.read(serverUrlProvider).value_or(QString()), f->backend.baseUrl());
        for (const char* key : {"auth_token", "user_data", "selected_branch", "selected_staff"})
            QVERIFY2(!prefs.contains(QString::fromLatin1(key)), key);
        QTRY_VERIFY(SnackBarHost::of(&app)->current());
        QCOMPARE(SnackBarHost::of(&app)->current()->text(), QStringLiteral("Server erfolgreich verbunden"));
        QCOMPARE(toastTypeForColor(SnackBarHost::of(&app)->current()->bar().background), ToastType::success);
        // The login route was reached before the fake clock moved. Running out the page's 800 ms
        // pause now must not lead anywhere else.
        f->platform.clock().advance(std::chrono::milliseconds(800));
        test::processEvents(50);
        QCOMPARE(app.router()->location(), QStringLiteral("/login"));
    }

    void looksFinishedInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Saves four pictures per theme: untouched, with preview, busy and failed. Nothing here
    // compares them; the only checks wait for loading to end.
    void looksFinishedInBothThemes()
    {
        QFETCH(bool, dark);
        f->platform.appearance().dark = dark;
        // Applied before any page is built, so each one is created under the theme being pictured.
        AppTheme::apply(*qApp, dark);
        {
            SetupPage page;
            page.harness.save(dark ? QStringLiteral("server_setup_dark") : QStringLiteral("server_setup_light"));
        }
        {
            SetupPage page;
            page.type(QStringLiteral("Gasthaus-Adler"));
            page.harness.save(dark ? QStringLiteral("server_setup_preview_dark") : QStringLiteral("server_setup_preview_light"));
        }
        {
            // The delay leaves time to picture the busy state, and the 204 makes the check fail,
            // so no address is stored before the next page is built.
            Response slow = Response::empty(204);
            slow.delayMs = 300;
            f->backend.route("GET", "/api/health", slow, true);
            SetupPage page;
            page.type(f->backend.baseUrl());
            QTest::mouseClick(page.button(), Qt::LeftButton);
            page.harness.save(dark ? QStringLiteral("server_setup_busy_dark") : QStringLiteral("server_setup_busy_light"));
            QTRY_VERIFY(!page.button()->isLoading());
        }
        {
            SetupPage page;
            page.type(closedPortAddress());
            QTest::mouseClick(page.button(), Qt::LeftButton);
            QTRY_VERIFY(!page.button()->isLoading());
            page.harness.save(dark ? QStringLiteral("server_setup_error_dark") : QStringLiteral("server_setup_error_light"));
        }
    }

private:
    std::unique_ptr<UiFixture> f;
};

VPOS_TEST_MAIN(ServerSetupScreenTest)
#include "test_server_setup_screen.moc"
