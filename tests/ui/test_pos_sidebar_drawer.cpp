/*
 * Tests the side drawer of the till inside the running app: its header and version, the
 * highlighted entry, where entries lead, clocking in and out, and the way to the administration. A
 * test first sets up data, routes or platform answers on the fixture, then signInAndOpen starts
 * the app, signs in and hangs a drawer on the current page. From there tap clicks entries by
 * object name, and the results are read from the router, the toasts, the providers and the fake
 * back end. Back end answers arrive through the event loop, so their effects are polled, while
 * checks that something did not happen first let the loop run for a while.
 */
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/app_version_provider.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/providers/time_tracking_provider.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "shared/widgets/snackbar_utils.h"
#include <QScrollBar>
#include "features/admin/presentation/admin_webview_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/pos_sidebar_drawer.h"
#include "shared/widgets/side_drawer.h"

#include "await.h"
#include "ui/ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// A null widget gives an empty list, so a lookup that found nothing can be passed straight in.
// Labels that are hidden are listed too.
QStringList labelsOf(QWidget* w)
{
    QStringList out;
    if (!w)
        return out;
    for (auto* label : w->findChildren<QLabel*>())
        out << label->text();
    return out;
}

}  // namespace

class PosSidebarDrawerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        f->setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
        // Anna has an e-mail address and Max has none; the header test needs both cases.
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger", std::nullopt,
                                                           "anna.berger@gasthaus-zur-linde.at"),
                                         UiFixture::member("/staff/2", "Max", "Mustermann")}));
    }
    void cleanup() { f.reset(); }

    void versionText_data()
    {
        // The build number is trimmed before it is judged: " 57 " gives "2.3.1+57", while two
        // blanks leave nothing and so add no plus sign.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("no build number") << "2.3.1" << "" << "2.3.1";
        QTest::newRow("blank build number") << "2.3.1" << "  " << "2.3.1";
        QTest::newRow("build number") << "2.3.1" << " 57 " << "2.3.1+57";
    }
    void versionText()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(formatAppVersion(version, build), text);
    }

    void adminAddress_data()
    {
        // An address that has a scheme stays as it is, port included. One without gets http, not
        // https.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << "http://kasse.local:8080" << "http://kasse.local:8080";
        QTest::newRow("https") << "https://linde.vaskorine.app" << "https://linde.vaskorine.app";
        QTest::newRow("no scheme") << "linde.vaskorine.app" << "http://linde.vaskorine.app";
    }
    void adminAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QCOMPARE(AdminWebViewScreen::adminAddress(base), address);
    }

    void headerAndFooterShowWhoServesAndTheVersion()
    {
        // Set before the app starts, so the version is in place whenever it is first read.
        f->platform.appInfo().appVersion = QStringLiteral("2.3.1");
        f->platform.appInfo().appBuildNumber = QStringLiteral("57");
        signInAndOpen();
        QTRY_COMPARE(label("drawerStaffName"), QStringLiteral("Anna Berger"));
        // Only the beginning is compared, so the check also holds when the label shortens the long
        // address.
        QVERIFY(label("drawerStaffEmail").startsWith(QStringLiteral("anna.berger")));
        QTRY_COMPARE(label("drawerVersion"), QStringLiteral("Version 2.3.1+57"));
        // the page is the table map: no entry is highlighted
        for (const char* name : {"drawerOrders", "drawerExpenses", "drawerShiftClosure", "drawerClosing", "drawerSettings"})
            QVERIFY2(!tileSelected(name), name);
        f->harness().save(QStringLiteral("drawer_open_light"));

        // another member without an e-mail address
        m_drawer->closeDrawer();
        // Switches the member directly in the sign-in state, without the selection page; reopenOn
        // then makes sure the map is showing and builds a new drawer for Max.
        await(f->container().notifier(authStateProvider)->selectStaff(QStringLiteral("/staff/2")));
        reopenOn(QStringLiteral("/map/wien"));
        QTRY_COMPARE(label("drawerStaffName"), QStringLiteral("Max Mustermann"));
        auto* email = drawer()->findChild<QLabel*>(QStringLiteral("drawerStaffEmail"));
        // Both ways of showing no address are accepted: no label at all, or a hidden one.
        QVERIFY(!email || !email->isVisible());
    }

    void theDarkDrawerWithTheSpecialBookingsOpen()
    {
        // Theme and platform setting agree and are set before the start, so the pages are built
        // dark from the beginning.
        AppTheme::apply(*qApp, true);
        f->platform.appearance().dark = true;
        signInAndOpen();
        QTRY_COMPARE(label("drawerStaffName"), QStringLiteral("Anna Berger"));
        tap("drawerSpecialBookings");
        QVERIFY(m_drawer->isOpen());  // the group opens in place
        QVERIFY(drawer()->findChild<QWidget*>(QStringLiteral("drawerSpecial-deposit-return"))->isVisible());
        // Gives the opened group time to settle before the picture is taken.
        processEvents(250);
        f->harness().save(QStringLiteral("drawer_open_dark"));
        // The same entry works as a switch: a second tap hides the group again.
        tap("drawerSpecialBookings");
        QVERIFY(!drawer()->findChild<QWidget*>(QStringLiteral("drawerSpecial-deposit-return"))->isVisible());
    }

    // In a window 800 pixels high the opened group does not push the
    // administration out of sight under the version footer.
    void theOpenGroupKeepsTheAdministrationInView()
    {
        signInAndOpen();
        auto* list = drawer()->findChild<QScrollArea*>(QStringLiteral("drawerList"));
        auto* admin = drawer()->findChild<QWidget*>(QStringLiteral("drawerAdmin"));
        auto* group = drawer()->findChild<QWidget*>(QStringLiteral("drawerSpecialGroup"));
        const auto adminInView = [&] {
            // Maps the tile into the viewport's coordinates, which shift with scrolling, so this
            // is worked out anew on each try. The whole tile has to fit; a visible part is not
            // enough.
            const QRect inView(admin->mapTo(list->viewport(), QPoint(0, 0)), admin->size());
            return list->viewport()->rect().contains(inView);
        };
        tap("drawerSpecialBookings");
        // Once the group is laid out (on a busy till that can come after the
        // tap's own turn of the event loop), the list has scrolled.
        processEvents(50);
        // Guards the next check: were the group not laid out or the list short enough to fit, the
        // tile would be in view without any scrolling and the test would prove nothing.
        QTRY_VERIFY2(admin->y() > group->geometry().bottom() && list->verticalScrollBar()->maximum() > 0,
                     "the opened group is laid out and the list is longer than its view");
        QTRY_VERIFY2(adminInView(), "Administration is out of sight");
        f->harness().save(QStringLiteral("drawer_group_open_light"));
    }

    void highlightFollowsThePage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("orders") << "/orders/wien" << "drawerOrders";
        QTest::newRow("expenses") << "/expenses/wien" << "drawerExpenses";
        QTest::newRow("shift closure") << "/shift-closure/wien" << "drawerShiftClosure";
        QTest::newRow("closing") << "/closing/wien" << "drawerClosing";
        QTest::newRow("settings") << "/settings" << "drawerSettings";
        // No entry has an empty name, so this row demands that all five stay plain.
        QTest::newRow("order screen") << "/order/wien/seat-4" << "";
    }
    void highlightFollowsThePage()
    {
        QFETCH(QString, location);
        QFETCH(QString, highlighted);
        signInAndOpen();
        // The first drawer opens on the table map; this one is built on the page under test, whose
        // location decides the highlight.
        reopenOn(location);
        // Compares all five, so a highlight that stays on a second entry fails as well as one that
        // does not appear.
        for (const char* name : {"drawerOrders", "drawerExpenses", "drawerShiftClosure", "drawerClosing", "drawerSettings"})
            QVERIFY2(tileSelected(name) == (highlighted == QLatin1String(name)), name);
        if (location == QLatin1String("/expenses/wien"))
            f->harness().save(QStringLiteral("drawer_expenses_highlighted"));
    }

    void eachEntryLeadsToItsPage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("pushed");  // on top of the host page, or in its place
        QTest::newRow("Rechnungen") << "drawerOrders" << "/orders/wien" << false;
        QTest::newRow("Küchen-Monitor") << "drawerMonitor" << "/monitor/wien" << false;
        QTest::newRow("Ausgaben erfassen") << "drawerExpenses" << "/expenses/wien" << true;
        QTest::newRow("Zwischenabschluss") << "drawerShiftClosure" << "/shift-closure/wien" << true;
        QTest::newRow("Tagesabschluss") << "drawerClosing" << "/closing/wien" << true;
        QTest::newRow("Einstellungen") << "drawerSettings" << "/settings" << true;
        // The part after "drawerSpecial-" comes back in the seat: "bruch" leads to
        // special-bruch-wien, with the branch at the end.
        QTest::newRow("Eigenverbrauch") << "drawerSpecial-eigenverbrauch" << "/order/wien/special-eigenverbrauch-wien" << false;
        QTest::newRow("Personal") << "drawerSpecial-personal" << "/order/wien/special-personal-wien" << false;
        QTest::newRow("Bruch/Schwund") << "drawerSpecial-bruch" << "/order/wien/special-bruch-wien" << false;
        QTest::newRow("Verkostung") << "drawerSpecial-probe" << "/order/wien/special-probe-wien" << false;
        QTest::newRow("Marketing") << "drawerSpecial-geschenk" << "/order/wien/special-geschenk-wien" << false;
        QTest::newRow("Pfandretoure") << "drawerSpecial-deposit-return" << "/order/wien/special-deposit-return-wien" << false;
    }
    void eachEntryLeadsToItsPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, location);
        QFETCH(bool, pushed);
        signInAndOpen();
        // The special entries are hidden until their group is open, and tap insists on a visible
        // tile.
        if (entry.startsWith(QLatin1String("drawerSpecial-")))
            tap("drawerSpecialBookings");
        // Kept to show after the pop that the very same page comes back, not a new one for the
        // same location.
        QWidget* host = f->router()->currentPage();
        tap(entry);
        QTRY_COMPARE(this->location(), location);
        // A pushed page lies on the host, which makes two; a page that takes the host's place
        // leaves one.
        QCOMPARE(f->router()->depth(), pushed ? 2 : 1);
        // The drawer is looked at only in this case, because a replaced host page takes its drawer
        // with it.
        if (pushed) {
            QVERIFY(!m_drawer->isOpen());  // the host page stays, its drawer closed
            f->router()->pop();
            QTRY_COMPARE(f->router()->currentPage(), host);
        }
    }

    void switchingAndSigningOut_data()
    {
        // The last two columns tell what remains: changing the member keeps user and branch,
        // changing the branch keeps the user, signing out keeps neither. The member is cleared in
        // all three rows, so it has no column.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("branch");
        QTest::newRow("Benutzer wechseln") << "drawerSwitchStaff" << "/select-staff" << true << true;
        QTest::newRow("Standort wechseln") << "drawerSwitchBranch" << "/select-branch" << true << false;
        QTest::newRow("Abmelden") << "drawerLogout" << "/login" << false << false;
    }
    void switchingAndSigningOut()
    {
        QFETCH(QString, entry);
        QFETCH(QString, location);
        QFETCH(bool, user);
        QFETCH(bool, branch);
        signInAndOpen();
        tap(entry);
        QTRY_COMPARE(this->location(), location);
        // Read once the new page is reached, so the change of the sign-in state has already taken
        // effect.
        const AuthState s = auth();
        QVERIFY(!s.selectedStaffId);
        QCOMPARE(bool(s.user), user);
        QCOMPARE(bool(s.selectedBranchId), branch);
        // Lets work that is still queued finish while the fixture is alive.
        processEvents(50);
    }

    // A store that refuses the change: the till still locks or signs out
    // (the sign-in changes in memory), and the user hears it was not stored.
    void aRefusedStoreStillLocksAndSaysSo_data() { switchingAndSigningOut_data(); }
    // Uses the rows of switchingAndSigningOut, so locking, changing the branch and signing out
    // each meet a refused write.
    void aRefusedStoreStillLocksAndSaysSo()
    {
        QFETCH(QString, entry);
        QFETCH(QString, location);
        signInAndOpen();
        // Switched on after the sign-in, so that only the change under test is refused.
        f->platform.preferences().failWrites = true;
        tap(entry);
        // The toast has to outlive the change of page, as the location is checked only after it.
        QTRY_COMPARE(toastText(), QStringLiteral("Die Einstellungen konnten nicht gespeichert werden."));
        QCOMPARE(toastType(), ToastType::error);
        QTRY_COMPARE(this->location(), location);
        QVERIFY(!auth().selectedStaffId);
        f->platform.preferences().failWrites = false;
        processEvents(50);
    }

    // --- clock in and out --------------------------------------------------

    void clockInAndOutWithABreak()
    {
        // Goes once round the whole cycle: clock in, let time pass, enter a break, clock out, and
        // be back at the first label.
        signInAndOpen();
        QCOMPARE(tileText("drawerClock"), QStringLiteral("Einstempeln"));
        tap("drawerClock");
        // The drawer closes with the tap itself and does not wait for the back end.
        QVERIFY(!m_drawer->isOpen());
        QTRY_COMPARE(toastText(), QStringLiteral("Erfolgreich eingestempelt"));
        QCOMPARE(toastType(), ToastType::success);
        // Looks at what the fake back end has stored, which shows that the right member and branch
        // were sent and not just that the toast appeared.
        QCOMPARE(f->data.timeEntries.size(), size_t(1));
        QCOMPARE(f->data.timeEntries[0].staffId, QStringLiteral("/staff/1"));
        QCOMPARE(f->data.timeEntries[0].branchId, QStringLiteral("wien"));
        QCOMPARE(tileText("drawerClock"), QStringLiteral("Ausstempeln (00:00)"));

        // the working time runs on while the drawer is open
        m_drawer->openDrawer();
        // 95 minutes are one hour and 35 minutes, hence 01:35. The label has to follow the clock
        // by itself, without the drawer being opened again.
        f->platform.clock().advance(95min);
        QTRY_COMPARE(tileText("drawerClock"), QStringLiteral("Ausstempeln (01:35)"));
        f->harness().save(QStringLiteral("drawer_clocked_in"));

        tap("drawerClock");
        auto* dialog = OverlayDialog::topmost(&f->app());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("clockOutDialog"));
        // The label holds rich text, so the tags are part of what text() returns.
        QVERIFY(labelsOf(dialog).contains(QStringLiteral("Arbeitszeit: <b>01:35</b>")));
        auto* field = dialog->findChild<MaterialTextField*>(QStringLiteral("breakMinutes"));
        QCOMPARE(field->text(), QStringLiteral("0"));
        f->harness().save(QStringLiteral("drawer_clock_out_dialog"));
        // Selects the preset 0 so that typing replaces it; otherwise the digits would be added to
        // it.
        field->lineEdit()->selectAll();
        // The minus sign and the x are dropped one by one while 3, 1 and 5 pass, so the rest reads
        // 315.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("-3x15"));  // only digits go in
        QCOMPARE(field->text(), QStringLiteral("315"));
        // 315 only served the input check; the break that is booked is 15 minutes.
        field->setText(QStringLiteral("15"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("clockOutConfirm")), Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("Erfolgreich abgemeldet"));
        QCOMPARE(toastType(), ToastType::info);
        QVERIFY(!f->data.timeEntries[0].isOpen());
        QCOMPARE(f->data.timeEntries[0].breakMinutes, 15);
        QCOMPARE(tileText("drawerClock"), QStringLiteral("Einstempeln"));
    }

    void aBreakThatIsNoNumberCountsAsNone()
    {
        signInAndOpen();
        tap("drawerClock");
        QTRY_COMPARE(tileText("drawerClock"), QStringLiteral("Ausstempeln (00:00)"));
        tap("drawerClock");
        auto* dialog = OverlayDialog::topmost(&f->app());
        QVERIFY(dialog);
        auto* field = dialog->findChild<MaterialTextField*>(QStringLiteral("breakMinutes"));
        // An emptied field is the one input without a number that the digit filter still lets
        // through. It is booked as a break of 0 and does not block the clock-out.
        field->setText(QString());
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);  // Enter clocks out too
        QTRY_VERIFY(!f->data.timeEntries[0].isOpen());
        QCOMPARE(f->data.timeEntries[0].breakMinutes, 0);
    }

    void aCancelledClockOutKeepsTheMemberClockedIn()
    {
        signInAndOpen();
        tap("drawerClock");
        QTRY_COMPARE(tileText("drawerClock"), QStringLiteral("Ausstempeln (00:00)"));
        tap("drawerClock");
        auto* dialog = OverlayDialog::topmost(&f->app());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("clockOutCancel")), Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topmost(&f->app()));
        // Leaves time for a request to arrive, so that the count of zero below means something.
        processEvents(50);
        QVERIFY(f->data.timeEntries[0].isOpen());
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/pos/time-tracking/clock-out")).size()), 0);
    }

    void failedClockInAndOutAreShown()
    {
        // Set before the start and in place of the usual route, so the first clock-in already
        // meets the error.
        f->backend.route("POST", "/api/pos/time-tracking/clock-in", Response::error(500, QStringLiteral("Datenbank weg")));
        signInAndOpen();
        tap("drawerClock");
        // Only the fixed beginning is compared; what follows it depends on the error.
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Einstempeln fehlgeschlagen: ")));
        QCOMPARE(toastType(), ToastType::error);
        // A refused clock-in must leave the member clocked out, so the next tap tries again.
        QCOMPARE(tileText("drawerClock"), QStringLiteral("Einstempeln"));
        f->harness().save(QStringLiteral("drawer_clock_in_failed"));

        // Installing the data again puts the normal routes back over the failing one.
        f->data.install(f->backend);  // the back end is back
        tap("drawerClock");
        QTRY_COMPARE(toastText(), QStringLiteral("Erfolgreich eingestempelt"));
        // Replaced only now, since the clock-in just before needs the working back end.
        f->backend.route("POST", "/api/pos/time-tracking/clock-out", Response::error(503, QStringLiteral("Wartung")));
        tap("drawerClock");
        auto* dialog = OverlayDialog::topmost(&f->app());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("clockOutConfirm")), Qt::LeftButton);
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Ausstempeln fehlgeschlagen: ")));
        QVERIFY(tileText("drawerClock").startsWith(QStringLiteral("Ausstempeln (")));
        // A failed clock-out changes nothing: the entry stays open on the back end and the tile
        // still offers to clock out.
        QVERIFY(f->data.timeEntries[0].isOpen());
    }

    void aTapWhileTheClockIsBusyOnlyClosesTheDrawer()
    {
        f->backend.route("POST", "/api/pos/time-tracking/clock-in", [this](const Request& r) {
            Response answer = Response::json({{"success", true}, {"timeEntryId", "/time-entry/99"}});
            // Holds the first request open for 300 ms, which leaves room for a second tap.
            answer.delayMs = 300;
            Q_UNUSED(r);
            return answer;
        });
        signInAndOpen();
        tap("drawerClock");
        // Waits until the request is under way, so the next tap surely meets a busy clock.
        QTRY_VERIFY(f->container().notifier(timeTrackingProvider)->state().isLoading);
        m_drawer->openDrawer();
        tap("drawerClock");
        QVERIFY(!m_drawer->isOpen());
        QTRY_COMPARE(toastText(), QStringLiteral("Erfolgreich eingestempelt"));
        // A second request would have reached the back end by now, so the count of one is
        // meaningful.
        processEvents(100);
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/pos/time-tracking/clock-in")).size()), 1);
    }

    void theClockShowsTheServingMembersOwnState()
    {
        signInAndOpen();
        tap("drawerClock");
        QTRY_COMPARE(tileText("drawerClock"), QStringLiteral("Ausstempeln (00:00)"));
        // Anna stays clocked in while Max takes over, so the tile has to go by the serving member
        // and not by whether anybody is clocked in.
        await(f->container().notifier(authStateProvider)->selectStaff(QStringLiteral("/staff/2")));
        reopenOn(QStringLiteral("/map/wien"));
        QCOMPARE(tileText("drawerClock"), QStringLiteral("Einstempeln"));
        tap("drawerClock");
        QTRY_COMPARE(tileText("drawerClock"), QStringLiteral("Ausstempeln (00:00)"));
        // Two entries, the second for Max: his clock-in neither ended nor replaced Anna's.
        QCOMPARE(f->data.timeEntries.size(), size_t(2));
        QCOMPARE(f->data.timeEntries[1].staffId, QStringLiteral("/staff/2"));
    }

    void aClockInAnsweredAfterThePageWasLeftIsSafe()
    {
        Response slow = Response::json({{"success", true}, {"timeEntryId", "/time-entry/5"}});
        // Long enough for the page to be left before the answer comes.
        slow.delayMs = 200;
        f->backend.route("POST", "/api/pos/time-tracking/clock-in", slow);
        signInAndOpen();
        tap("drawerClock");
        // The request was started from this drawer, so its answer arrives when the widget that
        // asked is gone.
        f->router()->go(QStringLiteral("/settings"));  // the host page and its drawer go
        QTRY_VERIFY(!f->container().notifier(timeTrackingProvider)->state().isLoading);
        processEvents(50);
        // The state lives in the provider, not in the drawer, so the clock-in counts although
        // nobody was left to show it.
        QVERIFY(f->container().notifier(timeTrackingProvider)->state().isClockedIn(QStringLiteral("/staff/1")));
    }

    // --- administration ----------------------------------------------------

    void administrationWithoutPinOpensTheBrowser()
    {
        // the back end has no company settings at all
        signInAndOpen();
        // With no settings there is no PIN to ask for, so the tap leads straight to the page.
        tap("drawerAdmin");
        QTRY_COMPARE(location(), QStringLiteral("/admin-webview"));
        QTRY_VERIFY(OverlayDialog::topmost(&f->app()));
        QCOMPARE(f->platform.urlOpener().opened.size(), size_t(1));
        // The browser gets the address of the back end the till itself talks to.
        QCOMPARE(f->platform.urlOpener().opened[0], QUrl(f->backend.baseUrl()));
        auto* dialog = OverlayDialog::topmost(&f->app());
        QVERIFY(labelsOf(dialog).contains(
            QStringLiteral("Die Administration wurde in Ihrem Browser geöffnet.\n\nSie können dieses Fenster schließen.")));
        f->harness().save(QStringLiteral("admin_opened"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("adminDialogClose")), Qt::LeftButton);
        // The dialog's close button takes the page with it, unlike a tap beside the dialog.
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
    }

    void aBlankAdminPinAsksForNothing()
    {
        // Three blanks are trimmed to nothing and count as no PIN.
        f->data.companySettings = Json{{"id", "/company/1"}, {"posAdminPin", "   "}};
        signInAndOpen();
        tap("drawerAdmin");
        QTRY_COMPARE(location(), QStringLiteral("/admin-webview"));
    }

    void administrationAsksForTheAdminPin()
    {
        // The blanks around it are trimmed, so 0042 is what must be typed. It stays text: as a
        // number it would be 42 and lose its zeros.
        f->data.companySettings = Json{{"id", "/company/1"}, {"posAdminPin", " 0042 "}};
        signInAndOpen();
        tap("drawerAdmin");
        PinDialog* pin = nullptr;
        // The assignment sits inside the polled condition because the dialog comes only after the
        // settings have loaded. The cast stays null for any other overlay.
        QTRY_VERIFY((pin = qobject_cast<AdminPinDialog*>(OverlayDialog::topmost(&f->app()))));
        QCOMPARE(pin->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(), QStringLiteral("Admin-Zugang"));
        f->harness().save(QStringLiteral("admin_pin_dialog"));
        // a cancelled PIN keeps the administration closed
        QTest::mouseClick(pin->findChild<QAbstractButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topmost(&f->app()));
        // Gives a wrongly started navigation time to show before the location is checked.
        processEvents(50);
        QCOMPARE(location(), QStringLiteral("/map/wien"));

        // a wrong one too; the right one (with its leading zeros, from the keyboard) opens it
        m_drawer->openDrawer();
        tap("drawerAdmin");
        QTRY_VERIFY((pin = qobject_cast<AdminPinDialog*>(OverlayDialog::topmost(&f->app()))));
        for (auto key : {Qt::Key_4, Qt::Key_2, Qt::Key_0, Qt::Key_0})
            QTest::keyClick(pin, key);
        QCOMPARE(pin->error(), std::optional<QString>(QStringLiteral("Falsche PIN")));
        // Ends the wait after the miss and empties the pad; digits typed earlier would be ignored
        // because four are already entered.
        f->platform.clock().advance(500ms);
        QCOMPARE(location(), QStringLiteral("/map/wien"));
        for (auto key : {Qt::Key_0, Qt::Key_0, Qt::Key_4, Qt::Key_2})
            QTest::keyClick(pin, key);
        QTRY_COMPARE(location(), QStringLiteral("/admin-webview"));
        // Exactly one address was opened in the whole test, so neither the cancelled nor the wrong
        // PIN reached the browser.
        QTRY_COMPARE(f->platform.urlOpener().opened.size(), size_t(1));
    }

    void theFirstTapWaitsForTheCompanySettings()
    {
        Response slow = Response::json({{"id", "/company/1"}, {"posAdminPin", "1234"}});
        // The tap comes while the settings are still on their way.
        slow.delayMs = 250;
        f->backend.route("GET", "/api/pos/company-settings", slow);
        signInAndOpen();
        tap("drawerAdmin");
        // The PIN is asked for once the answer is in. Settings that are not loaded yet must not be
        // taken for settings without a PIN.
        QTRY_VERIFY(qobject_cast<AdminPinDialog*>(OverlayDialog::topmost(&f->app())));
        QCOMPARE(location(), QStringLiteral("/map/wien"));
    }

    void failedCompanySettingsKeepTheAdministrationClosed()
    {
        // A failed request must not be treated like settings without a PIN, which would open the
        // administration to everybody.
        f->backend.route("GET", "/api/pos/company-settings", Response::error(500, QStringLiteral("Datenbank weg")));
        signInAndOpen();
        tap("drawerAdmin");
        // Any message will do here; what matters is that the user is told and nothing opens.
        QTRY_VERIFY(SnackBarHost::of(&f->app())->current());
        processEvents(50);
        QVERIFY(!OverlayDialog::topmost(&f->app()));
        QCOMPARE(location(), QStringLiteral("/map/wien"));
        QVERIFY(f->platform.urlOpener().opened.empty());

        // once the back end answers again, the next tap loads them anew
        f->data.companySettings = Json{{"id", "/company/1"}, {"posAdminPin", "1234"}};
        // Puts the working route back. The failure must not be remembered, or the next tap would
        // fail without asking again.
        f->data.install(f->backend);
        tap("drawerAdmin");
        QTRY_VERIFY(qobject_cast<AdminPinDialog*>(OverlayDialog::topmost(&f->app())));
    }

    void aBrowserThatCannotOpenClosesThePage()
    {
        // Makes the platform report that it could not open the address.
        f->platform.urlOpener().succeed = false;
        signInAndOpen();
        tap("drawerAdmin");
        // This message has an object name of its own, so the helper is told to look for that one.
        QTRY_COMPARE(toastText(QStringLiteral("adminBrowserError")),
                     QStringLiteral("Fehler beim Öffnen des Browsers: Die Adresse der Administration konnte nicht geöffnet werden."));
        // Nothing is left to do on the page without a browser, so it closes itself and shows no
        // dialog.
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
        QVERIFY(!OverlayDialog::topmost(&f->app()));
    }

    void theAdminPageShowsItIsOpeningTheBrowser()
    {
        signInAndOpen();
        // Goes to the page directly, past the drawer and its PIN check, to look at the page alone.
        f->router()->push(QStringLiteral("/admin-webview"));
        QTRY_COMPARE(location(), QStringLiteral("/admin-webview"));
        QWidget* page = f->router()->currentPage();
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("adminTitle"))->text(), QStringLiteral("Administration"));
        // Read before the dialog appears, while the page is still opening the browser.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("adminOpening"))->text(), QStringLiteral("Browser wird geöffnet..."));
        QTRY_VERIFY(OverlayDialog::topmost(&f->app()));
        // a tap beside the dialog closes only the dialog; the page's close button the page
        QTest::mouseClick(OverlayDialog::topmost(&f->app()), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!OverlayDialog::topmost(&f->app()));
        QCOMPARE(location(), QStringLiteral("/admin-webview"));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("adminClose")), Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
    }

