#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/app_router.h"
#include "core/routing/route_table.h"
#include "features/auth/presentation/selection_page_widgets.h"
#include "features/auth/presentation/staff_selection_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/material_colors.h"
#include "shared/widgets/pin_dialog.h"

#include "await.h"
#include "fake_backend.h"
#include "screen_harness.h"
#include "test_platform.h"

#include <QBuffer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

Json branch(const char* key, const char* name) { return {{"id", std::string("/branch/") + key}, {"name", name}}; }

Json userWith(Json branches)
{
    Json u = {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}, {"role", "waiter"}};
    u["branches"] = std::move(branches);
    return u;
}

Json member(const char* id, const char* first, const char* last, std::optional<const char*> pin = std::nullopt)
{
    Json m = {{"id", id}, {"firstName", first}, {"lastName", last}, {"emailAddress", ""}};
    if (pin)
        m["posPin"] = *pin;
    return m;
}

Json demoStaff()
{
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
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPoint(60 + i * 110, 120 + (i % 2) * 60), 26, 26);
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
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        installRouteTable();
        m_platform->preferences().setString("server_url", m_backend->baseUrl());
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        m_backend->route("GET", "/api/pos/company-settings",
                         Response::json({{"id", "/company/1"}, {"companyName", " Gasthaus Zur Linde "}}));
        m_backend->route("GET", "/api/pos/hero-image", Response::json(Json::object()));
        m_backend->route("GET", "/api/pos/staff/wien", Response::json({{"staff", demoStaff()}}));
    }
    void cleanup()
    {
        // Loads still on their way when a test ends would never finish once
        // the back end is gone: let them land first.
        if (m_container) {
            for (const char* branch : {"/branch/wien", "/branch/graz"})
                QTRY_VERIFY(!loading(staffProvider(QString::fromLatin1(branch))));
            QTRY_VERIFY(!loading(companySettingsProvider));
        }
        m_harness.reset();
        m_app.reset();
        state::ProviderContainer::setCurrent(nullptr);
        m_container.reset();
        m_backend.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
        AppTheme::apply(*qApp, false);
    }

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
        QCOMPARE(staffAvatarColor(13), material::teal());
    }

    void longBranchNamesAreCutAfterTwoLines()
    {
        QFont f;
        f.setPixelSize(18);
        const QStringList lines = elidedLines(
            QStringLiteral("Restaurant am Stadtpark mit Gastgarten, Wintergarten und Festsaal im ersten Stock"), f, 200, 2);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
        QCOMPARE(elidedLines(QStringLiteral("Wien"), f, 200, 2), QStringList{QStringLiteral("Wien")});
    }

    void aSingleBranchIsChosenWithoutATap()
    {
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QCOMPARE(m_platform->preferences().getString("selected_branch"), std::optional<QString>(QStringLiteral("/branch/wien")));
        QTRY_VERIFY(m_app->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/1")));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/pos/staff/wien")).size(), size_t(1));
    }

    void aBranchIsChosenByTap()
    {
        m_backend->route("GET", "/api/pos/staff/graz", Response::json({{"staff", demoStaff()}}));
        signIn(Json::array({branch("wien", "Wien Innere Stadt"), branch("graz", "Graz"),
                            branch("linz", "Linz Hauptplatz – Restaurant, Bar und Gastgarten mit Blick auf die Donau")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        QWidget* page = m_app->router()->currentPage();
        QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("branch-/branch/graz")));
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("countBadge"))->accessibleName(), QStringLiteral("3"));
        for (const char* key : {"wien", "graz", "linz"})
            QVERIFY(page->findChild<QAbstractButton*>(QStringLiteral("branch-/branch/") + key)->height() >= 48);
        m_harness->save(QStringLiteral("branch_selection_light"));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("branch-/branch/graz")), Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(shown(QStringLiteral("staff-/staff/1")));
        QCOMPARE(auth().selectedBranchId, std::optional<QString>(QStringLiteral("/branch/graz")));
    }

    void anAccountWithoutBranchesCanOnlySignOut()
    {
        signIn(Json::array());
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        QWidget* page = m_app->router()->currentPage();
        QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("countBadge")));
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("countBadge"))->accessibleName(), QStringLiteral("0"));
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("noBranchText"))->isVisible());
        m_harness->save(QStringLiteral("branch_selection_none"));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("logoutButton")), Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/login"));
        QVERIFY(!auth().user);
    }

    void branchPageInTheDarkWithTheHeroImage()
    {
        useHeroImage();
        AppTheme::apply(*qApp, true);
        m_platform->appearance().dark = true;
        signIn(Json::array({branch("wien", "Wien Innere Stadt"), branch("graz", "Graz")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        auto* background = m_app->router()->currentPage()->findChild<SelectionBackground*>();
        QTRY_VERIFY(background->heroImageLoaded());
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/pos/hero-image/image")).front().authorized, true);
        m_harness->save(QStringLiteral("branch_selection_dark_hero"));
    }

    void aMemberWithoutPinIsChosenWithOneTap_data()
    {
        QTest::addColumn<QString>("staffId");
        QTest::newRow("no PIN") << "/staff/2";
        QTest::newRow("blank PIN") << "/staff/3";
    }
    void aMemberWithoutPinIsChosenWithOneTap()
    {
        QFETCH(QString, staffId);
        toStaffPage();
        tapStaff(staffId);
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
        QCOMPARE(auth().selectedStaffId, std::optional<QString>(staffId));
        QCOMPARE(m_platform->preferences().getString("selected_staff"), std::optional<QString>(staffId));
    }

    void aMemberWithPinIsChosenAfterTheRightPin()
    {
        toStaffPage();
        m_harness->save(QStringLiteral("staff_selection_light"));
        tapStaff(QStringLiteral("/staff/4"));  // PIN " 0815 ": compared without the blanks
        auto* dialog = qobject_cast<StaffPinDialog*>(OverlayDialog::topmost(m_app.get()));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(), QStringLiteral("Jonas Gruber"));
        typePin(dialog, QStringLiteral("0816"));
        QVERIFY(dialog->error());
        m_harness->save(QStringLiteral("staff_pin_over_page"));
        m_platform->clock().advance(std::chrono::milliseconds(500));
        QVERIFY(!auth().selectedStaffId);
        typePin(dialog, QStringLiteral("0815"));
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
        QCOMPARE(auth().selectedStaffId, std::optional<QString>(QStringLiteral("/staff/4")));
    }

    void aCancelledPinLeavesThePageAsItWas()
    {
        toStaffPage();
        tapStaff(QStringLiteral("/staff/1"));
        auto* dialog = OverlayDialog::topmost(m_app.get());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topmost(m_app.get()));
        processEvents(50);
        QCOMPARE(location(), QStringLiteral("/select-staff"));
        QVERIFY(!auth().selectedStaffId);
        QVERIFY(!m_platform->preferences().getString("selected_staff"));
        // and the page still works
        tapStaff(QStringLiteral("/staff/2"));
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
    }

    void theStaffPageShowsTheCompanyAndTheTeam()
    {
        toStaffPage();
        QWidget* page = m_app->router()->currentPage();
        QTRY_COMPARE(page->findChild<ElidedLabel*>(QStringLiteral("companyName"))->text(), QStringLiteral("Gasthaus Zur Linde"));
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("countBadge"))->accessibleName(), QStringLiteral("9"));
        // one branch: the way out is "Abmelden"
        QVERIFY(page->findChild<QAbstractButton*>(QStringLiteral("logoutButton")));
        QVERIFY(!page->findChild<QAbstractButton*>(QStringLiteral("changeBranchButton")));
        auto* tile = page->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/6"));  // no first name
        QVERIFY(tile);
        QVERIFY(tile->height() >= 48);
    }

    void staffPageInTheDarkWithTheHeroImage()
    {
        useHeroImage();
        AppTheme::apply(*qApp, true);
        m_platform->appearance().dark = true;
        m_backend->route("GET", "/api/pos/staff/graz", Response::json({{"staff", demoStaff()}}));
        signIn(Json::array({branch("wien", "Wien"), branch("graz", "Graz")}));
        await(m_container->notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QWidget* page = m_app->router()->currentPage();
        QTRY_VERIFY(page->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/1")));
        QTRY_VERIFY(page->findChild<SelectionBackground*>()->heroImageLoaded());
        processEvents(50);
        m_harness->save(QStringLiteral("staff_selection_dark_hero"));
        // several branches: "Standort wechseln" leads back to the branches
        QTest::mouseClick(m_app->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("changeBranchButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        QVERIFY(auth().user);
        QVERIFY(!auth().selectedBranchId);
    }

    void aNarrowWindowKeepsTheStaffCardUsable()
    {
        toStaffPage();
        m_app->resize(420, 760);
        processEvents(100);
        QWidget* page = m_app->router()->currentPage();
        auto* tile = page->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/1"));
        QTRY_VERIFY(tile);
        QVERIFY(tile->width() >= 100);
        m_harness->save(QStringLiteral("staff_selection_narrow"));
    }

    // A list that failed to load is not kept: the page offers to try again,
    // and the next visit loads anew.
    void aFailedStaffListCanBeLoadedAgain()
    {
        int calls = 0;
        bool fail = true;
        m_backend->route("GET", "/api/pos/staff/wien", [&](const Request&) {
            ++calls;
            return fail ? Response::error(500, QStringLiteral("Datenbank nicht erreichbar"))
                        : Response::json({{"staff", demoStaff()}});
        });
        signIn(Json::array({branch("wien", "Wien"), branch("graz", "Graz")}));
        await(m_container->notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(m_app->router()->currentPage()->findChild<QLabel*>(QStringLiteral("staffError")));
        auto* error = m_app->router()->currentPage()->findChild<QLabel*>(QStringLiteral("staffError"));
        QVERIFY(error->text().startsWith(QStringLiteral("Fehler: ")));
        m_harness->save(QStringLiteral("staff_selection_failed"));
        QCOMPARE(calls, 1);

        // the next visit loads again
        await(m_container->notifier(authStateProvider)->clearBranchAndStaffSelection());
        QTRY_COMPARE(location(), QStringLiteral("/select-branch"));
        await(m_container->notifier(authStateProvider)->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_COMPARE(calls, 2);
        QTRY_VERIFY(m_app->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staffRetry")));

        // and so does the button
        fail = false;
        QTest::mouseClick(m_app->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staffRetry")),
                          Qt::LeftButton);
        QTRY_VERIFY(m_app->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("staff-/staff/2")));
        QCOMPARE(calls, 3);
        tapStaff(QStringLiteral("/staff/2"));
        QTRY_COMPARE(location(), QStringLiteral("/map/wien"));
    }

    void aBranchWithoutStaffOffersAnotherBranch()
    {
        m_backend->route("GET", "/api/pos/staff/wien", Response::json({{"staff", Json::array()}}));
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(m_app->router()->currentPage()->findChild<QWidget*>(QStringLiteral("noStaffCard")));
        m_harness->save(QStringLiteral("staff_selection_empty"));
        const int visits = int(m_backend->requestsTo(QStringLiteral("/api/pos/staff/wien")).size());
        QTest::mouseClick(m_app->router()->currentPage()->findChild<QAbstractButton*>(QStringLiteral("changeBranchButton")),
                          Qt::LeftButton);
        // the one branch is chosen again at once
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        QTRY_VERIFY(m_app->router()->currentPage()->findChild<QWidget*>(QStringLiteral("noStaffCard")));
        QCOMPARE(int(m_backend->requestsTo(QStringLiteral("/api/pos/staff/wien")).size()), visits);  // kept
    }

    void pagesLeftWhileWaitingAreSafe()
    {
        Response slow = Response::json({{"staff", demoStaff()}});
        slow.delayMs = 300;
        m_backend->route("GET", "/api/pos/staff/wien", slow);
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        await(m_container->notifier(authStateProvider)->logout());
        QTRY_COMPARE(location(), QStringLiteral("/login"));
        processEvents(400);
    }

private:
    void signIn(Json branches)
    {
        m_backend->route("POST", "/api/pos/login", Response::json({{"user", userWith(std::move(branches))}}));
        m_container = std::make_unique<state::ProviderContainer>();
        state::ProviderContainer::setCurrent(m_container.get());
        m_app = std::make_unique<VaskorinePosApp>();
        m_harness = std::make_unique<ScreenHarness>(m_app.get(), QSize(1280, 800));
        QTRY_COMPARE(location(), QStringLiteral("/login"));
        await(m_container->notifier(authStateProvider)->login(QStringLiteral("anna"), QStringLiteral("geheim")));
    }
    void toStaffPage()
    {
        signIn(Json::array({branch("wien", "Wien")}));
        QTRY_COMPARE(location(), QStringLiteral("/select-staff"));
        // the company name arrives on its own and rebuilds the card: wait for the card on screen
        QTRY_VERIFY(shown(QStringLiteral("staff-/staff/1")));
        QTRY_COMPARE(m_app->router()->currentPage()->findChild<ElidedLabel*>(QStringLiteral("companyName"))->text(),
                     QStringLiteral("Gasthaus Zur Linde"));
        QTRY_VERIFY(shown(QStringLiteral("staff-/staff/1")));
        processEvents(50);
    }
    bool shown(const QString& name) const
    {
        for (auto* w : m_app->router()->currentPage()->findChildren<QWidget*>(name))
            if (w->isVisible())
                return true;
        return false;
    }
    void tapStaff(const QString& id)
    {
        QAbstractButton* tile = nullptr;
        QTRY_VERIFY2(shown(QStringLiteral("staff-") + id), qPrintable(id));
        for (auto* b : m_app->router()->currentPage()->findChildren<QAbstractButton*>(QStringLiteral("staff-") + id))
            if (b->isVisible())
                tile = b;
        QVERIFY2(tile, qPrintable(id));
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    void typePin(QWidget* dialog, const QString& pin)
    {
        for (QChar c : pin)
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinKey") + c), Qt::LeftButton);
    }
    void useHeroImage()
    {
        m_backend->route("GET", "/api/pos/hero-image", Response::json({{"heroImageUrl", "/uploads/hero.png"}}));
        Response image = Response::text(heroPng(), 200, "image/png");
        m_backend->route("GET", "/api/pos/hero-image/image", image);
    }
    template <class P>
    bool loading(const P& provider) const
    {
        return m_container->exists(provider) && m_container->read(provider).isLoading();
    }
    QString location() const { return m_app && m_app->router() ? m_app->router()->location() : QString(); }
    AuthState auth() const { return m_container->read(authStateProvider).value(); }

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<state::ProviderContainer> m_container;
    std::unique_ptr<VaskorinePosApp> m_app;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(SelectionScreensTest)
#include "test_selection_screens.moc"
