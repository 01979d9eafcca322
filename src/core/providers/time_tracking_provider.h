#pragma once
// Clock-in state of the till. Each open time entry belongs to the staff
// member it was made for: when another member serves, the drawer asks for
// that member's own state, and clocking out ends only that member's entry.
// The state is held in memory only; the back end keeps the open entries.
#include "core/services/time_tracking_service.h"
#include "core/state/provider.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vpos {

struct TimeEntry {
    QString staffId;
    QString timeEntryId;
    QDateTime clockInTime;  // local time of the till
    bool operator==(const TimeEntry&) const = default;
};

struct TimeTrackingState {
    std::vector<TimeEntry> openEntries;  // at most one per staff member
    bool isLoading = false;              // a clock-in or clock-out is running

    // The open entry of `staffId`, or null.
    const TimeEntry* entryFor(const QString& staffId) const;
    bool isClockedIn(const QString& staffId) const { return entryFor(staffId) != nullptr; }
};

class TimeTrackingNotifier : public state::StateNotifier<TimeTrackingState> {
public:
    explicit TimeTrackingNotifier(std::shared_ptr<TimeTrackingService> service);

    // Opens a time entry for `staffId`. A failure is logged and thrown on, so
    // that the user learns that the working time is not being recorded; the
    // state is then unchanged.
    QCoro::Task<> clockIn(QString branchId, QString staffId);
    // Ends the open entry of `staffId` with the break minutes. Without one
    // nothing is sent (listeners are only notified). A failure is logged and
    // thrown on; the entry then stays open.
    QCoro::Task<> clockOut(int breakMinutes, QString staffId);

    // Time since `staffId` clocked in; none when not clocked in.
    std::optional<std::chrono::milliseconds> workDuration(const QString& staffId) const;
    // "HH:MM" (hours at least two digits: "125:00"); "00:00" when not clocked in.
    QString formattedDuration(const QString& staffId) const;
    static QString formatDuration(std::optional<std::chrono::milliseconds> duration);

private:
    void setLoading(int delta);

    std::shared_ptr<TimeTrackingService> m_service;
    int m_running = 0;
};

// The time-tracking service of the configured server, made anew when the server changes.
extern const state::Provider<std::shared_ptr<TimeTrackingService>> timeTrackingServiceProvider;
// The till's clock-in state; a change of server starts with nobody clocked in.
extern const state::StateNotifierProvider<TimeTrackingNotifier> timeTrackingProvider;

}  // namespace vpos
