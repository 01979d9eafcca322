// Work the application owns runs to its end when its screen goes; what it
// has to say reaches the screen while it is shown and the window-level
// notice after; a keyed run runs once at a time.
#include "core/providers/app_runs_provider.h"
#include "core/utils/log.h"
#include "shared/screen/screen_link.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "test_main.h"
#include "test_platform.h"

#include <QPointer>
#include <QtTest>

#include <QCoroSignal>

using namespace vpos;

namespace {

// The answer of a request the test gives when it likes.
class Gate : public QObject {
    Q_OBJECT
public:
    void open()
    {
        // The flag is set before the signal, so code that resumes inside the emit and waits again
        // passes straight through instead of sleeping for a signal already sent.
        m_open = true;
        Q_EMIT opened();
    }
    // The coroutine keeps only the raw this pointer, so the caller must hold the Gate until the
    // wait has ended.
    QCoro::Task<> wait()
    {
        // A signal wait sees only later emissions; without this check, waiting on a gate that is
        // already open would never end.
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

class Page : public QWidget {
public:
    using QWidget::QWidget;
    // Holds one entry per result delivered through the ScreenLink, in order of arrival.
    QStringList shown;
};

// A run as a screen would post it: waits for its request, then tells the
// page (while it exists) and the cashier.
QCoro::Task<> book(std::shared_ptr<Gate> request, ScreenLink<Page> page, std::shared_ptr<bool> booked)
{
    // The parameters are taken by value and live in the coroutine frame, so the gate and the flag
    // survive this suspension whatever the caller drops.
    co_await request->wait();
    *booked = true;
    page.with([](Page& p, const QString& text) { p.shown << text; }, QStringLiteral("gebucht"));
    page.notify(Notice{QStringLiteral("Gebucht"), NoticeKind::success});
}

// The throw comes after the wait, so with a closed gate the error arises in a resumed run and not
// during the call to start().
QCoro::Task<> fail(std::shared_ptr<Gate> request)
{
    co_await request->wait();
    throw std::runtime_error("disk full");
}

}  // namespace

class TestAppRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and cleanup() after it, so no test inherits
    // platform state from the one before.
    void init() { m_platform = std::make_unique<test::TestPlatform>(); }
    void cleanup() { m_platform.reset(); }

    void aRunEndsAfterItsScreenAndTellsTheWindow()
    {
        state::ProviderContainer container;
        auto runs = container.read(appRunsProvider);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QList<Notice> posted;
        connect(runs.get(), &AppRuns::noticePosted, &window, [&](const Notice& n) { posted << n; });

        auto request = std::make_shared<Gate>();
        auto booked = std::make_shared<bool>(false);
        QPointer<Page> page = new Page(&window);
        runs->start(book(request, ScreenLink<Page>(page, runs), booked), "Test");
        // The gate is still closed, so the run has started but cannot have finished.
        QCOMPARE(runs->running(), 1);

        delete page;             // the screen goes while the request runs
        request->open();
        // Processes events while it polls the count; the checks below hold only once the run has
        // ended.
        QTRY_COMPARE(runs->running(), 0);
        QVERIFY(*booked);        // the work went through
        // With its page deleted, the notice has no screen to appear on and arrives through
        // noticePosted, exactly once.
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().text, QStringLiteral("Gebucht"));
        QCOMPARE(posted.first().kind, NoticeKind::success);
    }

    // Counterpart of the test above: the page stays alive, so both the callback and the notice
    // reach it.
    void whileTheScreenIsShownItHearsTheResult()
    {
        state::ProviderContainer container;
        auto runs = container.read(appRunsProvider);
        QWidget window;
        window.resize(800, 600);
        window.show();
        int posted = 0;
        connect(runs.get(), &AppRuns::noticePosted, &window, [&] { ++posted; });
        auto request = std::make_shared<Gate>();
        auto* page = new Page(&window);
        runs->start(book(request, ScreenLink<Page>(page, runs), std::make_shared<bool>(false)), "Test");
        request->open();
        QTRY_COMPARE(runs->running(), 0);
        QCOMPARE(page->shown, QStringList{QStringLiteral("gebucht")});
        QCOMPARE(posted, 0);     // shown on the page's window, not handed on
        // Checked first because the next line dereferences it; a failed QVERIFY leaves the test
        // function.
        QVERIFY(SnackBarHost::of(page)->current());
        QCOMPARE(SnackBarHost::of(page)->current()->text(), QStringLiteral("Gebucht"));
    }

