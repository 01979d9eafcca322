/*
 * Exercises the widgets that tell the staff about results and failures: toasts, snack bars and the
 * full error view, plus a widget deleted while its request is still running. The tests of bars
 * open a window in a ScreenHarness, show something through a free function or the window's
 * SnackBarHost, and then read the host's current bar, its queue or its geometry. How long a bar
 * lives is measured on the clock of the TestPlatform, which init() renews before each test: the
 * clock is advanced, then events run, then the host is asked. The last test goes through ApiClient
 * to a FakeBackend instead and waits for its answers.
 */
#include "core/config/api_config.h"
#include "shared/widgets/error_widget.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/utils/async.h"
#include "shared/widgets/snackbar_utils.h"
#include "shared/theme/app_fonts.h"

#include "fake_backend.h"
#include "screen_harness.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {
// Packs the failure as an exception_ptr, the form that both showErrorSnackBar and AppErrorWidget
// take here. The status decides what the tests expect: 401 offers no retry, while 502 brings a
// retry button in the error view.
std::exception_ptr badResponse(int status)
{
    ApiResponse r;
    r.statusCode = status;
    return std::make_exception_ptr(ApiError(ApiErrorKind::BadResponse, "x", r));
}

// findChildren searches at any depth and does not ask for visibility, so hidden labels are listed
// too. Callers use contains() on the list, which compares whole strings: a label reading "Fehler
// beim Speichern" does not count as "Fehler".
QStringList texts(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        out << l->text();
    return out;
}

// A screen that loads something when shown, as every screen does.
class LoadingScreen : public QWidget {
public:
    // The request starts in the constructor, before the widget is shown. m_finished is set in the
    // initialiser list because load() reads it as soon as the body calls it. The flag has to
    // outlive the request, not just the widget.
    explicit LoadingScreen(bool* finishedFlag) : m_finished(finishedFlag) { spawn(load(), "LoadingScreen"); }
    QString shown;

private:
    QCoro::Task<> load()
    {
        // Lives in the coroutine's frame and turns null when the widget is destroyed, so it can
        // still be asked after the wait, when `this` may dangle.
        const QPointer self(this);
        bool* finished = m_finished;  // not a member access after the wait
        // Held by the coroutine, not by the widget, so deleting the widget does not take the
        // client away from a request under way.
        auto client = std::make_shared<ApiClient>();
        const ApiResponse r = co_await client->get("/api/pos/slow");
        *finished = true;
        // The flag is set before this check, so a test learns that the coroutine resumed even if
        // the widget is gone. Members such as `shown` may be touched only past this point.
        if (!self)
            co_return;  // closed while we waited
        shown = r.data["name"].toString();
    }
    bool* m_finished;
};
}  // namespace

class FeedbackWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { loadAppFonts(); }
    void init() { m_platform = std::make_unique<TestPlatform>(); }
    void cleanup() { m_platform.reset(); }

    void toastReplacesWhatIsShown()
    {
        QWidget window;
        ScreenHarness h(&window, QSize(1024, 700));
        SnackBarHost* host = SnackBarHost::of(&window);
        SnackBar a;
        a.text = QStringLiteral("erste");
        host->show(a);
        SnackBar b;
        b.text = QStringLiteral("zweite");
        host->show(b);
        // The first bar stays in view and the second waits behind it, hence a queue of 1. The
        // toast below clears both at once, unlike a further show().
        QCOMPARE(host->current()->text(), QStringLiteral("erste"));
        QCOMPARE(host->queued(), 1);

        showAppToast(&window, QStringLiteral("Gespeichert"), ToastType::success);
        QCOMPARE(host->queued(), 0);
        QCOMPARE(host->current()->objectName(), QStringLiteral("appToast"));
        QVERIFY(texts(host->current()).contains(QStringLiteral("Gespeichert")));
        h.settle(300);
        h.save(QStringLiteral("toast_success"));

        showAppToast(&window, QStringLiteral("Fehler beim Speichern"), ToastType::error);
        QVERIFY(texts(host->current()).contains(QStringLiteral("Fehler beim Speichern")));
        // The error toast lasts 2000 ms from its own showing: after 1999 ms it is still there, and
        // one more millisecond ends it.
        m_platform->clock().advance(1999ms);
        QVERIFY(host->current());
        m_platform->clock().advance(1ms);
        processEvents(5);
        QVERIFY(!host->current());
    }

    void toastWidthFollowsTheScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        // Up to 392 px the toast fills the screen less 16 px on each side; from 393 px it is 360
        // wide and sits 16 px from the right edge. Both rules give 360 at the border, so only the
        // left edge tells them apart: 16 against 393 - 360 - 16 = 17.
        QTest::newRow("392 narrow") << 392 << 392 - 32 << 16;
        QTest::newRow("393 wide") << 393 << 360 << 393 - 360 - 16;
        QTest::newRow("till") << 1280 << 360 << 1280 - 376;
    }
    void toastWidthFollowsTheScreen()
    {
        QFETCH(int, screen);
        QFETCH(int, width);
        QFETCH(int, left);
        QWidget window;
        ScreenHarness h(&window, QSize(screen, 700));
        showAppToast(&window, QStringLiteral("Hallo"), ToastType::info);
        h.settle(300);
        SnackBarHost* host = SnackBarHost::of(&window);
        QCOMPARE(host->current()->width(), width);
        QCOMPARE(host->geometry().left(), left);
        // QRect::bottom() is one less than the real lower edge, so 1 is added before comparing
        // with 700 - 16 = 684.
        QCOMPARE(host->geometry().bottom() + 1, 700 - 16);
    }

    void snackBarsBecomeToastsByColour_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("type");
        QTest::newRow("red") << QColor(0xF44336) << int(ToastType::error);
        QTest::newRow("red 700") << QColor(0xD32F2F) << int(ToastType::error);
        QTest::newRow("orange") << QColor(0xFF9800) << int(ToastType::warning);
        QTest::newRow("green 700") << QColor(0x388E3C) << int(ToastType::success);
        QTest::newRow("blue") << QColor(0x2196F3) << int(ToastType::info);
    }
    void snackBarsBecomeToastsByColour()
    {
        QFETCH(QColor, color);
        QFETCH(int, type);
        QCOMPARE(int(toastTypeForColor(color)), type);
        // A bar without a colour counts as info.
        QCOMPARE(toastTypeForColor(std::nullopt), ToastType::info);
    }

    void snackBarWithContentKeepsItsContent()
    {
        QWidget window;
        ScreenHarness h(&window, QSize(1024, 700));
        SnackBar bar;
        bar.background = QColor(0x2196F3);
        bar.duration = 4000ms;
        bar.actionLabel = QStringLiteral("Rückgängig");  // dropped in a toast
        bar.content = [] {
            auto* l = new QLabel(QStringLiteral("eigener Inhalt"));
            l->setObjectName(QStringLiteral("custom"));
            return l;
        };
        showAppToastFromSnackBar(&window, bar);
        SnackBarHost* host = SnackBarHost::of(&window);
        QVERIFY(host->current()->findChild<QLabel*>(QStringLiteral("custom")));
        QVERIFY(!host->current()->findChild<QAbstractButton*>(QStringLiteral("snackBarAction")));
        // The bar's own duration carries over to the toast, so it is gone after these 4000 ms.
        m_platform->clock().advance(4000ms);
        processEvents(5);
        QVERIFY(!host->current());
    }

    void errorBarWithoutRetryStaysUntilOk()
    {
        QWidget window;
        ScreenHarness h(&window, QSize(1024, 700));
        showErrorSnackBar(&window, badResponse(401));
        SnackBarHost* host = SnackBarHost::of(&window);
        QVERIFY(texts(host->current()).contains(QStringLiteral("Nicht autorisiert")));
        h.save(QStringLiteral("error_snackbar_401"));
        // Far beyond the 5 s after which a retryable failure leaves; this one waits for the OK
        // button.
        m_platform->clock().advance(60s);
        processEvents(5);
        QVERIFY(host->current());
        auto* ok = host->current()->findChild<QAbstractButton*>(QStringLiteral("snackBarAction"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        ok->click();
        processEvents(5);
        QVERIFY(!host->current());

        // a retryable failure goes after 5 s, and bars queue up behind each other
        showErrorSnackBar(&window, badResponse(502));
        showErrorSnackBar(&window, badResponse(504));
        QCOMPARE(host->queued(), 1);
        m_platform->clock().advance(5s);
        processEvents(5);
        QVERIFY(texts(host->current()).contains(QStringLiteral("Fehler")));
    }

    // A bar that stays sits in a strip of its own: the content above it
    // ends over it, also when the bar grows on a narrow window; a passing
    // bar floats; when the last staying bar goes, the window's own margins
    // come back.
    void aBarThatStaysTakesItsRoom()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* list = new QWidget;
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(list, 1);
        auto* button = new QPushButton(QStringLiteral("Bezahlen"));
        layout->addWidget(button);
        // Four different, non-zero margins, so that restoring them can be told from clearing them
        // or mixing up the sides.
        window.setContentsMargins(3, 4, 5, 6);
        ScreenHarness h(&window, QSize(1024, 700));
        SnackBarHost* host = SnackBarHost::of(&window);
        // The button's place before any bar is shown; later checks at the same window size compare
        // against it.
        const int bottom = button->geometry().bottom();
        // Apart from the text, the action label is all that sets this bar apart from the passing
        // one at the end, which reserves no room.
        auto staying = [](const QString& text) {
            SnackBar bar;
            bar.text = text;
            bar.actionLabel = QStringLiteral("Anzeigen");
            return bar;
        };
        // Widget positions are mapped into the window first, because geometry() is relative to the
        // parent.
        auto clearOf = [&](const char* when) {
            const QRect bar = host->geometry();
            for (QWidget* w : std::initializer_list<QWidget*>{list, button}) {
                const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
                QVERIFY2(r.bottom() < bar.top() && !r.intersects(bar),
                         qPrintable(QStringLiteral("%1: %2 ends at %3, the bar starts at %4")
                                        .arg(QLatin1String(when), w->metaObject()->className())
                                        .arg(r.bottom())
                                        .arg(bar.top())));
            }
        };

        host->show(staying(QStringLiteral("Neue Bestellung")));
        host->show(staying(QStringLiteral("Noch eine Bestellung, mit einem Text, der auf einem schmalen Fenster umbricht")));
        h.settle();
        // The reserved strip is taller than the host, which leaves a gap around the bar.
        QVERIFY(host->reservedHeight() > host->geometry().height());
        clearOf("wide");
        // Closes the first bar, so the longer one moves up from the queue before the window is
        // narrowed to make it wrap.
        host->current()->triggerAction();
        h.settle();
        window.resize(360, 700);
        h.settle();
        QVERIFY(host->current()->height() > 60);  // two lines
        clearOf("narrow, wrapped");
        h.save(QStringLiteral("snackbar_staying_narrow"));

        // Swiped away: the content reaches the bottom again.
        host->current()->triggerAction();
        h.settle();
        QVERIFY(!host->current());
        QCOMPARE(host->reservedHeight(), 0);
        QCOMPARE(window.contentsMargins(), QMargins(3, 4, 5, 6));
        // Back to the first size, otherwise the button's bottom could not be compared with the
        // recorded one.
        window.resize(1024, 700);
        h.settle();
        QCOMPARE(button->geometry().bottom(), bottom);

        // A passing bar takes no room.
        SnackBar passing;
        passing.text = QStringLiteral("Gespeichert");
        host->show(passing);
        h.settle();
        QCOMPARE(host->reservedHeight(), 0);
        QCOMPARE(button->geometry().bottom(), bottom);
    }

    void errorViewOffersRetryOnlyWhereItHelps()
    {
        int retried = 0, changed = 0;
        // A retry callback is passed here too, yet no retry button may appear: the kind of failure
        // decides, not the callback. The action button does not depend on that and shows in both
        // views.
        auto* view401 = new AppErrorWidget(badResponse(401), [&] { ++retried; }, QStringLiteral("Tischplan laden"),
                                           QStringLiteral("Server wechseln"), [&] { ++changed; });
        ScreenHarness h(view401, QSize(1024, 768));
        QVERIFY(!view401->findChild<QAbstractButton*>(QStringLiteral("retryButton")));
        auto* action = view401->findChild<QAbstractButton*>(QStringLiteral("actionButton"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Server wechseln"));
        action->click();
        QCOMPARE(changed, 1);
        QVERIFY(texts(view401).contains(QStringLiteral("Kontext: Tischplan laden")));
        delete view401;

        auto* view502 = new AppErrorWidget(badResponse(502), [&] { ++retried; }, QStringLiteral("Tischplan laden"),
                                           QStringLiteral("Server wechseln"), [&] { ++changed; });
        ScreenHarness h2(view502, QSize(1024, 768));
        h2.settle(600);
        h2.save(QStringLiteral("error_view_502"));
        view502->findChild<QAbstractButton*>(QStringLiteral("retryButton"))->click();
        QCOMPARE(retried, 1);
        QVERIFY(view502->findChild<QAbstractButton*>(QStringLiteral("actionButton")));
        delete view502;
    }

    void screenClosedWhileItsRequestIsPendingIsSafe()
    {
        FakeBackend backend;
        // Must come before the screens are made, since their constructor already sends the
        // request.
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        Response slow = Response::json({{"name", "Tisch 4"}});
        // Leaves time to delete the screen between the arrival of the request and its answer.
        slow.delayMs = 150;
        backend.route("GET", "/api/pos/slow", slow);

        bool finished = false;
        auto* screen = new LoadingScreen(&finished);
        // Once the backend has seen the request, the deletion below falls into the wait for the
        // answer.
        QTRY_VERIFY(!backend.requests().empty());
        delete screen;  // the router throws pages away like this
        // Proves that the coroutine ran on after its widget was deleted, up to the null check.
        QTRY_VERIFY(finished);
        processEvents(20);

        bool finished2 = false;
        LoadingScreen kept(&finished2);
        // load() sets the flag before `shown`, but does not suspend in between, so both are set
        // when the event loop returns here.
        QTRY_VERIFY(finished2);
        QCOMPARE(kept.shown, QStringLiteral("Tisch 4"));
        // The address outlives the test and cleanup() does not reset it, so it is cleared here.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

private:
    // Renewed for each test, so no time advanced in one carries over to the next; it is dropped
    // after the test's local widgets are gone.
    std::unique_ptr<TestPlatform> m_platform;
};

VPOS_TEST_MAIN(FeedbackWidgetsTest)
#include "test_feedback_widgets.moc"
