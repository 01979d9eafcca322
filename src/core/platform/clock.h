#pragma once
#include <QDateTime>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace vpos::platform {

using std::chrono::milliseconds;

// A timer made by a Clock. Repeats unless single-shot; owned like any QObject.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

Q_SIGNALS:
    void timeout();

protected:
    bool m_singleShot = false;
};

// Deletes a QObject through the event loop (for unique_ptr).
struct LaterDeleter {
    void operator()(QObject* o) const
    {
        if (o)
            o->deleteLater();
    }
};

// Wall time and timers. Screens and services take their timers from here so
// that tests can move time on without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // A new stopped timer owned by parent (may be null: then the caller owns it).
    virtual Timer* createTimer(QObject* parent) = 0;

    // Completes after the given time; never blocks the event loop.
    QCoro::Task<> delay(milliseconds duration);
    // Runs fn once after the delay, unless context has been destroyed by then.
    void singleShot(milliseconds duration, QObject* context, std::function<void()> fn);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    Timer* createTimer(QObject* parent) override;
};

// Time stands still until advance() moves it; due timers fire in order of
// their deadlines, each at its own moment of the fake time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    Timer* createTimer(QObject* parent) override;

    void setNow(const QDateTime& now) { m_now = now; }
    void advance(milliseconds by);
    int activeTimerCount() const;
    // Whether a timer with this object name is running (tests wait for a
    // pause to be armed before they move the time on).
    bool isArmed(QStringView timerName) const;

private:
    friend class FakeTimer;
    QDateTime m_now;
    qint64 m_elapsedMs = 0;
    std::uint64_t m_sequence = 0;
    // deadline (ms since construction), sequence -> timer
    std::multimap<std::pair<qint64, std::uint64_t>, class FakeTimer*> m_due;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vpos::platform
