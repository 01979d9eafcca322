#include "core/utils/log.h"
#include "shared/screen/screen_task.h"

#include "await.h"
#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QtTest>

#include <QCoroSignal>
#include <QCoroTimer>

using namespace vpos;
using namespace vpos::test;

namespace {

// What a screen awaits: the answer comes when the test says so.
class Answer : public QObject {
    Q_OBJECT
public:
    void give(int value)
    {
        m_value = value;
        m_given = true;
        Q_EMIT given();
    }
    void fail()
    {
        m_failed = true;
        Q_EMIT given();
    }
    QCoro::Task<int> wait()
    {
        if (!m_given && !m_failed)
            co_await qCoro(this, &Answer::given);
        if (m_failed)
            throw std::runtime_error("Speicher voll");
        co_return m_value;
    }

Q_SIGNALS:
    void given();

private:
    int m_value = 0;
    bool m_given = false;
    bool m_failed = false;
};

// Counts how often it was destroyed: the locals of a coroutine that ended.
struct Probe {
    explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
    Probe(Probe&& other) noexcept : m_destroyed(std::exchange(other.m_destroyed, nullptr)) {}
    ~Probe()
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    int* m_destroyed;
};

// A screen with the usual steps: a load that a newer load replaces, and a
// busy step that may fail.
class Screen : public QObject {
    Q_OBJECT
public:
    explicit Screen(Answer* answer) : m_answer(answer) {}
    QStringList shown;
    int localsDestroyed = 0;
    BusyFlag busy{[this](bool b) { busyChanges << b; }};
    QList<bool> busyChanges;
    LoadSlot loads;

    ScreenTask load(LoadTicket ticket, QString name)
    {
        Probe probe(&localsDestroyed);
        const int value = co_await m_answer->wait();
        shown << name + QLatin1Char('=') + QString::number(value);  // touches the screen: only while it lives
    }
    ScreenTask step(QString name)
    {
        const BusyHold hold = busy.hold();
        if (!hold) {
            shown << name + QStringLiteral(" refused");
            co_return;
        }
        const int value = co_await m_answer->wait();  // a failure escapes: logged, busy ends
        shown << name + QLatin1Char('=') + QString::number(value);
    }
    ScreenTask caught()
    {
        try {
            co_await m_answer->wait();
        } catch (const std::exception& e) {
            shown << QStringLiteral("caught ") + QString::fromUtf8(e.what());
        }
    }

private:
    Answer* m_answer;
};

}  // namespace

class ScreenTaskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_lines.clear();
        setLogSink([this](const QString& line) { m_lines << line; });
    }
    void cleanup()
    {
        setLogSink(nullptr);
        m_platform.reset();
    }

    void aTaskRunsOnWhileItsObjectLives()
    {
        Answer answer;
        Screen screen(&answer);
        screen.load(screen.loads.next(), QStringLiteral("a"));
        QVERIFY(screen.shown.isEmpty());
        answer.give(7);
        QTRY_COMPARE(screen.shown, QStringList{QStringLiteral("a=7")});
        QCOMPARE(screen.localsDestroyed, 1);
    }

    // The object goes while the task waits: the task ends at the await, its
    // locals are destroyed, nothing after the await runs (not even a catch
    // block), nothing is logged; also when the awaited work fails afterwards.
    void aTaskEndsAtTheAwaitWhenItsObjectIsGone_data()
    {
        QTest::addColumn<bool>("answerFails");
        QTest::newRow("answer arrives") << false;
        QTest::newRow("answer fails") << true;
    }
    void aTaskEndsAtTheAwaitWhenItsObjectIsGone()
    {
        QFETCH(bool, answerFails);
        Answer answer;
        int destroyed = 0;
        struct Holder : QObject {
            int* counter = nullptr;
            ScreenTask wait(Answer* a)
            {
                Probe probe(counter);
                try {
                    co_await a->wait();
                } catch (const std::exception&) {
                    qFatal("a catch block ran for a destroyed object");
                }
                qFatal("ran past the await of a destroyed object");
            }
        };
        auto* holder = new Holder;
        holder->counter = &destroyed;
        holder->wait(&answer);
        delete holder;
        QCOMPARE(destroyed, 0);  // still suspended
        if (answerFails)
            answer.fail();
        else
            answer.give(3);
        QTRY_COMPARE(destroyed, 1);  // ended at the await
        processEvents(20);
        QVERIFY2(m_lines.isEmpty(), qPrintable(m_lines.join(QLatin1Char('\n'))));
    }

    // A newer load supersedes an older one: only the newest one renders, the
    // older one ends at its await.
    void aSupersededLoadIsDropped()
    {
        Answer answer;
        Screen screen(&answer);
        screen.load(screen.loads.next(), QStringLiteral("first"));
        screen.load(screen.loads.next(), QStringLiteral("second"));
        answer.give(5);
        QTRY_COMPARE(screen.localsDestroyed, 2);
        QCOMPARE(screen.shown, QStringList{QStringLiteral("second=5")});

        // a cancelled slot drops its load too
        Answer later;
        Screen other(&later);
        other.load(other.loads.next(), QStringLiteral("x"));
        other.loads.cancel();
        later.give(1);
        QTRY_COMPARE(other.localsDestroyed, 1);
        QVERIFY(other.shown.isEmpty());
    }

    // Busy holds one step at a time and ends on every way out, a failure
    // included; the failure is logged with the technical text.
    void busyEndsOnEveryExit()
    {
        Answer answer;
        Screen screen(&answer);
        screen.step(QStringLiteral("one"));
        QVERIFY(screen.busy.isBusy());
        screen.step(QStringLiteral("two"));
        QCOMPARE(screen.shown, QStringList{QStringLiteral("two refused")});
        answer.fail();
        QTRY_VERIFY(!screen.busy.isBusy());
        QCOMPARE(screen.busyChanges, (QList<bool>{true, false}));
        QCOMPARE(m_lines, QStringList{QStringLiteral("[Screen] ❌ Speicher voll")});

        Answer again;
        Screen next(&again);
        next.step(QStringLiteral("three"));
        again.give(2);
        QTRY_COMPARE(next.shown, QStringList{QStringLiteral("three=2")});
        QVERIFY(!next.busy.isBusy());
    }

    // A hold that outlives its flag (the screen went while the step waited) changes nothing.
    void aHoldOutlivingItsFlagIsHarmless()
    {
        Answer answer;
        auto* screen = new Screen(&answer);
        screen->step(QStringLiteral("one"));
        delete screen;
        answer.give(1);
        processEvents(20);
        QVERIFY(m_lines.isEmpty());
    }

    // A caught failure stays in the task; other awaitables (a timer, a signal) are guarded too.
    void failuresCanBeCaughtAndAnyAwaitableIsGuarded()
    {
        Answer answer;
        Screen screen(&answer);
        screen.caught();
        answer.fail();
        QTRY_COMPARE(screen.shown, QStringList{QStringLiteral("caught Speicher voll")});

        struct Timed : QObject {
            bool ran = false;
            ScreenTask wait()
            {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(10);
                co_await timer;
                ran = true;
            }
        };
        auto* timed = new Timed;
        timed->wait();
        QTRY_VERIFY(timed->ran);
        delete timed;
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    QStringList m_lines;
};

VPOS_TEST_MAIN(ScreenTaskTest)
#include "test_screen_task.moc"