private:
    // Signs in with branch "wien" and member /staff/1 and opens a drawer on the table map.
    void signInAndOpen()
    {
        // The app starts here and not in init, so a test can change data, routes and platform
        // answers first. The height of 800 is what makes the list scroll once the special bookings
        // are open.
        f->start(QSize(1280, 800));
        // The sign-in takes the full branch id "/branch/wien", while the drawer and the locations
        // use the short "wien".
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        openOnCurrentPage();
    }
    void reopenOn(const QString& where)
    {
        // Navigates only when needed, since the app may already be on the wanted page.
        if (location() != where)
            f->router()->go(where);
        QTRY_COMPARE(location(), where);
        openOnCurrentPage();
    }
    void openOnCurrentPage()
    {
        QWidget* page = f->router()->currentPage();
        QVERIFY(page);
        // Builds a new drawer each time, as one on an earlier page may have gone with it. The
        // content is made by the callback, with the panel as its parent.
        m_drawer = new SideDrawer(page, [](QWidget* panel) { return new PosSidebarDrawer(QStringLiteral("wien"), panel); });
        m_drawer->openDrawer();
        processEvents(250);  // the panel has slid in
    }
    // Holds only after openOnCurrentPage and as long as the page with the drawer exists.
    PosSidebarDrawer* drawer() const { return qobject_cast<PosSidebarDrawer*>(m_drawer->content()); }
    void tap(const QString& name)
    {
        // Tapping an entry can close the drawer, so it is opened again where needed and tests can
        // tap several times in a row.
        if (!m_drawer->isOpen())
            m_drawer->openDrawer();
        processEvents(20);  // a group that was just opened is laid out
        auto* tile = drawer()->findChild<QAbstractButton*>(name);
        QVERIFY2(tile, qPrintable(name));
        QVERIFY2(tile->isVisible(), qPrintable(name));
        // Each tapped entry is also checked for a height that a finger can hit.
        QVERIFY(tile->height() >= 48);
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    // Gives an empty string when the label is not there, so a polling check can go on until it is.
    QString label(const char* name) const
    {
        auto* l = drawer()->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QString();
    }
    // Expects the entry to exist, unlike label, so it suits only tiles the drawer always builds.
    QString tileText(const char* name) const { return drawer()->findChild<QAbstractButton*>(QLatin1String(name))->text(); }
    bool tileSelected(const char* name) const
    {
        auto* tile = drawer()->findChild<QAbstractButton*>(QLatin1String(name));
        // An entry that is not found counts as not highlighted.
        return tile && tile->property("selected").toBool();
    }
    // Returns an empty string while there is no message or one with another object name, so
    // polling passes over an older message of a different kind.
    QString toastText(const QString& objectName = QStringLiteral("appToast")) const
    {
        SnackBarWidget* bar = SnackBarHost::of(&f->app())->current();
        if (!bar || bar->objectName() != objectName)
            return {};
        // Prefers the bar's own text; a bar built from separate labels gives their texts, one per
        // line.
        if (!bar->text().isEmpty())
            return bar->text();
        const QStringList texts = labelsOf(bar);
        return texts.isEmpty() ? QString() : texts.join(QLatin1Char('\n'));
    }
    ToastType toastType() const
    {
        SnackBarWidget* bar = SnackBarHost::of(&f->app())->current();
        // The type is worked out from the background colour, so the checks cover what the user
        // sees. Without a bar the answer is warning, which no test here expects.
        return bar ? toastTypeForColor(bar->bar().background) : ToastType::warning;
    }
    QString location() const { return f->location(); }
    // A copy of the state at this moment; call it again after a change.
    AuthState auth() const { return f->container().read(authStateProvider).value(); }

    std::unique_ptr<UiFixture> f;
    // Becomes null by itself when the drawer is deleted, so a page that is left does not leave a
    // dangling pointer here.
    QPointer<SideDrawer> m_drawer;
};

VPOS_TEST_MAIN(PosSidebarDrawerTest)
#include "test_pos_sidebar_drawer.moc"
