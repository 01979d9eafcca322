/*
 * Runs the whole app through the choice of a branch and of a staff member that follows the
 * sign-in, and checks a few layout helpers directly. signIn() is the usual start; toStaffPage()
 * goes on through a single branch until the staff list is loaded. From there a test taps, waits
 * for the router's location and then reads the auth state, the preferences and the requests the
 * backend recorded. The location changes before the lists and pictures of the new page are in, so
 * these are waited for separately. Failures come from a route that answers with an error or from
 * preferences that refuse writes.
 */
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "features/auth/presentation/selection_page_widgets.h"
#include "features/auth/presentation/staff_selection_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/material_colors.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "await.h"
#include "ui/ui_fixture.h"

#include <QBuffer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The key becomes the end of the id: "wien" is met below as /branch/wien, and again in the request
// path /api/pos/staff/wien and in the route /map/wien.
Json branch(const char* key, const char* name) { return UiFixture::branch(key, name); }

// Without a pin argument the member has none, which is not the same data as the blank PIN of
// /staff/3, though both must behave alike.
Json member(const char* id, const char* first, const char* last, std::optional<const char*> pin = std::nullopt)
{
    return UiFixture::member(id, first, last, pin);
}

Json demoStaff()
{
    // The tests rely on these entries: 1 has a PIN, 2 has none, 3 has one of blanks only, 4 has
    // one with blanks around it, and 6 has no first name. The count of nine is checked on the
    // badge, and nine tiles are needed to make the card scroll.
    return Json::array({member("/staff/1", "Anna", "Berger", "4711"), member("/staff/2", "Max", "Mustermann"),
                        member("/staff/3", "Lena", "Huber", "  "), member("/staff/4", "Jonas", "Gruber", " 0815 "),
                        member("/staff/5", "Sophie", "Wagner"), member("/staff/6", "", "Pichler"),
                        member("/staff/7", "Tobias", "Steiner"), member("/staff/8", "Marie", "Hofer"),
                        member("/staff/9", "Felix", "Bauer")});
}

