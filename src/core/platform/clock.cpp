/*
 * Provides timers and waits on two clocks: the system's, built on QTimer, and a fake one whose
 * time moves only in advance(). delay() and singleShot() use createTimer() alone, so they work the
 * same on both. Fake timers enter themselves into the clock's m_due, ordered by due time;
 * advance() takes them out one by one, sets the time and fires them.
 */
#include "core/platform/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

#include <algorithm>

namespace vpos::platform {

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(QObject* parent) : Timer(parent)
    {
        m_timer.setTimerType(Qt::CoarseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(milliseconds interval) override
    {
        // Read at each start, so a change of m_singleShot on a running timer counts only from the
        // next start.
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

}  // namespace

QCoro::Task<> Clock::delay(milliseconds duration)
{
    // The coroutine resumes from the timer's own signal: delete it later, not
    // while it is still delivering.
    std::unique_ptr<Timer, LaterDeleter> timer(createTimer(nullptr));
    timer->setSingleShot(true);
    timer->start(duration);
    co_await qCoro(timer.get(), &Timer::timeout);
}

// The timer is created with context as parent, so destroying context first drops the call.
void Clock::singleShot(milliseconds duration, QObject* context, std::function<void()> fn)
{
    Timer* timer = createTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
        // Requested before fn runs, because fn may destroy context and the timer with it.
        timer->deleteLater();
        fn();
    });
    timer->start(duration);
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }
Timer* SystemClock::createTimer(QObject* parent) { return new QtTimer(parent); }

// --- FakeClock ---

class FakeTimer final : public Timer {
public:
    FakeTimer(FakeClock* clock, QObject* parent) : Timer(parent), m_clock(clock), m_clockAlive(clock->m_alive) {}
    ~FakeTimer() override { unschedule(); }

    void start(milliseconds interval) override
    {
        unschedule();
        m_interval = std::max<qint64>(0, interval.count());
        schedule();
    }
    void stop() override { unschedule(); }
    bool isActive() const override { return m_scheduled; }

    // Called by advance() after it has removed the entry from m_due. A repeating timer is entered
    // again before the signal, so a slot can still stop it; no member is touched afterwards, as a
    // slot may delete the timer.
    void fire()
    {
        m_scheduled = false;
        if (!m_singleShot)
            schedule();
        Q_EMIT timeout();
    }

private:
    void schedule()
    {
        // A timer that outlived its clock (a request still in flight after a
        // test's platform went away) never fires.
        if (!*m_clockAlive)
            return;
        // The sequence number breaks ties: timers due at the same moment fire in the order they
        // were scheduled. At 1000 ms elapsed, an interval of 500 gives the due time 1500.
        m_key = {m_clock->m_elapsedMs + m_interval, m_clock->m_sequence++};
        m_clock->m_due.emplace(m_key, this);
        m_scheduled = true;
    }
    void unschedule()
    {
        if (!m_scheduled || !*m_clockAlive)
            return;
        auto [first, last] = m_clock->m_due.equal_range(m_key);
        for (auto it = first; it != last; ++it) {
            if (it->second == this) {
                m_clock->m_due.erase(it);
                break;
            }
        }
        m_scheduled = false;
    }

    FakeClock* m_clock;
    std::shared_ptr<bool> m_clockAlive;
    qint64 m_interval = 0;
    std::pair<qint64, std::uint64_t> m_key{};
    bool m_scheduled = false;
};

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

// Timers share this flag and check it before they touch the clock, so they may outlive it.
FakeClock::~FakeClock() { *m_alive = false; }

Timer* FakeClock::createTimer(QObject* parent) { return new FakeTimer(this, parent); }

void FakeClock::advance(milliseconds by)
{
    // Coroutines waiting for a timer resume through the event loop; let them
    // run at the moment their timer fired.
    // (each hop of a resumption posts one more event, so run several passes).
    auto settle = [] {
        if (!QCoreApplication::instance())
            return;
        for (int pass = 0; pass < 8; ++pass) {
            QCoreApplication::sendPostedEvents();
            // Asked for by type, because objects given to deleteLater() can otherwise wait until
            // control returns to an event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const qint64 target = m_elapsedMs + by.count();
    // The queue is read afresh on each pass, so timers started by a slot or a resumed coroutine
    // still fire in this call if due by the target. With a repeating 100 ms timer, advancing by
    // 250 fires at 100 and 200, then the time ends at 250.
    while (!m_due.empty() && m_due.begin()->first.first <= target) {
        auto it = m_due.begin();
        const qint64 at = it->first.first;
        FakeTimer* timer = it->second;
        // Removed before firing, since fire() may enter the timer again under a new key.
        m_due.erase(it);
        m_now = m_now.addMSecs(at - m_elapsedMs);
        m_elapsedMs = at;
        timer->fire();
        settle();
    }
    m_now = m_now.addMSecs(target - m_elapsedMs);
    m_elapsedMs = target;
}

int FakeClock::activeTimerCount() const { return int(m_due.size()); }

bool FakeClock::isArmed(QStringView timerName) const
{
    return std::any_of(m_due.begin(), m_due.end(), [&](const auto& due) { return due.second->objectName() == timerName; });
}

}  // namespace vpos::platform
