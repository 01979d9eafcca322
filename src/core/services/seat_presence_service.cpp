/*
 * Reports to the back end which seat this device has open, and takes the report back. A POST
 * registers the seat and its answer is parsed into the clients there; a DELETE with the same seat
 * and client id withdraws it. The client id ties the two together, so both must come from a
 * service with the same id. Failures of registerPresence() and leavePresence() reach the awaiting
 * caller, while leave() runs detached, logs them and keeps a shared count of the requests still
 * running.
 */
#include "core/services/seat_presence_service.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QUuid>

namespace vpos {

namespace {

constexpr LogCategory lcPresence("SeatPresenceService");

// Each id is encoded by itself, so that a "&" or "=" inside an id is not read as the start of
// another parameter.
QString leavePath(const QString& seatId, const QString& clientId)
{
    return QStringLiteral("/api/pos/seat-presence?seatId=") + encodeQueryComponent(seatId) +
           QStringLiteral("&clientId=") + encodeQueryComponent(clientId);
}

}  // namespace

SeatPresenceClient SeatPresenceClient::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "SeatPresenceClient");
    QString clientId = r.requiredString("clientId");
    r.checkRequired("staffId", json::Kind::String);  // not kept
    return {
        .clientId = std::move(clientId),
        .staffName = r.requiredString("staffName"),
        .isMe = r.boolean("isMe", false),
    };
}

SeatPresenceResponse SeatPresenceResponse::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "SeatPresenceResponse");
    SeatPresenceResponse response;
    response.seatId = r.requiredString("seatId");
    r.requiredInt("clientCount");  // not kept
    response.clients = r.requiredRecords<SeatPresenceClient>("clients");
    response.shouldPoll = r.requiredBool("shouldPoll");
    return response;
}

// Goes by the back end's isMe flag and does not compare client ids; an entry that came without the
// flag therefore counts as another device.
std::vector<SeatPresenceClient> SeatPresenceResponse::otherClients() const
{
    std::vector<SeatPresenceClient> others;
    for (const SeatPresenceClient& c : clients)
        if (!c.isMe)
            others.push_back(c);
    return others;
}

SeatPresenceService::SeatPresenceService(std::shared_ptr<ApiClient> client, QString clientId)
    : m_client(std::move(client)), m_clientId(std::move(clientId))
{
}

const QString& SeatPresenceService::sessionClientId()
{
    // Made on the first call; C++ initialises a local static once even when several threads arrive
    // together.
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

QCoro::Task<SeatPresenceResponse> SeatPresenceService::registerPresence(QString seatId, QString staffId,
                                                                        QString staffName)
{
    json::Object body = json::object();
    body["seatId"] = seatId;
    body["clientId"] = m_clientId;
    body["staffId"] = staffId;
    body["staffName"] = staffName;
    // The coroutine frame holds its own reference, so the client outlives the suspension even if
    // this service is destroyed meanwhile. Nothing after the co_await may touch a member.
    auto client = m_client;
    const ApiResponse response = co_await client->post(QStringLiteral("/api/pos/seat-presence"), body);
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to register presence: ") + QString::number(response.statusCode));
    co_return SeatPresenceResponse::fromJson(response.data);
}

QCoro::Task<> SeatPresenceService::leavePresence(QString seatId)
{
    auto client = m_client;
    const QString path = leavePath(seatId, m_clientId);
    co_await client->del(path);
}

void SeatPresenceService::leave(const QString& seatId)
{
    // The coroutine holds what it needs (client, counter) by itself, so
    // neither the caller nor this service has to outlive the request.
    ++*m_leaving;
    // The lambda takes its state as parameters because these are kept in the coroutine frame;
    // captures would die with the temporary closure at the end of this statement, while the
    // request is still running.
    spawn([](std::shared_ptr<ApiClient> client, QString path, std::shared_ptr<int> leaving) -> QCoro::Task<> {
        // Lowers the count on every way out of the coroutine, whether the request was answered or
        // threw.
        struct Done {
            std::shared_ptr<int> leaving;
            ~Done() { --*leaving; }
        } done{std::move(leaving)};
        try {
            co_await client->del(path);
        } catch (const std::exception& e) {
            lcPresence(QStringLiteral("⚠️ Leaving the seat failed: ") + errorText(e));
        }
    }(m_client, leavePath(seatId, m_clientId), m_leaving), "SeatPresenceService");
}

}  // namespace vpos