// A small photo-like picture for the hero image.
QByteArray heroPng()
{
    QImage img(640, 400, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 400);
    g.setColorAt(0, QColor(0xC0, 0x7A, 0x3A));
    g.setColorAt(1, QColor(0x3A, 0x22, 0x14));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(0xFF, 0xE0, 0xA0, 160));
    p.setPen(Qt::NoPen);
    // Six lights, 110 apart, at heights 120 and 180 in turn. The last is centred at x = 60 + 5 *
    // 110 = 610 and, with its radius of 26, ends at 636, just inside the width of 640.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPoint(60 + i * 110, 120 + (i % 2) * 60), 26, 26);
    // Finishes the drawing before save() reads the picture.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class SelectionScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        // The blanks around the name are meant: the staff page has to show it without them.
        f->data.companySettings = Json{{"id", "/company/1"}, {"companyName", " Gasthaus Zur Linde "}};
        f->data.install(f->backend);
        // Only "wien" gets its team here; a test that goes on to the staff of "graz" sets that
        // list itself.
        f->setStaff("wien", demoStaff());
    }
    void cleanup() { f.reset(); }

    // Each row pair stands at a change of the count: three columns begin at 430 and four at 640.
    void columnsFollowTheGridWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("429") << 429 << 2;
        QTest::newRow("430") << 430 << 3;
        QTest::newRow("639") << 639 << 3;
        QTest::newRow("640") << 640 << 4;
    }
    void columnsFollowTheGridWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(staffGridColumns(width), columns);
    }

    void avatarColoursRepeatAfterEight()
    {
        QCOMPARE(staffAvatarColor(0), material::blue());
        QCOMPARE(staffAvatarColor(7), material::pink());
        QCOMPARE(staffAvatarColor(8), material::blue());
        // Index 13 is the sixth colour of the second round: 13 - 8 = 5.
        QCOMPARE(staffAvatarColor(13), material::teal());
    }

    // A name part that is empty or only blanks gives no line at all, so the tile has no empty row
    // above or below the other part.
    void tileNamesLeaveNoGap_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("both") << "Anna" << "Berger" << QStringList{"Anna", "Berger"};
        QTest::newRow("no first name") << "" << "Pichler" << QStringList{"Pichler"};
        QTest::newRow("blank first name") << "  " << "Pichler" << QStringList{"Pichler"};
        QTest::newRow("no last name") << "Lena" << "" << QStringList{"Lena"};
    }
    void tileNamesLeaveNoGap()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, lines);
        StaffMember m;
        m.firstName = first;
        m.lastName = last;
        QCOMPARE(staffTileNameLines(m), lines);
    }

    void longBranchNamesAreCutAfterTwoLines()
    {
        // This f is a font and hides the fixture of the same name within the test.
        QFont f;
        f.setPixelSize(18);
        const QStringList lines = elidedLines(
            QStringLiteral("Restaurant am Stadtpark mit Gastgarten, Wintergarten und Festsaal im ersten Stock"), f, 200, 2);
        QCOMPARE(lines.size(), 2);
        // 0x2026 is the single ellipsis character: the second line shows that text was cut. "Wien"
        // fits and comes back as one line, without it.
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
        QCOMPARE(elidedLines(QStringLiteral("Wien"), f, 200, 2), QStringList{QStringLiteral("Wien")});
    }

    void aSingleBranchIsChosenWithoutATap()
    {
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        // The choice the app makes by itself is stored just as a tap would store it.
        QCOMPARE(f->platform.preferences().getString("selected_branch"), std::optional<QString>(QStringLiteral("/branch/wien")));
        QTRY_VERIFY(f->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/1")));
        // The way to the page must load the team once, not again for each build of the page.
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/staff/wien")).size(), size_t(1));
    }

    void aBranchIsChosenByTap()
    {
        // init() has set a team only for "wien", and this test goes to "graz".
        f->setStaff("graz", demoStaff());
        signIn(Json::array({branch("wien", "Wien Innere Stadt"), branch("graz", "Graz"),
                            branch("linz", "Linz Hauptplatz – Restaurant, Bar und Gastgarten mit Blick auf die Donau")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        QWidget* page = f->router()->currentPage();
        QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("branch-/branch/graz")));
        // The number on the badge is read from its accessible name.
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("countBadge"))->accessibleName(), QStringLiteral("3"));
        // A tile must stay at least 48 pixels high to be easy to tap, with the short names as with
        // the long one for Linz.
        for (const char* key : {"wien", "graz", "linz"})
            QVERIFY(page->findChild<QAbstractButton*>(QStringLiteral("branch-/branch/") + key)->height() >= 48);
        f->harness().save(QStringLiteral("branch_selection_light"));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("branch-/branch/graz")), Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(shown(QStringLiteral("staff-/staff/1")));
        QCOMPARE(auth().selectedBranchId, std::optional<QString>(QStringLiteral("/branch/graz")));
    }

    void anAccountWithoutBranchesCanOnlySignOut()
    {
        // An empty list, not a single branch, so there is nothing the app could choose by itself
        // and it stays on the branch page.
        signIn(Json::array());
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        QWidget* page = f->router()->currentPage();
        QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("countBadge")));
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("countBadge"))->accessibleName(), QStringLiteral("0"));
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("noBranchText"))->isVisible());
        f->harness().save(QStringLiteral("branch_selection_none"));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("logoutButton")), Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/login"));
        // Leaving is a full sign-out: the user is gone from the state, not just the page.
        QVERIFY(!auth().user);
    }

    void branchPageInTheDarkWithTheHeroImage()
    {
        // Picture and theme are set before the app starts, so the page is built with both from the
        // beginning.
        useHeroImage();
        f->setDark(true);
        signIn(Json::array({branch("wien", "Wien Innere Stadt"), branch("graz", "Graz")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        auto* background = f->router()->currentPage()->findChild<SelectionBackground*>();
        // The page is there before its picture, so the picture is waited for before it is saved.
        QTRY_VERIFY(background->heroImageLoaded());
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/hero-image/image")).front().authorized, true);
        f->harness().save(QStringLiteral("branch_selection_dark_hero"));
    }

    void aMemberWithoutPinIsChosenWithOneTap_data()
    {
        QTest::addColumn<QString>("staffId");
        QTest::newRow("no PIN") << "/staff/2";
        QTest::newRow("blank PIN") << "/staff/3";
    }
    // A PIN of blanks must not ask for anything: both rows reach the map with a single tap and no
    // dialog.
    void aMemberWithoutPinIsChosenWithOneTap()
    {
        QFETCH(QString, staffId);
        toStaffPage();
        tapStaff(staffId);
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
        QCOMPARE(auth().selectedStaffId, std::optional<QString>(staffId));
        QCOMPARE(f->platform.preferences().getString("selected_staff"), std::optional<QString>(staffId));
    }

    void aMemberWithPinIsChosenAfterTheRightPin()
    {
        toStaffPage();
        f->harness().save(QStringLiteral("staff_selection_light"));
        tapStaff(QStringLiteral("/staff/4"));  // PIN " 0815 ": compared without the blanks
        // The cast gives null for any other dialog, so the check below also shows that the one on
        // top is the PIN dialog.
        auto* dialog = qobject_cast<StaffPinDialog*>(OverlayDialog::topmost(&f->app()));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(), QStringLiteral("Jonas Gruber"));
        // No key to confirm is pressed: the fourth digit is enough for the dialog to judge the
        // entry.
        typePin(dialog, QStringLiteral("0816"));
        QVERIFY(dialog->error());
        f->harness().save(QStringLiteral("staff_pin_over_page"));
        // Half a second passes on the fixture's clock, without a real wait, before the next try.
        f->platform.clock().advance(std::chrono::milliseconds(500));
        // The wrong PIN must have chosen nobody; checked before the right one is typed, which
        // would hide it.
        QVERIFY(!auth().selectedStaffId);
        typePin(dialog, QStringLiteral("0815"));
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
        QCOMPARE(auth().selectedStaffId, std::optional<QString>(QStringLiteral("/staff/4")));
    }

    void aCancelledPinLeavesThePageAsItWas()
    {
        toStaffPage();
        tapStaff(QStringLiteral("/staff/1"));
        auto* dialog = OverlayDialog::topmost(&f->app());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topmost(&f->app()));
        // A choice made by mistake would show up only after a while, so the event loop runs on
        // before the checks that nothing was chosen.
        processEvents(50);
        QCOMPARE(location(), QStringLiteral("/select-staff"));
        QVERIFY(!auth().selectedStaffId);
        // Nothing was stored either, so a later start would not find a member the user never
        // confirmed.
        QVERIFY(!f->platform.preferences().getString("selected_staff"));
        // and the page still works
        tapStaff(QStringLiteral("/staff/2"));
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
    }

    void theStaffPageShowsTheCompanyAndTheTeam()
    {
        toStaffPage();
        QWidget* page = f->router()->currentPage();
        QTRY_COMPARE(page->findChild<ElidedLabel*>(QStringLiteral("companyName"))->text(), QStringLiteral("Gasthaus Zur Linde"));
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("countBadge"))->accessibleName(), QStringLiteral("9"));
        // one branch: the way out is "Abmelden"
        QVERIFY(page->findChild<QAbstractButton*>(QStringLiteral("logoutButton")));
        QVERIFY(!page->findChild<QAbstractButton*>(QStringLiteral("changeBranchButton")));
        auto* tile = page->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/6"));  // no first name
        QVERIFY(tile);
        // With only one line of text the tile still has to keep the height for tapping.
        QVERIFY(tile->height() >= 48);
    }

    void staffPageInTheDarkWithTheHeroImage()
    {
        useHeroImage();
        f->setDark(true);
        f->setStaff("graz", demoStaff());
        signIn(Json::array({branch("wien", "Wien"), branch("graz", "Graz")}));
        // With two branches the app waits for a choice. It is made through the notifier here,
        // since tapping a branch is tested elsewhere.
        await(f->container().notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QWidget* page = f->router()->currentPage();
        QTRY_VERIFY(page->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/1")));
        // The list and the picture load independently, so each has its own wait before the page is
        // saved.
        QTRY_VERIFY(page->findChild<SelectionBackground*>()->heroImageLoaded());
        processEvents(50);
        f->harness().save(QStringLiteral("staff_selection_dark_hero"));
        // several branches: "Standort wechseln" leads back to the branches
        QTest::mouseClick(f->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("changeBranchButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        // Going back clears the branch but not the sign-in, so the user need not enter the
        // password again.
        QVERIFY(auth().user);
        QVERIFY(!auth().selectedBranchId);
    }

    void aNarrowWindowKeepsTheStaffCardUsable()
    {
        toStaffPage();
        // The window is made narrow only after the page was built, so this also tests that a
        // standing page lays itself out anew.
        f->app().resize(420, 760);
        processEvents(100);
        QWidget* page = f->router()->currentPage();
        auto* tile = page->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/1"));
        QTRY_VERIFY(tile);
        // At 420 pixels the window is narrower than 430, the width from which three columns are
        // used, so two tiles share a row and each keeps at least 100.
        QVERIFY(tile->width() >= 100);
        f->harness().save(QStringLiteral("staff_selection_narrow"));
    }

    // A list that failed to load is not kept: the page offers to try again,
    // and the next visit loads anew.
    void aFailedStaffListCanBeLoadedAgain()
    {
        int calls = 0;
        // The handler holds both variables by reference, so a later change of fail changes the
        // next answer without setting the route again.
        bool fail = true;
        f->backend.route("GET", "/api/pos/staff/wien", [&](const Request&) {
            ++calls;
            return fail ? Response::error(500, QStringLiteral("Datenbank nicht erreichbar"))
                        : Response::json({{"staff", demoStaff()}});
        });
        // Two branches are needed: with one, clearing the choice would lead straight back to the
        // staff page.
        signIn(Json::array({branch("wien", "Wien"), branch("graz", "Graz")}));
        await(f->container().notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(f->router()->currentPage()->findChild<QLabel*>(QStringLiteral("staffError")));
        auto* error = f->router()->currentPage()->findChild<QLabel*>(QStringLiteral("staffError"));
        QVERIFY(error->text().startsWith(QStringLiteral("Fehler: ")));
        f->harness().save(QStringLiteral("staff_selection_failed"));
        // One call for the first visit: the page doesn't try again by itself. The second visit
        // makes it 2 and the button 3.
        QCOMPARE(calls, 1);

        // the next visit loads again
        await(f->container().notifier(authStateProvider)->clearBranchAndStaffSelection());
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        await(f->container().notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_COMPARE(calls, 2);
        // The route still fails at this point, so the second visit must end at the offer to try
        // again, which is used next.
        QTRY_VERIFY(f->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staffRetry")));

        // and so does the button
        fail = false;
        QTest::mouseClick(f->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staffRetry")),
                          Qt::LeftButton);
        QTRY_VERIFY(f->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/2")));
        QCOMPARE(calls, 3);
        tapStaff(QStringLiteral("/staff/2"));
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
    }

    void aBranchWithoutStaffOffersAnotherBranch()
    {
        // Replaces the team that init() set up by an answer that succeeds with an empty list.
        f->backend.route("GET", "/api/pos/staff/wien", Response::json({{"staff", Json::array()}}));
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(f->router()->currentPage()->findChild<QWidget*>(QStringLiteral("noStaffCard")));
        f->harness().save(QStringLiteral("staff_selection_empty"));
        // Counted before leaving, so the check at the end can tell whether coming back asked the
        // server again.
        const int visits = int(f->backend.requestsTo(QStringLiteral("/api/pos/staff/wien")).size());
        QTest::mouseClick(f->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("changeBranchButton")),
                          Qt::LeftButton);
        // the one branch is chosen again at once
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(f->router()->currentPage()->findChild<QWidget*>(QStringLiteral("noStaffCard")));
        // An empty list is a valid answer and is kept for the next visit, unlike the failed one in
        // the test above.
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/pos/staff/wien")).size()), visits);  // kept
    }

    // A choice that cannot be stored is said in German, and the page takes
    // taps again (it used to stay busy for good).
    void aFailedSaveIsShownAndFreesThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("branch") << "branch";
        QTest::newRow("staff") << "staff";
    }
    void aFailedSaveIsShownAndFreesThePage()
    {
        QFETCH(QString, page);
        const bool staff = page == QLatin1String("staff");
        f->setStaff("graz", demoStaff());
        signIn(Json::array({branch("wien", "Wien"), branch("graz", "Graz")}));
        QString tile = QStringLiteral("branch-/branch/graz");
        QString next = QStringLiteral("/select-staff");
        if (staff) {
            // The staff row goes past the branch page first, while the preferences still take
            // writes.
            await(f->container().notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
            f->waitForLocation(QStringLiteral("/select-staff"));
            tile = QStringLiteral("staff-/staff/2");
            next = QStringLiteral("/map/wien");
        } else {
            f->waitForLocation(QStringLiteral("/select-branch"));
        }
        const QString here = f->location();
        // Switched on only now, because the sign-in and the choice of the branch on the way here
        // have to be stored themselves.
        f->platform.preferences().failWrites = true;
        f->tap(tile);
        QTRY_VERIFY(SnackBarHost::of(&f->app())->current());
        SnackBarWidget* toast = SnackBarHost::of(&f->app())->current();
        QCOMPARE(toast->objectName(), QStringLiteral("appToast"));
        // The kind of message is recognised by the colour of its bar.
        QCOMPARE(toastTypeForColor(toast->bar().background), ToastType::error);
        QCOMPARE(toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(),
                 QStringLiteral("Die Einstellungen konnten nicht gespeichert werden."));
        f->harness().save(QStringLiteral("selection_save_failed_") + page);
        processEvents(50);
        // The router must not have moved on, since the choice was not stored.
        QCOMPARE(f->location(), here);

        f->platform.preferences().failWrites = false;
        // The same tile is tapped once more: it leads on only if the page has stopped being busy
        // after the failure.
        f->tap(tile);
        f->waitForLocation(next);
    }

    // The one branch that is chosen by itself, when it cannot be stored,
    // is offered as a tile instead of a spinner without end.
    void aSingleBranchThatCannotBeStoredIsOffered()
    {
        // signed in before: the session comes back from the store, which now refuses writes
        Json user = {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"},
                     {"role", "waiter"}, {"branches", Json::array({branch("wien", "Wien")})}};
        auto& prefs = f->platform.preferences();
        // These two entries make up a stored session: the token and the user as JSON text. They
        // have to be written before failWrites is set, or they would be refused as well.
        prefs.setString(QStringLiteral("auth_token"), QStringLiteral("/user/7"));
        prefs.setString(QStringLiteral("user_data"), QString::fromStdString(user.dump()));
        prefs.failWrites = true;
        f->start();
        // The app tries the only branch by itself first; the tile appears once storing that choice
        // has failed.
        f->waitForShown(QStringLiteral("branch-/branch/wien"));
        QCOMPARE(f->location(), QStringLiteral("/select-branch"));
        prefs.failWrites = false;
        f->tap(QStringLiteral("branch-/branch/wien"));
        f->waitForLocation(QStringLiteral("/select-staff"));
    }

    // A refresh of the staff list with the same members makes no widget and
    // keeps where the card was scrolled to; nine members scroll in a window
    // 800 pixels high, and the last of the card can be reached.
    void aRefreshKeepsTheCardAsItIs()
    {
        // Spelled out instead of calling signIn(), because start() needs the window height this
        // test depends on.
        f->setUser(Json::array({branch("wien", "Wien")}));
        f->start(QSize(1280, 800));
        f->signIn();
        f->waitForShown(QStringLiteral("staff-/staff/9"));
        processEvents(50);
        auto* scroll = f->find<QScrollArea>(QStringLiteral("centeredScrollView"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Without a range to scroll, the position compared at the end would be 0 both times and
        // prove nothing.
        QVERIFY2(bar->maximum() > 0, "the staff card does not scroll");
        bar->setValue(bar->maximum());
        processEvents(20);
        auto* leave = f->find<QAbstractButton>(QStringLiteral("logoutButton"));
        // The button's corner is translated into the coordinates of the visible part, and the
        // whole rectangle must lie inside it, not just an edge.
        const QRect leaveInView(leave->mapTo(scroll->viewport(), QPoint(0, 0)), leave->size());
        QVERIFY2(scroll->viewport()->rect().contains(leaveInView), "the end of the card cannot be reached");
        f->harness().save(QStringLiteral("staff_selection_nine_scrolled"));

        // The middle is used so that a jump to the top and a jump to the end would both be
        // noticed.
        bar->setValue(bar->maximum() / 2);
        const int position = bar->value();
        // Pointers to all objects of the page. The later comparison fails if one is added, removed
        // or replaced, even by a widget that looks the same.
        const QList<QObject*> before = f->page()->findChildren<QObject*>();
        const size_t requests = f->backend.requestsTo(QStringLiteral("/api/pos/staff/wien")).size();
        f->container().invalidate(staffProvider(QStringLiteral("/branch/wien")));
        // The new request is waited for first; the state may not be loading yet right after
        // invalidate(), and the next wait would then pass too early.
        QTRY_COMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/staff/wien")).size(), requests + 1);
        QTRY_VERIFY(!f->container().read(staffProvider(QStringLiteral("/branch/wien"))).isLoading());
        processEvents(50);
        QCOMPARE(f->page()->findChildren<QObject*>(), before);
        QCOMPARE(bar->value(), position);
    }

    void pagesLeftWhileWaitingAreSafe()
    {
        Response slow = Response::json({{"staff", demoStaff()}});
        // The list is still on its way when the user signs out, so its answer arrives after the
        // staff page has been left.
        slow.delayMs = 300;
        f->backend.route("GET", "/api/pos/staff/wien", slow);
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        await(f->container().notifier(authStateProvider)->logout());
        QTRY_COMPARE(location(), QStringLiteral("/login"));
        // Waits longer than the 300 ms of the answer, so that it is handled within this test.
        // There is no check after it: coming through without a crash is the result.
        processEvents(400);
    }

private:
    // The branches go to the backend before the app starts, and their number decides where the
    // sign-in leads: one goes on to the staff, none or several stop at the branch page.
    void signIn(Json branches)
    {
        f->setUser(std::move(branches));
        f->start();
        f->signIn();
    }
    void toStaffPage()
    {
        // A single branch is chosen by the app itself, so no tap is needed on the way.
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(shown(QStringLiteral("staff-/staff/1")));
        // The company name comes from a different request than the team, so it is waited for as
        // well before a test looks at the page or saves it.
        QTRY_COMPARE(f->page()->findChild<ElidedLabel*>(QStringLiteral("companyName"))->text(), QStringLiteral("Gasthaus Zur Linde"));
        processEvents(50);
    }
    bool shown(const QString& name) const { return f->shown(name); }
    // Tiles are named by the full id, so "/staff/2" is found as "staff-/staff/2".
    void tapStaff(const QString& id) { f->tap(QStringLiteral("staff-") + id); }
    // Presses one key of the dialog for each character: "0815" clicks pinKey0, pinKey8, pinKey1
    // and pinKey5.
    void typePin(QWidget* dialog, const QString& pin)
    {
        for (QChar c : pin)
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinKey") + c), Qt::LeftButton);
    }
    // Has to be called before signIn(), which starts the app. The data is installed on the backend
    // again because init() did that before the picture was set.
    void useHeroImage()
    {
        f->data.heroImage = Json{{"heroImageUrl", "/uploads/hero.png"}, {"headerResourceId", nullptr}};
        f->data.heroImageBytes = heroPng();
        f->data.install(f->backend);
    }
    QString location() const { return f->location(); }
    // Reads the state as it is at the time of the call, so call it again after each step instead
    // of keeping the result.
    AuthState auth() const { return f->container().read(authStateProvider).value(); }

    // Made in init() and destroyed in cleanup(), so the app and its container last for one test or
    // one row.
    std::unique_ptr<UiFixture> f;
};

VPOS_TEST_MAIN(SelectionScreensTest)
#include "test_selection_screens.moc"
