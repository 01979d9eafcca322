/*
 * Tracks coroutines that run independently of their caller. Both start overloads count the run
 * before spawning run(), which awaits the work, turns an escaping exception into a log line and a
 * notice, and ends in finished(), where the count and key are released.
 */
#include "core/utils/app_runs.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <exception>

namespace vpos {

void AppRuns::start(QCoro::Task<> work, const char* component)
{
    ++m_running;
    spawn(run(shared_from_this(), std::move(work), QString(), component), component);
}

bool AppRuns::start(const QString& key, const std::function<QCoro::Task<>()>& make, const char* component)
{
    if (m_keys.contains(key)) {
        log(component, QStringLiteral("⚠️ %1 is still running, not started again").arg(key));
        return false;
    }
    // Entered before the spawn, because work that never suspends reaches finished() within that
    // call; a key inserted afterwards would stay taken.
    m_keys.insert(key);
    ++m_running;
    Q_EMIT runningChanged(key, true);
    // Made inside the run, so that a failure while making it is caught and
    // told like one of the work.
    spawn(run(shared_from_this(), [](std::function<QCoro::Task<>()> make) -> QCoro::Task<> { co_await make(); }(make), key,
              component),
          component);
    return true;
}

void AppRuns::post(const Notice& notice)
{
    Q_EMIT noticePosted(notice);
}

QCoro::Task<> AppRuns::run(std::shared_ptr<AppRuns> self, QCoro::Task<> work, QString key, const char* component)
{
    try {
        co_await std::move(work);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log(component, QStringLiteral("❌ ") + errorText(error));
        self->post(Notice{ErrorHandler::userMessage(error), NoticeKind::error});
    }
    self->finished(key);
}

void AppRuns::finished(const QString& key)
{
    if (!key.isEmpty()) {
        // Removed before the signal, so a directly connected slot can already start the same key
        // again.
        m_keys.remove(key);
        Q_EMIT runningChanged(key, false);
    }
    if (--m_running == 0)
        Q_EMIT idle();
}

}  // namespace vpos
