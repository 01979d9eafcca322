/*
 * Drives the dialog that moves a till to another server, with two fake back ends: the one the till
 * is signed in to and the one typed into the dialog. Each test starts the dialog as a task, keeps
 * working while it is open, and watches a probe for its end. The outcome is then read from the
 * stored preferences, the configured address, the providers and the router's location. A
 * successful change must sign the user out, while a failed or abandoned check must leave the
 * stored keys, the address and the page as they were.
 */
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/server_config_provider.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "shared/widgets/snackbar_utils.h"
#include "features/settings/widgets/change_server_dialog.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include "ui/ui_fixture.h"
#include "screen_harness.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QApplication>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
// Serves both as the answer of /api/pos/me and, dumped to text, as the stored user_data, so the
// restored session and the back end name the same user.
Json userJson()
{
    return {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}, {"role", "waiter"},
            {"branches", Json::array({{{"id", "/branch/wien"}, {"name", "Wien"}}})}};
}

ChangeServerDialog* openDialog(QWidget* window)
{
    // The dialog is opened by a running task, so it is polled for, up to 2 seconds. A timeout
    // gives nullptr, which callers must check before they use the result.
    if (!QTest::qWaitFor([window] { return OverlayDialog::topmost(window) != nullptr; }, 2000))
        return nullptr;
    return qobject_cast<ChangeServerDialog*>(OverlayDialog::topmost(window));
}

// The loads that the table map started have landed (none would once the back end is gone).
bool mapLoadsLanded(state::ProviderContainer& c)
{
    // A provider that does not exist counts as landed. exists() comes first so that read() is not
    // reached for such a provider.
    auto idle = [&c](const auto& provider) { return !c.exists(provider) || !c.read(provider).isLoading(); };
    return idle(mapDataProvider(QStringLiteral("wien"))) && idle(posSettingsProvider);
}

MaterialButton* saveButton(ChangeServerDialog* d) { return d->findChild<MaterialButton*>(QStringLiteral("saveButton")); }

void retype(ChangeServerDialog* d, const QString& text)
{
    // Selecting everything makes the first key replace the prefilled address. With an empty text
    // no key is sent and the old address stays.
    d->urlField()->lineEdit()->selectAll();
    QTest::keyClicks(d->urlField()->lineEdit(), text);
}
}  // namespace

class ChangeServerDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The fixture comes first because the routes and preferences below are reached through it.
        f = std::make_unique<UiFixture>();
        m_new = std::make_unique<FakeBackend>();
        f->backend.route("GET", "/api/pos/me", Response::json({{"user", userJson()}}));
        // A fully signed-in till at the old back end, with device settings and view choices.
        auto& prefs = f->platform.preferences();
        // Eleven keys are stored from here on. The sign-out test compares the complete key list
        // afterwards, so a key added here must be sorted there into kept or removed.
        prefs.setString(QStringLiteral("server_url"), f->backend.baseUrl());
        prefs.setString(QStringLiteral("auth_token"), QStringLiteral("/user/7"));
        prefs.setString(QStringLiteral("user_data"), QString::fromStdString(userJson().dump()));
        prefs.setString(QStringLiteral("selected_branch"), QStringLiteral("/branch/wien"));
        prefs.setString(QStringLiteral("selected_staff"), QStringLiteral("/staff/3"));
        prefs.setString(QStringLiteral("printer_ip"), QStringLiteral("192.168.1.50"));
        prefs.setInt(QStringLiteral("printer_port"), 9100);
        prefs.setString(QStringLiteral("printer_model"), QStringLiteral("epson"));
        prefs.setBool(QStringLiteral("device_lock_after_checkout"), true);
        prefs.setBool(QStringLiteral("device_show_all_categories"), true);
        prefs.setString(QStringLiteral("pos-view-mode"), QStringLiteral("grid"));
    }
    void cleanup()
    {
        // The app and container are locals of the test function, so they are already destroyed
        // when the back ends go.
        m_new.reset();
        f.reset();
    }

    void changingTheServerSignsOutAndKeepsOnlyDeviceSettings()
    {
        m_new->route("GET", "/api/health", Response::json({{"status", "ok"}}), true);
        // Destruction runs in reverse order: harness, app, scope, then container. The container
        // therefore outlives the widgets that read from it.
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 800));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/map/wien"));

        // The task stays pending while the dialog is open. The probe lets the test go on typing
        // and clicking, and later tells whether the task ended with an error.
        auto probe = startTask(showChangeServerDialog(app.router()->currentPage(), c.read(serverUrlProvider), c));
        ChangeServerDialog* dialog = openDialog(&app);
        QVERIFY(dialog);
        QCOMPARE(dialog->urlField()->text(), f->backend.baseUrl());
        // One trailing slash is dropped.
        retype(dialog, m_new->baseUrl() + QStringLiteral("/"));
        QTest::keyClick(dialog->urlField()->lineEdit(), Qt::Key_Return);

        QTRY_VERIFY(probe->done);
        QVERIFY(!probe->error);
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        auto& prefs = f->platform.preferences();
        // The list is sorted so that the store's own order does not matter. Five of the eleven
        // keys remain; device_show_all_categories goes although device_lock_after_checkout stays,
        // so the prefix does not decide.
        QStringList keys = prefs.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({QStringLiteral("device_lock_after_checkout"), QStringLiteral("printer_ip"),
                                    QStringLiteral("printer_model"), QStringLiteral("printer_port"), QStringLiteral("server_url")}));
        // The address must agree in three places: the preferences, ApiConfig and the provider.
        // Each holds it without the typed trailing slash.
        QCOMPARE(prefs.getString(QStringLiteral("server_url")).value_or(QString()), m_new->baseUrl());
        QCOMPARE(ApiConfig::configuredAddress().value_or(QString()), m_new->baseUrl());
        QCOMPARE(c.read(serverUrlProvider).value_or(QString()), m_new->baseUrl());
        QVERIFY(c.read(serverConfiguredProvider));
        QVERIFY(!c.read(authStateProvider).value().user);
        QVERIFY(!OverlayDialog::topmost(&app));
        QTRY_VERIFY(SnackBarHost::of(&app)->current());
        QCOMPARE(SnackBarHost::of(&app)->current()->text(), QStringLiteral("Server-URL wurde geändert. Bitte neu anmelden."));
        QCOMPARE(toastTypeForColor(SnackBarHost::of(&app)->current()->bar().background), ToastType::success);
        // Loads begun by the map page must finish before the container and app go out of scope.
        QTRY_VERIFY(mapLoadsLanded(c));
    }

    void aFailedCheckKeepsTheDialogOpenAndChangesNothing()
    {
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 800));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        // Holds key names without their values; the address itself is compared separately below.
        const QStringList keysBefore = f->platform.preferences().keys();

        auto probe = startTask(showChangeServerDialog(app.router()->currentPage(), c.read(serverUrlProvider), c));
        ChangeServerDialog* dialog = openDialog(&app);
        QVERIFY(dialog);
        // The server does answer here, but with 204 and no body. That counts as a failed check
        // just as silence would.
        m_new->route("GET", "/api/health", Response::empty(204), true);
        retype(dialog, m_new->baseUrl());
        QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
        // No events are processed between click and check, so the button has to enter its loading
        // state within the click itself.
        QVERIFY(saveButton(dialog)->isLoading());
        QTRY_COMPARE(dialog->urlField()->errorText(), QStringLiteral("Server nicht erreichbar"));
        QVERIFY(saveButton(dialog)->isEnabled());
        QVERIFY(dialog->isOpen());
        // An error must leave the task pending, since the user may correct the address and try
        // again.
        QVERIFY(!probe->done);
        QCOMPARE(f->platform.preferences().keys(), keysBefore);
        QCOMPARE(ApiConfig::configuredAddress().value_or(QString()), f->backend.baseUrl());
        QCOMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        h.save(AppTheme::isDark() ? QStringLiteral("change_server_error_dark") : QStringLiteral("change_server_error_light"));

        QTest::mouseClick(dialog->findChild<MaterialButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(probe->done);
        QCOMPARE(f->platform.preferences().keys(), keysBefore);
    }

    void closingBesideTheCardDuringTheCheckChangesNothing()
    {
        Response slow = Response::json({{"status", "ok"}});
        // The 300 ms delay leaves a gap in which the dialog can be closed while its request is
        // still unanswered.
        slow.delayMs = 300;
        m_new->route("GET", "/api/health", slow, true);
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 800));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        const QStringList keysBefore = f->platform.preferences().keys();

        auto probe = startTask(showChangeServerDialog(app.router()->currentPage(), c.read(serverUrlProvider), c));
        ChangeServerDialog* dialog = openDialog(&app);
        QVERIFY(dialog);
        retype(dialog, m_new->baseUrl());
        QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
        // Closing has to wait until the request has reached the server; otherwise the test could
        // close the dialog before a check was under way.
        QTRY_VERIFY(!m_new->requests().empty());
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));  // the dimmed area beside the card
        QTRY_VERIFY(probe->done);
        // Waits 600 ms, twice the delay of the answer, so that a late success has had its chance
        // to change something before the comparisons.
        test::processEvents(600);
        QCOMPARE(f->platform.preferences().keys(), keysBefore);
        QCOMPARE(f->platform.preferences().getString(QStringLiteral("server_url")).value_or(QString()), f->backend.baseUrl());
        QCOMPARE(ApiConfig::configuredAddress().value_or(QString()), f->backend.baseUrl());
        QVERIFY(c.read(authStateProvider).value().user);
        QCOMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        QTRY_VERIFY(mapLoadsLanded(c));
    }

    void startsEmptyWithoutAnAddress()
    {
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        QWidget window;
        ScreenHarness h(&window, QSize(900, 700));
        // Needs no app or router: any widget can be the parent, and nullopt stands for a till
        // without an address.
        auto probe = startTask(showChangeServerDialog(&window, std::nullopt, c));
        ChangeServerDialog* dialog = openDialog(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->urlField()->text(), QString());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(probe->done);
    }

    void looksFinishedInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looksFinishedInBothThemes()
    {
        QFETCH(bool, dark);
        // The theme is set both in the platform's appearance and on the application before the app
        // is built, so that the first picture already has it.
        f->platform.appearance().dark = dark;
        AppTheme::apply(*qApp, dark);
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 800));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        auto probe = startTask(showChangeServerDialog(app.router()->currentPage(), c.read(serverUrlProvider), c));
        ChangeServerDialog* dialog = openDialog(&app);
        QVERIFY(dialog);
        h.save(dark ? QStringLiteral("change_server_dark") : QStringLiteral("change_server_light"));
        // Closes the dialog from code as rejected, which ends the task without an address being
        // checked.
        dialog->done(OverlayDialog::Rejected);
        QTRY_VERIFY(probe->done);
        QTRY_VERIFY(mapLoadsLanded(c));
    }

private:
    std::unique_ptr<UiFixture> f;  // its back end is the old server
    std::unique_ptr<FakeBackend> m_new;
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
VPOS_TEST_MAIN(ChangeServerDialogTest)
#include "test_change_server_dialog.moc"
