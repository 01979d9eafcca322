#pragma once
// Clocking staff members in and out at a branch. The back end keeps the time
// entries; the till only starts and ends them.
#include <QString>

#include <QCoroTask>

namespace vpos {

class TimeTrackingService {
public:
    explicit TimeTrackingService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

    const QString& baseUrl() const { return m_baseUrl; }

    // POST <server>/api/pos/time-tracking/clock-in {"staffId", "branchId"};
    // gives the id of the new time entry. Any status but 200 fails with
    // ServiceException carrying the answer's "error" ("Failed to clock in"
    // without one).
    QCoro::Task<QString> clockIn(QString branchId, QString staffId) const;

    // POST <server>/api/pos/time-tracking/clock-out {"timeEntryId", "breakMinutes"}.
    // Any status but 200 fails with the answer's "error" ("Failed to clock out").
    QCoro::Task<> clockOut(int breakMinutes, QString timeEntryId) const;

private:
    QString m_baseUrl;
};

}  // namespace vpos
