#pragma once
// Which devices have a seat open. Every open order screen reports its seat
// regularly; the back end answers with the devices at the seat and whether
// they should re-read the cart often. A device is one run of the
// application: its client id is a random UUID made once per process.
#include "core/json/json.h"
#include "core/state/provider.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace vpos {

class ApiClient;

struct SeatPresenceClient {
    QString clientId;
    QString staffName;
    bool isMe = false;  // false when the back end does not say

    static SeatPresenceClient fromJson(const json::Value& value);
    bool operator==(const SeatPresenceClient&) const = default;
};

struct SeatPresenceResponse {
    QString seatId;
    std::vector<SeatPresenceClient> clients;
    bool shouldPoll = false;  // the back end asks the device to re-read the cart often

    static SeatPresenceResponse fromJson(const json::Value& value);
    // The clients other than this device, in order.
    std::vector<SeatPresenceClient> otherClients() const;
};

class SeatPresenceService {
public:
    // `clientId` names the device to the back end; this run's id unless a
    // caller speaks for another device (a second till in one process).
    explicit SeatPresenceService(std::shared_ptr<ApiClient> client, QString clientId = sessionClientId());

    const QString& clientId() const { return m_clientId; }

    // This run's client id (a version 4 UUID), the same for every seat and
    // every service until the process ends; never stored.
    static const QString& sessionClientId();

    QCoro::Task<SeatPresenceResponse> registerPresence(QString seatId, QString staffId, QString staffName);
    // Withdraws this device's report; the answer is not read.
    QCoro::Task<> leavePresence(QString seatId);
    // The same for a caller that does not wait (a screen on its way out).
    // The request is the service's: it goes out at once and runs to its end
    // after the caller is gone, and after the service too; a failure is
    // logged only (the report runs out on the back end by itself).
    void leave(const QString& seatId);
    // Withdrawals of leave() still on their way.
    int leavesOnTheirWay() const { return *m_leaving; }

private:
    std::shared_ptr<ApiClient> m_client;
    QString m_clientId;
    std::shared_ptr<int> m_leaving = std::make_shared<int>(0);
};

}  // namespace vpos
