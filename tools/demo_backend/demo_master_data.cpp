// Catalogue, till settings, payment methods, the payment providers' settings and the
// warehouse articles of direct sale.
#include "demo_state.h"

namespace vpos::demo {

namespace {

// An article as the lookup answers it (without the demo's branch list).
Json articleAnswer(const Json& item)
{
    // Working on a copy keeps the seeded article intact: soldAt needs branchIds again on the next
    // request. Erasing a key that is absent does nothing.
    Json out = item;
    out.erase("branchIds");
    return out;
}

// A null branch means no branch filter, so every article passes. With a branch given, an article
// whose branchIds list is empty is sold nowhere, and one without the key makes at() throw.
bool soldAt(const Json& item, const Json* branch)
{
    if (!branch)
        return true;
    for (const Json& id : item.at("branchIds"))
        if (id == branch->at("id"))
            return true;
    return false;
}

}  // namespace

// The handlers capture this and read data when a request arrives, so the State has to outlive its
// routes.
void DemoBackend::State::installMasterData()
{
    route("GET", QStringLiteral("/api/pos/catalog"), [this](const Request&) {
        return Response::json(Json{{"categories", data.categories},
                                   {"products", data.products},
                                   {"metaCategories", data.metaCategories},
                                   {"sides", data.sides}});
    });

    route("GET", QStringLiteral("/api/pos/settings"), [this](const Request& r) {
        const Json& b = requireBranch(requiredQuery(r, "branchId"));
        // The settings are keyed by the id in the branch record, not by the text of the query. A
        // branch without an entry makes at() throw.
        return Response::json(data.posSettings.at(b.at("id").get<std::string>()));
    });

    route("GET", QStringLiteral("/api/pos/payments"),
          [this](const Request&) { return Response::json(Json{{"payments", data.paymentMethods}}); });

    route("GET", QStringLiteral("/api/zvt/settings"), [this](const Request& r) {
        const std::string vendor = s(r.queryValue(QStringLiteral("vendor")));
        // Checked first so that an unknown vendor ends in a 404 with a readable message instead of
        // an exception from at() below.
        if (!data.zvtSettings.contains(vendor))
            throw HttpError(404, QStringLiteral("Unbekannter Terminal-Anbieter: ") + qs(vendor));
        return Response::json(data.zvtSettings.at(vendor));
    });

    route("GET", QStringLiteral("/api/viva/settings"), [this](const Request&) { return Response::json(data.vivaSettings); });
    route("GET", QStringLiteral("/api/sumup/settings"), [this](const Request&) { return Response::json(data.sumUpSettings); });

    // Search by text (name, article number, barcode) or look one barcode up.
    route("GET", QStringLiteral("/api/pos/warehouse-lookup"), [this](const Request& r) {
        const QString branchId = r.queryValue(QStringLiteral("branchId"));
        // An empty branchId is not an error here: the search then covers the articles of all
        // branches.
        const Json* b = branchId.isEmpty() ? nullptr : &requireBranch(branchId);
        // When both parameters are sent, barcode wins and q is ignored.
        if (r.query.hasQueryItem(QStringLiteral("barcode"))) {
            const QString code = r.queryValue(QStringLiteral("barcode")).trimmed();
            for (const Json& item : data.warehouseItems)
                if (soldAt(item, b) && !code.isEmpty() && text(item, "barcode") == code)
                    return Response::json(Json{{"item", articleAnswer(item)}});
            // A barcode nobody sells is a normal answer with a null item, not a 404.
            return Response::json(Json{{"item", nullptr}});
        }
        // A missing q is refused, while a q that is present but blank lists all articles of the
        // branch.
        if (!r.query.hasQueryItem(QStringLiteral("q")))
            throw HttpError(400, QStringLiteral("Parameter \"q\" oder \"barcode\" fehlt"));
        const QString q = r.queryValue(QStringLiteral("q")).trimmed();
        Json items = Json::array();
        for (const Json& item : data.warehouseItems) {
            if (!soldAt(item, b))
                continue;
            const bool hit = q.isEmpty() || text(item, "name").contains(q, Qt::CaseInsensitive) ||
                             text(item, "articleNumber").contains(q, Qt::CaseInsensitive) ||
                             text(item, "barcode").contains(q);
            if (hit)
                items.push_back(articleAnswer(item));
        }
        return Response::json(Json{{"items", items}});
    });

    route("GET", QStringLiteral("/api/pos/warehouse-catalog"), [this](const Request& r) {
        const QString branchId = r.queryValue(QStringLiteral("branchId"));
        const Json* b = branchId.isEmpty() ? nullptr : &requireBranch(branchId);
        Json items = Json::array();
        // Only the articles are filtered by branch. The categories go out whole, so one of them
        // can arrive without any article.
        for (const Json& item : data.warehouseItems)
            if (soldAt(item, b))
                items.push_back(articleAnswer(item));
        return Response::json(Json{{"categories", data.warehouseCategories}, {"items", items}});
    });
}

}  // namespace vpos::demo
