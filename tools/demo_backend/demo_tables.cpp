// The table map of a branch, its pseudo seats (customers, pre-orders),
// customers and time tracking.
#include "demo_state.h"

namespace vpos::demo {

namespace {

const QString kSeatPrefix = QStringLiteral("/seat/");

// For example "/branch/wien" and "customers-bookings" give "/section/wien-customers-bookings".
std::string sectionOf(const QString& branchId, const char* kind)
{
    return "/section/" + s(lastSegment(branchId)) + "-" + kind;
}

bool hasSection(const DemoData& data, const std::string& sectionId)
{
    for (const Json& section : data.sections)
        if (section.at("id") == sectionId)
            return true;
    return false;
}

// Seats the order screen opens without the map listing them.
bool isCounterSeat(const QString& key)
{
    return key == QLatin1String("kiosk") || key == QLatin1String("direct-sale");
}

}  // namespace

// These seats are built anew on each call and never stored in data.seats, so a new customer shows
// up with the next map. Customers are not tied to a branch: each branch that has the section lists
// the same ones.
Json DemoBackend::State::customerSeats(const QString& branchId) const
{
    Json seats = Json::array();
    const std::string section = sectionOf(branchId, "customers-bookings");
    // The section works as the switch: a branch without it gets an empty list, not an error.
    if (!hasSection(data, section))
        return seats;
    int position = 1;
    for (const Json& c : data.customers) {
        // A customer without the flag counts as active. The position is raised only for those
        // listed, so the numbers have no gaps.
        if (!c.value("isActive", true))
            continue;
        // "/customer/2001" becomes "/seat/customer-2001"; isKnownSeat and seatName cut the same
        // prefix off again, so the three must change together.
        seats.push_back(Json{{"id", s(kSeatPrefix + QStringLiteral("customer-") + lastSegment(text(c, "id")))},
                             {"name", s(customerDisplayName(c))},
                             {"active", true},
                             {"section", section},
                             {"position", position++}});
    }
    return seats;
}

// Pre-orders of every status are listed, with the status passed along for the reader to judge.
Json DemoBackend::State::preOrderSeats(const QString& branchId) const
{
    Json seats = Json::array();
    const std::string section = sectionOf(branchId, "pre-orders-bookings");
    if (!hasSection(data, section))
        return seats;
    int position = 1;
    for (const Json& p : data.preOrders) {
        if (!sameId(text(p, "branchId"), branchId, QStringLiteral("/branch/")))
            continue;
        // This counts pieces, not lines: an item with quantity 2 and one without a quantity make
        // 3.
        int count = 0;
        for (const Json& item : p.at("items"))
            count += item.value("quantity", 1);
        Json seat{{"id", s(kSeatPrefix + QStringLiteral("pre-order-") + lastSegment(text(p, "id")))},
                  {"name", p.at("name")},
                  {"active", true},
                  {"section", section},
                  {"position", position++},
                  {"preOrderId", p.at("id")},
                  {"preOrderStatus", p.at("status")},
                  {"preOrderScheduledFor", p.at("scheduledFor")},
                  {"preOrderItemCount", count},
                  {"preOrderItems", p.at("items")}};
        // The optional fields are left out when the pre-order lacks them, rather than sent as
        // null.
        if (p.contains("notes"))
            seat["preOrderNotes"] = p.at("notes");
        if (p.contains("customerId"))
            seat["preOrderCustomerId"] = p.at("customerId");
        if (p.contains("seatId"))
            seat["preOrderSeatId"] = p.at("seatId");
        seat["preOrderCreatedAt"] = p.at("createdAt");
        seats.push_back(seat);
    }
    return seats;
}

// Both sides are reduced by seatKey before they are compared. Only stored seats are searched, so
// customers' and pre-orders' seats give nullptr here; use isKnownSeat to accept those as well.
const Json* DemoBackend::State::seat(const QString& idOrKey) const
{
    const QString key = seatKey(idOrKey);
    for (const Json& seat : data.seats)
        if (seatKey(text(seat, "id")) == key)
            return &seat;
    return nullptr;
}

bool DemoBackend::State::isKnownSeat(const QString& idOrKey) const
{
    const QString key = seatKey(idOrKey);
    if (key.isEmpty())
        return false;
    if (seat(key) || isCounterSeat(key))
        return true;
    // 9 is the length of "customer-", so "customer-2001" is looked up as "2001"; the 10 below is
    // the length of "pre-order-". A change of prefix needs a change of number.
    if (key.startsWith(QLatin1String("customer-")))
        return customer(key.mid(9)) != nullptr;
    if (key.startsWith(QLatin1String("pre-order-"))) {
        for (const Json& p : data.preOrders)
            if (lastSegment(text(p, "id")) == key.mid(10))
                return true;
    }
    return false;
}

void DemoBackend::State::requireSeat(const QString& idOrKey) const
{
    if (!isKnownSeat(idOrKey))
        throw HttpError(404, QStringLiteral("Unbekannter Tisch: ") + idOrKey);
}

// The order of the checks follows isKnownSeat, but nothing is thrown: a seat that cannot be
// resolved, such as one of an unknown customer, is named by its key.
QString DemoBackend::State::seatName(const QString& seatId) const
{
    const QString key = seatKey(seatId);
    // Within this if, `s` is the seat and hides the helper s().
    if (const Json* s = seat(key))
        return text(*s, "name");
    if (key == QLatin1String("kiosk"))
        return QStringLiteral("Kiosk");
    if (key == QLatin1String("direct-sale"))
        return QStringLiteral("Direktverkauf");
    if (key.startsWith(QLatin1String("customer-")))
        if (const Json* c = customer(key.mid(9)))
            return customerDisplayName(*c);
    if (key.startsWith(QLatin1String("pre-order-")))
        for (const Json& p : data.preOrders)
            if (lastSegment(text(p, "id")) == key.mid(10))
                return text(p, "name");
    return key;
}

QString DemoBackend::State::staffName(const QString& staffId) const
{
    if (const Json* m = staffMember(staffId))
        return text(*m, "firstName") + QLatin1Char(' ') + text(*m, "lastName");
    return {};
}

// A cart in checkout still occupies its table, so it stays on the map beside the active ones;
// carts of any other status are dropped.
Json DemoBackend::State::openCarts(const QString& branchId) const
{
    Json open = Json::array();
    for (const Json& cart : carts.cartsOfBranch(branchId)) {
        const QString status = text(cart, "status");
        if (status == QLatin1String("active") || status == QLatin1String("checkout"))
            open.push_back(cart);
    }
    return open;
}

Json DemoBackend::State::mapData(const Json& branch) const
{
    const QString branchId = text(branch, "id");
    Json sections = Json::array();
    for (const Json& section : data.sections)
        if (text(section, "branch") == branchId)
            sections.push_back(section);
    // Sections name their branch outright, while seats are matched by the start of their section's
    // id. Stored seats come first, then customers, then pre-orders.
    Json seats = Json::array();
    for (const Json& seat : data.seats)
        if (text(seat, "section").startsWith(QStringLiteral("/section/") + lastSegment(branchId) + QLatin1Char('-')))
            seats.push_back(seat);
    for (const Json& seat : customerSeats(branchId))
        seats.push_back(seat);
    for (const Json& seat : preOrderSeats(branchId))
        seats.push_back(seat);
    Json staff = Json::array();
    // at() throws for a branch without a staff entry, so the request fails instead of showing an
    // empty list. Only id and names are copied; whatever else a staff record holds stays out of
    // the map.
    for (const Json& m : data.staff.at(s(branchId)))
        staff.push_back(Json{{"id", m.at("id")}, {"firstName", m.at("firstName")}, {"lastName", m.at("lastName")}});
    Json lines = Json::array();
    const QString roomGroupPrefix = QStringLiteral("/room-group/") + lastSegment(branchId) + QLatin1Char('-');
    for (const Json& line : data.floorPlanLines)
        if (text(line, "roomGroup").startsWith(roomGroupPrefix))
            lines.push_back(line);
    // The printer is removed from a copy, so the branch in the demo's data keeps it.
    Json mapBranch = branch;
    mapBranch.erase("printer");
    return Json{{"branch", mapBranch}, {"sections", sections}, {"seats", seats},
                {"carts", openCarts(branchId)}, {"staff", staff}, {"floorPlanLines", lines}};
}

void DemoBackend::State::installTables()
{
    route("GET", QStringLiteral("/api/pos/map-data"), [this](const Request& r) {
        return Response::json(mapData(requireBranch(requiredQuery(r, "branchId"))));
    });

    // Inactive customers are included here, unlike in the map's customer seats.
    route("GET", QStringLiteral("/api/pos/customers"),
          [this](const Request&) { return Response::json(Json{{"success", true}, {"customers", data.customers}}); });

    route("POST", QStringLiteral("/api/pos/customers"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString type = requiredText(body, "type");
        if (type != QLatin1String("private") && type != QLatin1String("business"))
            throw HttpError(400, QStringLiteral("Kundentyp muss \"private\" oder \"business\" sein"));
        // The number is only read here and raised after the last check, so a refused request uses
        // none up.
        Json customer{{"id", "/customer/" + std::to_string(nextCustomer)}, {"type", s(type)}};
        for (const char* key : {"companyName", "title", "firstName", "lastName", "street", "houseNumber", "zip",
                                "city", "country", "email", "phone", "taxId", "vatId", "notes"}) {
            // Blank values are dropped and the rest trimmed, so the contains() checks below really
            // ask for a text: a first name of two spaces counts as missing.
            if (const std::optional<QString> value = optionalText(body, key); value && !value->trimmed().isEmpty())
                customer[key] = s(value->trimmed());
        }
        if (type == QLatin1String("business") && !customer.contains("companyName"))
            throw HttpError(400, QStringLiteral("Firmenname ist erforderlich"));
        // One of the two names is enough for a private customer.
        if (type == QLatin1String("private") && !customer.contains("firstName") && !customer.contains("lastName"))
            throw HttpError(400, QStringLiteral("Vorname oder Nachname ist erforderlich"));
        customer["isActive"] = optionalFlag(body, "isActive").value_or(true);
        ++nextCustomer;
        // Appending may move the array's elements, so a pointer got from customer() must not be
        // used past this point.
        data.customers.push_back(customer);
        return Response::json(Json{{"success", true}, {"customerId", customer.at("id")}, {"customer", customer}});
    });

    // One open entry per staff member: a second clock-in answers the open one.
    route("POST", QStringLiteral("/api/pos/time-tracking/clock-in"), [this](const Request& r) {
        const Json body = objectBody(r);
        const Json* member = staffMember(requiredText(body, "staffId"));
        if (!member)
            throw HttpError(404, QStringLiteral("Unbekannter Mitarbeiter"));
        const Json& b = requireBranch(requiredText(body, "branchId"));
        // The branch plays no part in this search: whoever is still clocked in at one branch and
        // clocks in at another gets the first entry back.
        for (const Json& entry : timeEntries)
            if (entry.at("staffId") == member->at("id") && entry.at("clockOut").is_null())
                return Response::json(Json{{"success", true}, {"timeEntryId", entry.at("id")}});
        // A null clockOut is what marks the entry as open, for the search above and for clock-out.
        Json entry{{"id", "/time-entry/" + std::to_string(nextTimeEntry++)}, {"staffId", member->at("id")},
                   {"branchId", b.at("id")}, {"clockIn", isoTime(now())}, {"clockOut", nullptr}, {"breakMinutes", 0}};
        timeEntries.push_back(entry);
        return Response::json(Json{{"success", true}, {"timeEntryId", entry.at("id")}});
    });

    route("POST", QStringLiteral("/api/pos/time-tracking/clock-out"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString id = requiredText(body, "timeEntryId");
        // The optional reader is used, yet the value is required: an absent break is refused like
        // a negative one. 0 and 1440 are both accepted.
        const std::optional<qint64> breakMinutes = optionalInteger(body, "breakMinutes");
        if (!breakMinutes || *breakMinutes < 0 || *breakMinutes > 24 * 60)
            throw HttpError(400, QStringLiteral("Pausenzeit muss eine ganze Zahl von Minuten sein"));
        for (Json& entry : timeEntries) {
            // The id must match in full: "/time-entry/1" is found, a bare "1" is not.
            if (text(entry, "id") != id)
                continue;
            // A second clock-out is refused before anything is written, so the first time and
            // break stand.
            if (!entry.at("clockOut").is_null())
                throw HttpError(409, QStringLiteral("Bereits ausgestempelt"));
            // `entry` is a reference into timeEntries, so this changes the stored entry and allows
            // a new clock-in.
            entry["clockOut"] = isoTime(now());
            entry["breakMinutes"] = *breakMinutes;
            return Response::json(Json{{"success", true}});
        }
        throw HttpError(404, QStringLiteral("Unbekannter Zeiteintrag"));
    });
}

}  // namespace vpos::demo
