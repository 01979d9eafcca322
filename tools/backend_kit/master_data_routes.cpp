/*
 * Answers the tills' master data requests from data held in this object: catalog, map, warehouse,
 * order log, settings, customers and time tracking. Handlers read the fields at request time, so a
 * changed field shows in the next answer. Creating a customer and clocking in or out change that
 * state, and clocking out needs the entry id that clocking in returned. Map data also takes its
 * carts from the cart store when one is set.
 */
#include "master_data_routes.h"

namespace vpos::backend {

namespace {

// Gives an empty string for a non-object, a missing key and a value that is not a string alike, so
// callers test for empty instead of catching a type error.
QString textOf(const Json& value, const char* key)
{
    if (!value.is_object())
        return {};
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool containsIgnoringCase(const QString& haystack, const QString& needle)
{
    return haystack.contains(needle, Qt::CaseInsensitive);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

}  // namespace

// Cuts the eight characters of the prefix, so "/branch/7" and "7" both give "7". Map data and
// settings are looked up by this short form, so their keys must be stored without the prefix.
QString MasterDataRoutes::branchKey(const QString& id)
{
    return id.startsWith(QLatin1String("/branch/")) ? id.mid(8) : id;
}

// The result points into timeEntries, so use it before the list changes.
const MasterDataRoutes::TimeEntry* MasterDataRoutes::openEntryOf(const QString& staffId) const
{
    for (const TimeEntry& entry : timeEntries) {
        if (entry.staffId == staffId && entry.isOpen())
            return &entry;
    }
    return nullptr;
}

// The handlers capture this object, so it must live as long as the server can call them. None of
// the routes is registered as public, so a server with a token set answers 401 to requests without
// it.
void MasterDataRoutes::install(HttpServer& server)
{
    server.route("GET", QStringLiteral("/api/pos/catalog"), [this](const Request&) { return Response::json(catalog); });
    server.route("GET", QStringLiteral("/api/pos/map-data"), [this](const Request& r) { return mapDataFor(r); });
    server.route("GET", QStringLiteral("/api/pos/warehouse-lookup"),
                 [this](const Request& r) { return warehouseLookup(r); });
    server.route("GET", QStringLiteral("/api/pos/warehouse-catalog"),
                 [this](const Request&) { return warehouseCatalog(); });
    server.route("GET", QStringLiteral("/api/pos/bonier-protokoll"),
                 [this](const Request& r) { return bonierProtokoll(r); });
    server.route("GET", QStringLiteral("/api/pos/settings"), [this](const Request& r) { return settingsFor(r); });
    server.route("GET", QStringLiteral("/api/pos/company-settings"),
                 [this](const Request&) { return Response::json(companySettings); });
    server.route("GET", QStringLiteral("/api/pos/hero-image"), [this](const Request&) { return Response::json(heroImage); });
    server.route("GET", QStringLiteral("/api/pos/hero-image/image"), [this](const Request&) {
        // Without image bytes the route answers 404 rather than an empty picture.
        if (heroImageBytes.isEmpty())
            return Response::error(404, QStringLiteral("Kein Bild vorhanden"));
        return Response::text(heroImageBytes, 200, heroImageContentType);
    });
    server.route("GET", QStringLiteral("/api/pos/customers"), [this](const Request&) {
        return Response::json(Json{{"success", true}, {"customers", customers}});
    });
    server.route("POST", QStringLiteral("/api/pos/customers"), [this](const Request& r) { return createCustomer(r); });
    server.route("POST", QStringLiteral("/api/pos/time-tracking/clock-in"), [this](const Request& r) { return clockIn(r); });
    server.route("POST", QStringLiteral("/api/pos/time-tracking/clock-out"),
                 [this](const Request& r) { return clockOut(r); });
}

Response MasterDataRoutes::mapDataFor(const Request& request) const
{
    const QString branchId = request.queryValue(QStringLiteral("branchId"));
    if (branchId.isEmpty())
        return Response::error(400, QStringLiteral("branchId fehlt"));
    const auto it = mapData.find(branchKey(branchId));
    if (it == mapData.end())
        return Response::error(404, QStringLiteral("Standort nicht gefunden"));
    // Without a cart store the document goes out as stored, including any carts written in it.
    if (!cartStore)
        return Response::json(it->second);
    // Works on a copy, so the live carts replace "carts" in this answer only and the stored map
    // data stays as it was.
    Json answer = it->second;
    Json carts = Json::array();
    for (const Json& cart : cartStore->cartsOfBranch(branchId)) {
        // The same two statuses that count as open for a seat in the cart store; carts with
        // another status are left out.
        const QString status = textOf(cart, "status");
        if (status == QLatin1String("active") || status == QLatin1String("checkout"))
            carts.push_back(cart);
    }
    answer["carts"] = carts;
    return Response::json(answer);
}

Response MasterDataRoutes::warehouseLookup(const Request& request) const
{
    // A barcode parameter takes precedence over q and looks for one exact match. No match is still
    // a 200, with a null item.
    if (request.query.hasQueryItem(QStringLiteral("barcode"))) {
        const QString code = request.queryValue(QStringLiteral("barcode"));
        for (const Json& item : warehouseItems) {
            // Items without a barcode read as empty text, so an empty code must be ruled out or it
            // would match the first of them.
            if (!code.isEmpty() && textOf(item, "barcode") == code)
                return Response::json(Json{{"item", item}});
        }
        return Response::json(Json{{"item", nullptr}});
    }
    if (!request.query.hasQueryItem(QStringLiteral("q")))
        return Response::error(400, QStringLiteral("q oder barcode fehlt"));
    // A q that is empty or only spaces lists every item. Otherwise name and article number match
    // on any part in any case, while the barcode must be equal: "col" finds "Cola", but "400" does
    // not find barcode "4001".
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    Json found = Json::array();
    for (const Json& item : warehouseItems) {
        if (query.isEmpty() || containsIgnoringCase(textOf(item, "name"), query) ||
            containsIgnoringCase(textOf(item, "articleNumber"), query) || textOf(item, "barcode") == query)
            found.push_back(item);
    }
    return Response::json(Json{{"items", found}});
}

Response MasterDataRoutes::warehouseCatalog() const
{
    Json items = Json::array();
    for (const Json& item : warehouseItems) {
        // An item without "available" counts as unavailable. The object check comes first because
        // value() throws on anything else.
        if (item.is_object() && item.value("available", false))
            items.push_back(item);
    }
    return Response::json(Json{{"categories", warehouseCategories}, {"items", items}});
}

// The filters add up: an entry must pass the seat and each optional filter that was asked for. The
// two flags count only when they are exactly "true".
Response MasterDataRoutes::bonierProtokoll(const Request& request) const
{
    const QString seatId = request.queryValue(QStringLiteral("seatId"));
    if (seatId.isEmpty())
        return Response::error(400, QStringLiteral("seatId fehlt"));
    const bool activeOnly = request.queryValue(QStringLiteral("activeOnly")) == QLatin1String("true");
    const bool sinceLastClosing = request.queryValue(QStringLiteral("sinceLastClosing")) == QLatin1String("true");
    const QString branchId = request.queryValue(QStringLiteral("branchId"));

    Json entries = Json::array();
    for (const Json& entry : bonierEntries) {
        // Both sides are reduced to the seat key, so "/seat/4" and "4" match.
        if (seatKey(textOf(entry, "seatId")) != seatKey(seatId))
            continue;
        const QString entryBranch = textOf(entry, "branchId");
        // An entry that names no branch passes whichever branch is asked for.
        if (!branchId.isEmpty() && !entryBranch.isEmpty() && branchKey(entryBranch) != branchKey(branchId))
            continue;
        if (activeOnly && !activeCartIds.contains(textOf(entry, "cartId")))
            continue;
        // An entry stamped at the very moment of the closing belongs to the closed period: with a
        // closing at 22:00:00.000, that time is dropped and 22:00:00.001 kept. Without a recorded
        // closing this filter drops nothing.
        if (sinceLastClosing && lastClosingAt &&
            QDateTime::fromString(textOf(entry, "timestamp"), Qt::ISODateWithMs) <= *lastClosingAt)
            continue;
        entries.push_back(entry);
    }
    return Response::json(Json{{"entries", entries}});
}

Response MasterDataRoutes::settingsFor(const Request& request) const
{
    const QString branchId = request.queryValue(QStringLiteral("branchId"));
    if (branchId.isEmpty())
        return Response::error(400, QStringLiteral("branchId fehlt"));
    const auto it = posSettings.find(branchKey(branchId));
    if (it == posSettings.end())
        return Response::error(404, QStringLiteral("Keine Einstellungen für diesen Standort"));
    return Response::json(it->second);
}

Response MasterDataRoutes::createCustomer(const Request& request)
{
    const std::optional<Json> body = request.json();
    if (!body || !body->is_object())
        return Response::error(400, QStringLiteral("Ungültige Anfrage"));
    const QString type = textOf(*body, "type");
    if (type != QLatin1String("private") && type != QLatin1String("business"))
        return Response::error(400, QStringLiteral("Ungültiger Kundentyp"));
    // Checks all fields before a number is taken, so a refused request adds no customer and uses
    // up no id. isActive may have any type because it is not stored.
    for (const auto& [key, value] : body->items()) {
        if (key != "isActive" && !value.is_string())
            return Response::error(400, QStringLiteral("Ungültiger Wert für ") + QString::fromStdString(key));
    }
    const QString id = QStringLiteral("/customer/") + QString::number(m_nextCustomer++);
    Json customer = Json{{"id", utf8(id)}};
    for (const auto& [key, value] : body->items()) {
        if (key != "isActive")
            customer[key] = value;
    }
    customers.push_back(customer);
    return Response::json(Json{{"success", true}, {"customerId", utf8(id)}});
}

Response MasterDataRoutes::clockIn(const Request& request)
{
    const std::optional<Json> body = request.json();
    const QString staffId = body ? textOf(*body, "staffId") : QString();
    const QString branchId = body ? textOf(*body, "branchId") : QString();
    if (staffId.isEmpty() || branchId.isEmpty())
        return Response::error(400, QStringLiteral("staffId und branchId sind erforderlich"));
    // Refusing a second clock-in keeps at most one open entry per staff member through this route,
    // whatever the branch.
    if (openEntryOf(staffId))
        return Response::error(409, QStringLiteral("Mitarbeiter ist bereits eingestempelt"));
    TimeEntry entry{QStringLiteral("/time-entry/") + QString::number(m_nextTimeEntry++), staffId, branchId,
                    QDateTime::currentDateTimeUtc(), std::nullopt, 0};
    timeEntries.push_back(entry);
    return Response::json(Json{{"success", true}, {"timeEntryId", utf8(entry.id)}});
}

Response MasterDataRoutes::clockOut(const Request& request)
{
    const std::optional<Json> body = request.json();
    const QString timeEntryId = body ? textOf(*body, "timeEntryId") : QString();
    // The order matters: timeEntryId is empty when there is no body or it is not an object, so the
    // later checks can use the body. A break of 0 is accepted; -5, 2.5 and "30" are refused.
    if (timeEntryId.isEmpty() || !body->contains("breakMinutes") || !(*body)["breakMinutes"].is_number_integer() ||
        (*body)["breakMinutes"].get<long long>() < 0)
        return Response::error(400, QStringLiteral("timeEntryId und breakMinutes sind erforderlich"));
    for (TimeEntry& entry : timeEntries) {
        // Only an open entry matches, so a repeated clock-out gets 404 and leaves the first time
        // and break unchanged.
        if (entry.id == timeEntryId && entry.isOpen()) {
            entry.clockOut = QDateTime::currentDateTimeUtc();
            entry.breakMinutes = int((*body)["breakMinutes"].get<long long>());
            return Response::json(Json{{"success", true}});
        }
    }
    return Response::error(404, QStringLiteral("Kein offener Zeiteintrag"));
}

}  // namespace vpos::backend