    void aKeyedRunRunsOnceAtATime()
    {
        state::ProviderContainer container;
        auto runs = container.read(appRunsProvider);
        QList<QPair<QString, bool>> changes;
        connect(runs.get(), &AppRuns::runningChanged, runs.get(),
                [&](const QString& key, bool running) { changes << qMakePair(key, running); });
        auto first = std::make_shared<Gate>();
        auto second = std::make_shared<Gate>();
        int made = 0;
        // Two steps: the outer call only binds a gate, and the inner one counts and creates the
        // task. So made rises only when start() really calls the factory it was given.
        const auto making = [&made](std::shared_ptr<Gate> gate) {
            return [&made, gate] {
                ++made;
                return gate->wait();
            };
        };
        QVERIFY(runs->start(QStringLiteral("closing:wien"), making(first), "Test"));
        QVERIFY(runs->isRunning(QStringLiteral("closing:wien")));
        // A second tap: refused before its work is made, so nothing of it has begun.
        QVERIFY(!runs->start(QStringLiteral("closing:wien"), making(second), "Test"));
        QCOMPARE(made, 1);
        // The refused start never touched the second gate, so this run can use it. Both keys are
        // now running side by side.
        QVERIFY(runs->start(QStringLiteral("closing:graz"), making(second), "Test"));    // another key runs
        first->open();
        second->open();
        QTRY_COMPARE(runs->running(), 0);
        QVERIFY(!runs->isRunning(QStringLiteral("closing:wien")));
        // The first gate is already open, so this run's wait returns without suspending; a key
        // must also be freed after such a run.
        QVERIFY(runs->start(QStringLiteral("closing:wien"), making(first), "Test"));     // free again
        QTRY_COMPARE(runs->running(), 0);
        // Two accepted starts for this key give two true and two false entries. The refused start
        // adds none, and the other key's entries differ in their string.
        QCOMPARE(changes.count(qMakePair(QStringLiteral("closing:wien"), true)), 2);
        QCOMPARE(changes.count(qMakePair(QStringLiteral("closing:wien"), false)), 2);
    }

    void aFailureThatEscapesIsToldInGermanAndLogged()
    {
        state::ProviderContainer container;
        auto runs = container.read(appRunsProvider);
        QList<Notice> posted;
        connect(runs.get(), &AppRuns::noticePosted, runs.get(), [&](const Notice& n) { posted << n; });
        QStringList logged;
        setLogSink([&](const QString& line) { logged << line; });
        auto request = std::make_shared<Gate>();
        // The second argument comes back as the bracketed tag of the log line checked below.
        runs->start(fail(request), "ClosingScreen");
        request->open();
        QTRY_COMPARE(runs->running(), 0);
        setLogSink(nullptr);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().kind, NoticeKind::error);
        QVERIFY(!posted.first().text.contains(QStringLiteral("disk full")));   // no developer text on screen
        // The filters are chained, so a single line must carry both the tag and the exception
        // text.
        QVERIFY(!logged.filter(QStringLiteral("[ClosingScreen] ❌")).filter(QStringLiteral("disk full")).isEmpty());
    }

    void theRunsOutliveTheirContainer()
    {
        auto request = std::make_shared<Gate>();
        // A weak pointer, since a shared one kept here would itself hold the object and prove
        // nothing.
        std::weak_ptr<AppRuns> weak;
        {
            state::ProviderContainer container;
            auto runs = container.read(appRunsProvider);
            weak = runs;
            runs->start(request->wait(), "Test");
        }
        // Container and local pointer are both gone by now, while the closed gate keeps the run
        // unfinished.
        QVERIFY(!weak.expired());   // held by the run
        request->open();
        // The run must also let go when it ends, or the object would never be freed.
        QTRY_VERIFY(weak.expired());
    }

    void aTitledNoticeMustBeAcknowledged()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        // The fourth field is the title; with it set, the notice opens as an overlay dialog.
        showNotice(&window, Notice{QStringLiteral("Die Zahlung ist genehmigt, aber nicht gebucht."), NoticeKind::error,
                                   std::chrono::milliseconds(4000), QStringLiteral("Kartenzahlung ohne Rechnung")});
        QTRY_VERIFY(OverlayDialog::topmost(&window));
        QCOMPARE(OverlayDialog::topmost(&window)->objectName(), QStringLiteral("appNotice"));
    }

private:
    std::unique_ptr<test::TestPlatform> m_platform;
};

VPOS_TEST_MAIN(TestAppRuns)
#include "test_app_runs.moc"
