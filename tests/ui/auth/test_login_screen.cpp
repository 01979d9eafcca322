/*
 * Drives the login page with clicks and keystrokes against a fixture whose backend, preferences
 * and clock the tests control. Some tests put the page alone into a LoginPage, others run the
 * whole VaskorinePosApp so that router and guard take part, and two static helpers are checked
 * from tables. Each test sets answers and clock as it needs them, then opens a provider container
 * and its scope, and builds the page last, so the page is also the first to be destroyed. Answers
 * arrive through the event loop, so results are polled with the QTRY macros, and what must not
 * happen is checked after a further wait or a later step.
 */
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/network/backend_image.h"
#include "core/providers/server_config_provider.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "features/auth/presentation/login_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/frosted_card.h"
#include "shared/widgets/hero_backdrop.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include "ui/ui_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
// Two branches on purpose: with a single one the app would choose it by itself, and the slow
// sign-in below could not be seen to stop at /select-branch.
Json userJson()
{
    return {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}, {"role", "waiter"},
            {"branches", Json::array({{{"id", "/branch/wien"}, {"name", "Wien"}}, {{"id", "/branch/graz"}, {"name", "Graz"}}})}};
}

// A photo-like picture for the hero: warm sky, hills, a sun.
QByteArray heroPng()
{
    QImage image(960, 640, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(0xFF, 0xB3, 0x47));
    sky.setColorAt(1, QColor(0x8E, 0x3B, 0x46));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(0xFF, 0xE0, 0x82));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(640, 260), 90, 90);
    p.setBrush(QColor(0x3E, 0x27, 0x23));
    // The centre lies below the picture, at 700 of 640, so only the top of the ellipse shows, from
    // y = 700 - 260 = 440 down. The second hill starts at 720 - 230 = 490.
    p.drawEllipse(QPointF(200, 700), 520, 260);
    p.setBrush(QColor(0x4E, 0x34, 0x2E));
    p.drawEllipse(QPointF(820, 720), 460, 230);
    // Painting has to be over before save() reads the image; the painter's own destructor would
    // run only when the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A control of the page the app shows now: every change of the sign-in
// state builds the routes, and with them the login page, anew.
template <class T = QWidget>
T* shown(VaskorinePosApp& app, const char* name)
{
    // Searches the current page anew on each call and gives null while there is no router, no page
    // or no such child, so a wait can poll it. Don't keep the result across a change of the
    // sign-in state, because the widget goes with its page.
    QWidget* page = app.router() ? app.router()->currentPage() : nullptr;
    return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// One login page in a window of its own, without app or router. The screen is not handed a
// container, so each test opens a ScopedContainer before it makes one of these.
struct LoginPage {
    QPointer<LoginScreen> screen = new LoginScreen;
    // Members are initialised in the order they are declared, so the screen has to stand above the
    // harness that receives it.
    ScreenHarness harness{screen, QSize(1100, 860)};

    // Runs before the members are destroyed, so the screen goes while the harness still exists.
    // The QPointer is null if the screen was deleted elsewhere, and the delete then does nothing.
    ~LoginPage() { delete screen; }
    // Gives null for an unknown name, and the helpers below use the result without a check, so the
    // names must match the object names on the page exactly.
    template <class T = QWidget>
    T* child(const char* name) const { return screen->findChild<T*>(QString::fromLatin1(name)); }
    QString text(const char* name) const { return child<QLabel>(name)->text(); }
    MaterialTextField* username() const { return child<MaterialTextField>("usernameField"); }
    MaterialTextField* password() const { return child<MaterialTextField>("passwordField"); }
    MaterialButton* signIn() const { return child<MaterialButton>("signInButton"); }
    HeroBackdrop* backdrop() const { return child<HeroBackdrop>("heroBackdrop"); }
    // The box is part of the page with or without an error, so its visibility tells, not its
    // presence. isVisible() also needs the window around it to be shown.
    bool errorShown() const { return child("loginErrorBox")->isVisible(); }
};
}  // namespace

class LoginScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test and around each row of a data-driven
    // one, so each starts with a new fixture.
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup() { f.reset(); }

    // The rows stand on both sides of each change: 4 and 5, 11 and 12, 16 and 17, 21 and 22. Hours
    // 0 and 23 show that the night greeting runs across midnight.
    void greetingByHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("greeting");
        const QString night = QStringLiteral("Willkommen zurück");
        QTest::newRow("0") << 0 << night;
        QTest::newRow("4") << 4 << night;
        QTest::newRow("5") << 5 << "Guten Morgen";
        QTest::newRow("11") << 11 << "Guten Morgen";
        QTest::newRow("12") << 12 << "Guten Tag";
        QTest::newRow("16") << 16 << "Guten Tag";
        QTest::newRow("17") << 17 << "Guten Abend";
        QTest::newRow("21") << 21 << "Guten Abend";
        QTest::newRow("22") << 22 << night;
        QTest::newRow("23") << 23 << night;
    }
    void greetingByHour()
    {
        QFETCH(int, hour);
        QFETCH(QString, greeting);
        QCOMPARE(LoginScreen::greeting(hour), greeting);
    }

    void hostOfTheServerAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");  // "<none>": no pill
        QTest::newRow("scheme, port and path") << "https://adler.example.at:8443/api/" << "adler.example.at";
        QTest::newRow("http with ip") << "http://10.0.0.5:8080" << "10.0.0.5";
        // Read as a URL, this is the scheme "kasse" with the path "8080" and has no host, so the
        // text is expected back as it was entered.
        QTest::newRow("name and port, no host when parsed") << "kasse:8080" << "kasse:8080";
        QTest::newRow("empty") << "" << "<none>";
    }
    void hostOfTheServerAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        const auto shown = LoginScreen::serverHost(url);
        // Turns a missing host into the marker of the table, so one column covers both outcomes.
        QCOMPARE(shown.value_or(QStringLiteral("<none>")), host);
        // The column holds plain strings and can't carry an address that is absent, so that case
        // is checked here, beside the empty one in the table.
        QVERIFY(!LoginScreen::serverHost(std::nullopt));
    }

    void greetingFollowsTheClockOfTheBuild()
    {
        // The last minute of hour 4. Moving on to 5:00 crosses the edge the table checks between
        // night and morning.
        f->platform.clock().setNow(QDateTime(QDate(2026, 3, 14), QTime(4, 59), Qt::LocalTime));
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        LoginPage page;
        QCOMPARE(page.text("loginGreeting"), QStringLiteral("Willkommen zurück"));
        f->platform.clock().setNow(QDateTime(QDate(2026, 3, 14), QTime(5, 0), Qt::LocalTime));
        page.password()->trailingClicked();  // any change builds the page again
        QCOMPARE(page.text("loginGreeting"), QStringLiteral("Guten Morgen"));
    }

    void withoutAServerNothingIsAskedAndDefaultsShow()
    {
        // The address is taken away in both places, the stored preference and ApiConfig, before
        // the page is built.
        f->platform.preferences().remove(QStringLiteral("server_url"));
        ApiConfig::setConfiguredAddress(std::nullopt);
        // The fixture does have a company name to give, so the default name below comes from not
        // asking and not from an empty answer.
        f->data.companySettings = Json{{"id", "/company/1"}, {"companyName", "Gasthaus Adler"}};
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        LoginPage page;
        QTRY_VERIFY(page.signIn()->isEnabled());
        // That no request is made can't be polled for, so a late one gets 100 ms to turn up before
        // the checks.
        test::processEvents(100);
        QCOMPARE(page.text("loginCompanyName"), QStringLiteral("Vaskorine POS"));
        QCOMPARE(page.text("loginProductName"), QStringLiteral("Vaskorine POS"));
        QVERIFY(page.child("hostPill")->isHidden());
        QVERIFY(!page.backdrop()->heroEnabled());
        QVERIFY(f->backend.requests().empty());
    }

    void companyNameHostAndHeroImageFromTheServer()
    {
        // The blanks around the name must be gone on the page.
        f->data.companySettings = Json{{"id", "/company/1"}, {"companyName", "  Gasthaus Adler  "}};
        f->data.heroImage = Json{{"heroImageUrl", "/uploads/hero.png"}, {"headerResourceId", nullptr}};
        f->data.heroImageBytes = heroPng();
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        LoginPage page;
        QTRY_COMPARE(page.text("loginCompanyName"), QStringLiteral("Gasthaus Adler"));
        QVERIFY(page.child("hostPill")->isVisible());
        QCOMPARE(page.text("hostText"), QStringLiteral("127.0.0.1"));
        // Two separate states: heroEnabled() says that the place for a picture is there,
        // hasHeroImage() that the picture itself has arrived. The next test has the first without
        // the second.
        QVERIFY(page.backdrop()->heroEnabled());
        QTRY_VERIFY(page.backdrop()->hasHeroImage());
        // The image is asked for with the access token of the till.
        const auto asked = f->backend.requestsTo(QStringLiteral("/api/pos/hero-image/image"));
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY(asked.front().authorized);
        // The card lets the photo shine through, blurred.
        QVERIFY(page.child<FrostedCard>("frostedCard")->isBlurred());
    }

    void blankCompanyNameAndAFailedHeroImage()
    {
        // A name made only of blanks counts as none, so the product name takes its place.
        f->data.companySettings = Json{{"id", "/company/1"}, {"companyName", "   "}};
        f->data.heroImage = Json{{"heroImageUrl", "/uploads/hero.png"}, {"headerResourceId", nullptr}};
        // heroImageBytes stay empty: the image itself answers 404.
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        LoginPage page;
        QTRY_VERIFY(page.backdrop()->heroEnabled());
        // The request has to be out and its answer given time to come in. Without both waits the
        // check for a missing image would pass merely because nothing had arrived yet.
        QTRY_COMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/hero-image/image")).size(), size_t(1));
        test::processEvents(100);
        QCOMPARE(page.text("loginCompanyName"), QStringLiteral("Vaskorine POS"));
        QVERIFY(!page.backdrop()->hasHeroImage());  // the place stays empty, shade and card remain
        QVERIFY(page.child("frostedCard")->isVisible());
    }

    void passwordToggleShowsAndHidesTheText()
    {
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        LoginPage page;
        QCOMPARE(page.password()->lineEdit()->echoMode(), QLineEdit::Password);
        // Calls the signal of the trailing icon directly instead of aiming the mouse at it. The
        // second call shows that the toggle also goes back.
        page.password()->trailingClicked();
        QCOMPARE(page.password()->lineEdit()->echoMode(), QLineEdit::Normal);
        page.password()->trailingClicked();
        QCOMPARE(page.password()->lineEdit()->echoMode(), QLineEdit::Password);
    }

    void wrongPasswordShowsTheErrorAndKeepsThePage()
    {
        // The server's English text differs from the German message expected below, so the page
        // can't be passing on what the server says.
        f->backend.route("POST", "/api/pos/login", Response::error(401, QStringLiteral("invalid credentials")));
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 860));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        QVERIFY(qobject_cast<LoginScreen*>(app.router()->currentPage()));
        // The pointer is tested first because the page may be between two builds, and the whole
        // expression is evaluated anew at each poll.
        QTRY_VERIFY(shown<MaterialButton>(app, "signInButton") && shown<MaterialButton>(app, "signInButton")->isEnabled());
        QVERIFY(!shown(app, "loginErrorBox")->isVisible());
        // Empty fields go to the server as they are.
        QTest::mouseClick(shown<MaterialButton>(app, "signInButton"), Qt::LeftButton);
        QTRY_VERIFY(shown(app, "loginErrorBox") && shown(app, "loginErrorBox")->isVisible());
        QCOMPARE(shown<QLabel>(app, "loginErrorText")->text(), QStringLiteral("Ungültige Anmeldedaten"));
        QVERIFY(shown<MaterialButton>(app, "signInButton")->isEnabled());
        QVERIFY(!shown<MaterialButton>(app, "signInButton")->isLoading());
        QCOMPARE(app.router()->location(), QStringLiteral("/login"));
        auto sent = f->backend.requestsTo(QStringLiteral("/api/pos/login"));
        QCOMPARE(sent.size(), size_t(1));
        Json body = sent.front().json().value_or(Json());
        // "?" would mean that the key is absent, so an empty string proves that the field was
        // sent, and sent empty.
        QCOMPARE(body.value("username", "?"), "");
        QCOMPARE(body.value("password", "?"), "");

        // A second try with a name: the page built after the failure keeps
        // the name and waits for the password.
        QTest::keyClicks(shown<MaterialTextField>(app, "usernameField")->lineEdit(), QStringLiteral("anna"));
        QTest::keyClicks(shown<MaterialTextField>(app, "passwordField")->lineEdit(), QStringLiteral("falsch"));
        // Becomes null when the old page is deleted, which is how the wait below knows that a new
        // page has taken its place.
        QPointer<QWidget> before = app.router()->currentPage();
        QTest::mouseClick(shown<MaterialButton>(app, "signInButton"), Qt::LeftButton);
        QTRY_COMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/login")).size(), size_t(2));
        // Two requests only show that the second try has been sent. The checks below need the page
        // built after its failure, so the old page must be gone and the new button no longer
        // loading.
        QTRY_VERIFY(!before && shown<MaterialButton>(app, "signInButton") && !shown<MaterialButton>(app, "signInButton")->isLoading());
        QCOMPARE(shown<QLabel>(app, "loginErrorText")->text(), QStringLiteral("Ungültige Anmeldedaten"));
        QCOMPARE(shown<MaterialTextField>(app, "usernameField")->text(), QStringLiteral("anna"));
        QCOMPARE(shown<MaterialTextField>(app, "passwordField")->text(), QString());
        // Asks for the focus proxy and not for the focus itself: whatever gives the page the focus
        // hands it on to the password field.
        QCOMPARE(app.router()->currentPage()->focusProxy(), shown<MaterialTextField>(app, "passwordField"));
    }

    void slowSignInBlocksASecondTapAndLeadsOn()
    {
        Response slow = Response::json({{"user", userJson()}});
        // Keeps the sign-in running long enough for the loading page to be seen and tapped.
        slow.delayMs = 400;
        f->backend.route("POST", "/api/pos/login", slow);
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 860));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        QTRY_VERIFY(shown<MaterialButton>(app, "signInButton") && shown<MaterialButton>(app, "signInButton")->isEnabled());
        // Both pointers hold only until the sign-in starts and the page is built anew; after that
        // the fields are looked up again.
        auto* username = shown<MaterialTextField>(app, "usernameField");
        auto* password = shown<MaterialTextField>(app, "passwordField");
        username->lineEdit()->setFocus();
        // Blanks are typed around both entries. The name is sent without them as "anna", but they
        // belong to the password, which must arrive as " geheim ".
        QTest::keyClicks(username->lineEdit(), QStringLiteral("  anna "));
        QTest::keyClick(username->lineEdit(), Qt::Key_Return);  // on to the password
        QVERIFY(password->lineEdit()->hasFocus());
        QTest::keyClicks(password->lineEdit(), QStringLiteral(" geheim "));
        QTest::keyClick(password->lineEdit(), Qt::Key_Return);  // signs in like the button

        // The page built for the running sign-in: a spinner without an action.
        QTRY_VERIFY(shown<MaterialButton>(app, "signInButton") && shown<MaterialButton>(app, "signInButton")->isLoading());
        auto* button = shown<MaterialButton>(app, "signInButton");
        QVERIFY(!button->isEnabled());
        QVERIFY(!shown(app, "loginErrorBox")->isVisible());
        // Tries both ways to sign in, button and Return, while the first sign-in is still running.
        // The single request counted at the end shows that neither got through.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(shown<MaterialTextField>(app, "passwordField")->lineEdit(), Qt::Key_Return);

        // Signed in, the guard leads to the branch choice.
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/select-branch"));
        const auto sent = f->backend.requestsTo(QStringLiteral("/api/pos/login"));
        QCOMPARE(sent.size(), size_t(1));
        const Json body = sent.front().json().value_or(Json());
        QCOMPARE(body.value("username", "?"), "anna");
        QCOMPARE(body.value("password", "?"), " geheim ");
    }

    void leavingThePageDuringASlowSignInIsSafe()
    {
        Response slow = Response::error(401, QStringLiteral("nope"));
        slow.delayMs = 300;
        f->backend.route("POST", "/api/pos/login", slow);
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        // The sign-in state must have its first value before the page is built; this stands in for
        // the wait for an enabled button in the other tests.
        QTRY_VERIFY(c.read(authStateProvider).hasValue());
        {
            LoginPage page;
            QTest::mouseClick(page.signIn(), Qt::LeftButton);
            // The page may go only once the request is out, so that the 401, 300 ms later, finds
            // no page to show it.
            QTRY_VERIFY(!f->backend.requestsTo(QStringLiteral("/api/pos/login")).empty());
        }  // the router threw the page away
        // The container outlives the page, so the sign-in runs to its end there and leaves the
        // error in the state.
        QTRY_VERIFY(!c.read(authStateProvider).isLoading());
        QCOMPARE(c.read(authStateProvider).value().error.value_or(QString()), QStringLiteral("Ungültige Anmeldedaten"));
        // The error is the sign-in state's: a page built anew shows it.
        LoginPage again;
        // Checked without a wait: the error has to be there from the first build.
        QVERIFY(again.errorShown());
        QCOMPARE(again.text("loginErrorText"), QStringLiteral("Ungültige Anmeldedaten"));
    }

    void changeCompanyForgetsTheServer()
    {
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app, QSize(1100, 860));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        auto* button = app.router()->currentPage()->findChild<MaterialButton*>(QStringLiteral("changeCompanyButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // The test itself asks for no route, so the move to the setup page follows from the tap
        // alone.
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/server-setup"));
        QVERIFY(!f->platform.preferences().contains(QStringLiteral("server_url")));
        QVERIFY(!c.read(serverConfiguredProvider));
    }

    // Each row saves three pictures, named like login_dark, login_error_dark and login_hero_dark.
    void looksFinishedInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looksFinishedInBothThemes()
    {
        QFETCH(bool, dark);
        f->platform.appearance().dark = dark;
        // No VaskorinePosApp runs here, so the test applies the theme to the application itself,
        // besides setting it on the platform.
        AppTheme::apply(*qApp, dark);
        const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // A fixed hour keeps the greeting at "Guten Abend", whatever the time of the run.
        f->platform.clock().setNow(QDateTime(QDate(2026, 3, 14), QTime(18, 30), Qt::LocalTime));
        f->data.companySettings = Json{{"id", "/company/1"}, {"companyName", "Gasthaus Adler"}};
        f->backend.route("POST", "/api/pos/login", Response::error(401, QStringLiteral("nope")));
        {
            // The block gives the first page a container of its own. The page with the picture
            // starts from a new one and so asks the server again, with the hero data set in
            // between.
            state::ProviderContainer c;
            state::ScopedContainer scope(c);
            LoginPage page;
            QTRY_COMPARE(page.text("loginCompanyName"), QStringLiteral("Gasthaus Adler"));
            QTRY_VERIFY(page.signIn()->isEnabled());
            page.harness.save(QStringLiteral("login") + theme);
            QTest::mouseClick(page.signIn(), Qt::LeftButton);
            QTRY_VERIFY(page.errorShown());
            page.harness.save(QStringLiteral("login_error") + theme);
        }
        f->data.heroImage = Json{{"heroImageUrl", "/uploads/hero.png"}, {"headerResourceId", nullptr}};
        f->data.heroImageBytes = heroPng();
        {
            state::ProviderContainer c;
            state::ScopedContainer scope(c);
            LoginPage page;
            QTRY_VERIFY(page.backdrop()->hasHeroImage());
            page.username()->setText(QStringLiteral("anna"));
            page.harness.save(QStringLiteral("login_hero") + theme);
        }
    }

private:
    std::unique_ptr<UiFixture> f;
};

// The test class is declared in a .cpp file, so the moc file with its meta-object code has to be
// included here, after the class.
VPOS_TEST_MAIN(LoginScreenTest)
#include "test_login_screen.moc"
