// Pre-orders that fall due for printing, as a back end hands them to the
// tills of a branch:
//
//   GET  /api/pos/pre-orders/due?branchId=/branch/wien
//   POST /api/pos/pre-orders/<id>/mark-printed   {"slot": "kitchen" | "bar", "printerId": "..."}
//
// A pre-order that is still to be made (pending, confirmed, in preparation)
// falls due 30 minutes before its time. Its items form one slot for the
// kitchen and one for the bar (drinks: 20 % VAT), each named with the
// branch's printer of that station; a slot is listed until a till reports it
// printed. With the seed, "Mittagsmenü Huber" is due at once and "Reservierung
// Leitner" about five minutes after the start.
#include "demo_state.h"

#include <algorithm>

namespace vpos::demo {

namespace {

constexpr int kLeadMinutes = 30;

bool stillToBeMade(const Json& preOrder)
{
    const QString status = text(preOrder, "status");
    return status == QLatin1String("pending") || status == QLatin1String("confirmed") ||
           status == QLatin1String("in-preparation");
}

bool isBarItem(const Json& item)
{
    return item.value("tax", Json(10)) == Json(20);
}

// The branch head of the order receipt.
Json receiptHead(const Json& branch)
{
    Json head = Json::object();
    for (const char* key : {"id", "name", "address", "zip", "city", "phone", "vatNo"})
        if (branch.contains(key) && branch.at(key).is_string())
            head[key] = branch.at(key);
    return head;
}

}  // namespace

void DemoBackend::State::installPreOrders()
{
    route("GET", QStringLiteral("/api/pos/pre-orders/due"), [this](const Request& r) {
        const Json& branch = requireBranch(requiredQuery(r, "branchId"));
        const std::string branchId = branch.at("id").get<std::string>();
        Json settings = Json::object();
        if (const auto found = data.posSettings.find(branchId); found != data.posSettings.end())
            settings = found.value();
        auto printerId = [&](const char* station) -> Json {
            const Json printer = settings.value(station, Json(nullptr));
            return printer.is_object() ? printer.value("id", Json(nullptr)) : Json(nullptr);
        };

        const QDateTime now = this->now();
        Json items = Json::array();
        for (const Json& p : data.preOrders) {
            if (text(p, "branchId") != qs(branchId) || !stillToBeMade(p))
                continue;
            const QDateTime due = QDateTime::fromString(text(p, "scheduledFor"), Qt::ISODateWithMs).addSecs(-60 * kLeadMinutes);
            if (!due.isValid() || due > now)
                continue;
            const Json printed = p.value("printedSlots", Json::array());
            Json dueSlots = Json::array();
            for (const char* slot : {"kitchen", "bar"}) {
                if (std::find(printed.begin(), printed.end(), Json(slot)) != printed.end())
                    continue;
                Json slotItems = Json::array();
                for (const Json& item : p.at("items"))
                    if (isBarItem(item) == (std::string(slot) == "bar"))
                        slotItems.push_back(item);
                if (!slotItems.empty())
                    dueSlots.push_back(Json{{"slot", slot},
                                         {"printerId", printerId(std::string(slot) == "bar" ? "barPrinter" : "kitchenPrinter")},
                                         {"items", slotItems}});
            }
            if (dueSlots.empty())
                continue;
            Json head{{"id", p.at("id")}, {"scheduledFor", p.at("scheduledFor")}};
            for (const char* key : {"notes", "seatId", "customerId", "externalId"})
                if (p.contains(key))
                    head[key] = p.at(key);
            items.push_back(Json{{"preOrder", head}, {"slots", dueSlots}});
        }
        return Response::json(Json{{"branchId", branchId},
                                   {"leadMinutes", kLeadMinutes},
                                   {"disabled", false},
                                   {"branch", receiptHead(branch)},
                                   {"items", items}});
    });

    route("POST", QStringLiteral("/api/pos/pre-orders/:id/mark-printed"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString slot = requiredText(body, "slot");
        if (slot != QLatin1String("kitchen") && slot != QLatin1String("bar"))
            throw HttpError(400, QStringLiteral("Feld \"slot\" muss \"kitchen\" oder \"bar\" sein"));
        requiredText(body, "printerId");
        const QString id = r.params.value(QStringLiteral("id"));
        for (Json& p : data.preOrders) {
            if (!sameId(text(p, "id"), id, QStringLiteral("/pre-order/")))
                continue;
            Json& printed = p["printedSlots"];
            if (!printed.is_array())
                printed = Json::array();
            if (std::find(printed.begin(), printed.end(), Json(s(slot))) == printed.end())
                printed.push_back(s(slot));
            return Response::json(Json{{"success", true}});
        }
        throw HttpError(404, QStringLiteral("Unbekannte Vorbestellung: ") + id);
    });
}

}  // namespace vpos::demo
