/*
 * Keeps the open time entries of the staff and changes them only after the service has confirmed a
 * clock-in or clock-out. Durations are computed from an entry's start at each call, not stored. A
 * changed server URL makes a new service, and that a new notifier without open entries.
 */
#include "core/providers/time_tracking_provider.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/server_config_provider.h"
#include "core/utils/log.h"

#include <algorithm>

namespace vpos {

namespace {
void note(const QString& message)
{
    log("TimeTrackingNotifier", message);
}
}  // namespace

// The pointer leads into openEntries and is good only until the state is replaced.
const TimeEntry* TimeTrackingState::entryFor(const QString& staffId) const
{
    for (const TimeEntry& entry : openEntries) {
        if (entry.staffId == staffId)
            return &entry;
    }
    return nullptr;
}

TimeTrackingNotifier::TimeTrackingNotifier(std::shared_ptr<TimeTrackingService> service)
    : StateNotifier(TimeTrackingState{}), m_service(std::move(service))
{
}

// Counts calls instead of setting a flag: with two running, the first to finish takes the count
// from 2 to 1 and isLoading stays true. Each +1 needs its -1, on the error path too.
void TimeTrackingNotifier::setLoading(int delta)
{
    m_running += delta;
    TimeTrackingState next = state();
    next.isLoading = m_running > 0;
    setState(std::move(next));
}

QCoro::Task<> TimeTrackingNotifier::clockIn(QString branchId, QString staffId)
{
    auto self = sharedAs<TimeTrackingNotifier>();
    auto service = m_service;
    setLoading(+1);
    try {
        const QString timeEntryId = co_await service->clockIn(branchId, staffId);
        const QDateTime now = platform::clock().now();
        // Taken after the await, because another call may have changed the entries meanwhile. The
        // member's older entry is dropped, leaving one per person.
        TimeTrackingState next = state();
        std::erase_if(next.openEntries, [&](const TimeEntry& e) { return e.staffId == staffId; });
        next.openEntries.push_back({staffId, timeEntryId, now});
        setState(std::move(next));
        note(QStringLiteral("✅ Clocked in at ") + now.toString(Qt::ISODateWithMs));
    } catch (...) {
        note(QStringLiteral("❌ Clock in error: ") + errorText(std::current_exception()));
        setLoading(-1);
        throw;
    }
    setLoading(-1);
}

QCoro::Task<> TimeTrackingNotifier::clockOut(int breakMinutes, QString staffId)
{
    auto self = sharedAs<TimeTrackingNotifier>();
    auto service = m_service;
    const TimeEntry* open = state().entryFor(staffId);
    // Without an open entry nothing is sent and the call completes without an error.
    if (!open) {
        setState(state());
        co_return;
    }
    // Copied because setLoading() replaces the state `open` points into.
    const QString timeEntryId = open->timeEntryId;
    setLoading(+1);
    try {
        co_await service->clockOut(breakMinutes, timeEntryId);
        // Logged before the entry is erased; afterwards the duration would read "00:00".
        note(QStringLiteral("✅ Clocked out. Duration: ") + formattedDuration(staffId));
        TimeTrackingState next = state();
        // Matched by entry id, so a newer entry of the same member survives.
        std::erase_if(next.openEntries, [&](const TimeEntry& e) { return e.timeEntryId == timeEntryId; });
        setState(std::move(next));
    } catch (...) {
        note(QStringLiteral("❌ Clock out error: ") + errorText(std::current_exception()));
        setLoading(-1);
        throw;
    }
    setLoading(-1);
}

std::optional<std::chrono::milliseconds> TimeTrackingNotifier::workDuration(const QString& staffId) const
{
    const TimeEntry* entry = state().entryFor(staffId);
    if (!entry)
        return std::nullopt;
    return std::chrono::milliseconds(entry->clockInTime.msecsTo(platform::clock().now()));
}

QString TimeTrackingNotifier::formatDuration(std::optional<std::chrono::milliseconds> duration)
{
    if (!duration)
        return QStringLiteral("00:00");
    // Seconds are cut off and negative spans become 0: 3725000 ms is 62 minutes, shown as "01:02".
    // Two digits are a minimum, so 100 hours give "100:00".
    const auto minutes = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(*duration).count());
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString TimeTrackingNotifier::formattedDuration(const QString& staffId) const
{
    return formatDuration(workDuration(staffId));
}

const state::Provider<std::shared_ptr<TimeTrackingService>> timeTrackingServiceProvider(
    [](state::Ref& ref) {
        // Watched only to rebuild the service; the watched value is none while no server is
        // configured, so the address comes from baseUrl().
        ref.watch(serverUrlProvider);
        return std::make_shared<TimeTrackingService>(ApiConfig::baseUrl());
    },
    "timeTrackingServiceProvider");

const state::StateNotifierProvider<TimeTrackingNotifier> timeTrackingProvider(
    [](state::Ref& ref) { return std::make_shared<TimeTrackingNotifier>(ref.watch(timeTrackingServiceProvider)); },
    "timeTrackingProvider");

}  // namespace vpos
