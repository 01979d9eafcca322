/*
 * Keeps the carts of a point-of-sale backend in memory as JSON objects and answers the tills' HTTP
 * requests for them. install binds each route to a handler; a handler checks the request first and
 * changes m_carts only after that. Changes to a cart are stamped with a fresh updatedAt from
 * nextVersion, which updateCart compares to detect a save based on an old state. cartOperation
 * runs transfer and split, which move whole carts or single lines between seats, and remembers
 * successful answers by idempotency key. Separately, m_presence tracks which devices are at a
 * seat, and old entries are dropped when presence is reported or read.
 */
#include "cart_store.h"

#include <QStringList>

#include <algorithm>

namespace vpos::backend {

namespace {

const QString kSeatPrefix = QStringLiteral("/seat/");

// Strips the eight characters of "/branch/", so "/branch/7" and "7" name the same branch when
// carts are filtered.
QString branchKey(const QString& branchId)
{
    return branchId.startsWith(QLatin1String("/branch/")) ? branchId.mid(8) : branchId;
}

// The member under `key`, null when absent (const operator[] must not be
// used for keys that may be missing).
const Json& field(const Json& object, const char* key)
{
    // Static, because the function returns a reference: a local null would be gone by the time the
    // caller reads it. A found member is returned by reference into `object`, so it is valid only
    // while that object lives unchanged.
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// A value that is not a string gives an empty text; get<std::string>() alone would throw on a null
// or a number. This lets callers chain text(field(...)) without checking that the member exists.
QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Both "active" and "checkout" count as open, so a cart being paid still occupies its seat. Any
// other status, or none, counts as closed.
bool isOpen(const Json& cart)
{
    const QString status = text(field(cart, "status"));
    return status == QLatin1String("active") || status == QLatin1String("checkout");
}

Response badRequest(const QString& message)
{
    return Response::error(400, message);
}

// What a till reads back from a cart line: stored lines must stay readable.
enum class Type { String, Integer, Number, Bool, ObjectArray };

// Integer is strict: 2 passes, 2.0 does not, because JSON numbers with a fraction part are parsed
// as floating point. Number takes both. An empty array passes as ObjectArray.
bool hasType(const Json& v, Type type)
{
    switch (type) {
    case Type::String: return v.is_string();
    case Type::Integer: return v.is_number_integer();
    case Type::Number: return v.is_number();
    case Type::Bool: return v.is_boolean();
    case Type::ObjectArray:
        return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_object(); });
    }
    return false;
}

// One row of a checkFields table: the member name, the JSON type it must have, and whether it may
// be left out.
struct Field {
    const char* key;
    Type type;
    bool required;
};

// Gives the first problem as a message that starts with `where`, or nullopt when the object fits.
// A null member is treated as absent, so it fails when required and passes when optional. Members
// that the table does not list are accepted unchecked.
std::optional<QString> checkFields(const Json& object, std::initializer_list<Field> fields, const QString& where)
{
    if (!object.is_object())
        return where + QStringLiteral(" ist kein Objekt");
    for (const Field& f : fields) {
        const auto it = object.find(f.key);
        const bool absent = it == object.end() || it->is_null();
        if (absent) {
            if (f.required)
                return where + QStringLiteral(": \"") + QLatin1String(f.key) + QStringLiteral("\" fehlt");
            continue;
        }
        if (!hasType(*it, f.type))
            return where + QStringLiteral(": \"") + QLatin1String(f.key) + QStringLiteral("\" hat den falschen Typ");
    }
    return std::nullopt;
}

// Checks a list of cart lines for both updateCart and split, and stops at the first problem.
// Messages count from zero, so a second line without a price is reported as items[1]. Only
// presence and types are checked here; the lower limit for a split quantity is tested in split
// itself.
std::optional<QString> checkItems(const Json& items)
{
    if (!items.is_array())
        return QStringLiteral("\"items\" muss eine Liste sein");
    int index = 0;
    for (const Json& item : items) {
        const QString where = QStringLiteral("items[%1]").arg(index++);
        if (auto problem = checkFields(item,
                                       {{"productId", Type::String, true},
                                        {"productName", Type::String, true},
                                        {"quantity", Type::Integer, true},
                                        {"price", Type::Number, true},
                                        {"tax", Type::Number, true},
                                        {"notes", Type::String, false},
                                        {"modifiers", Type::ObjectArray, false},
                                        {"sides", Type::ObjectArray, false},
                                        {"orderedViaQR", Type::Bool, false},
                                        {"acceptedQuantity", Type::Integer, false},
                                        {"printedQuantity", Type::Integer, false},
                                        {"addedAt", Type::String, false},
                                        {"addedByStaffId", Type::String, false},
                                        {"isAutoAddedDeposit", Type::Bool, false},
                                        {"triggeredByProductId", Type::String, false},
                                        {"sourceWarehouseId", Type::String, false}},
                                       where))
            return problem;
        // checkFields lets an absent or null list through, so both tests are needed before the
        // entries are read. contains comes first because const operator[] needs an existing key.
        if (item.contains("modifiers") && item["modifiers"].is_array()) {
            for (const Json& m : item["modifiers"])
                if (auto problem = checkFields(m,
                                               {{"id", Type::String, true},
                                                {"name", Type::String, true},
                                                {"price", Type::Number, true},
                                                {"type", Type::String, true}},
                                               where + QStringLiteral(".modifiers")))
                    return problem;
        }
        if (item.contains("sides") && item["sides"].is_array()) {
            for (const Json& s : item["sides"]) {
                if (auto problem = checkFields(s,
                                               {{"id", Type::String, true},
                                                {"name", Type::String, true},
                                                {"price", Type::Number, true},
                                                {"groupId", Type::String, false},
                                                {"groupName", Type::String, false},
                                                {"subOptions", Type::ObjectArray, false}},
                                               where + QStringLiteral(".sides")))
                    return problem;
                // Sub-options sit one level deeper: checkFields has only made sure that they are
                // objects, so their own members are checked here.
                if (s.contains("subOptions") && s["subOptions"].is_array())
                    for (const Json& o : s["subOptions"])
                        if (auto problem = checkFields(o,
                                                       {{"id", Type::String, true},
                                                        {"name", Type::String, true},
                                                        {"price", Type::Number, true}},
                                                       where + QStringLiteral(".sides.subOptions")))
                            return problem;
            }
        }
    }
    return std::nullopt;
}

// An optional text member: absent and null give none; another type is an error.
bool optionalText(const Json& body, const char* key, std::optional<QString>& out)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string())
        return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

// Sorted, so two lines with the same sides chosen in a different order compare equal. A side
// chosen twice appears twice, so [a, a] differs from [a].
QStringList sideIds(const Json& line)
{
    QStringList ids;
    if (line.contains("sides") && line["sides"].is_array())
        for (const Json& s : line["sides"])
            ids.append(text(field(s, "id")));
    ids.sort();
    return ids;
}

// Absent, null and empty notes all give an empty text and so match each other in sameLine.
QString notesOf(const Json& line)
{
    return line.contains("notes") ? text(field(line, "notes")) : QString();
}

// A missing member, or one that is not an integer, counts as 0, so a line without printedQuantity
// is read as not printed at all.
int intOf(const Json& line, const char* key)
{
    const auto it = line.find(key);
    return it != line.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The same line of the same product: product, price, notes and chosen sides.
bool sameLine(const Json& cartLine, const Json& splitLine)
{
    return text(field(cartLine, "productId")) == text(field(splitLine, "productId")) &&
           field(cartLine, "price") == field(splitLine, "price") && notesOf(cartLine) == notesOf(splitLine) &&
           sideIds(cartLine) == sideIds(splitLine);
}

}  // namespace

// Reduces both spellings of a seat to one key, so "/seat/12" and "12" find the same cart and the
// same presence list. Compare seats through this function, as stored carts keep the spelling they
// were given.
QString seatKey(const QString& seatId)
{
    return seatId.startsWith(kSeatPrefix) ? seatId.mid(kSeatPrefix.size()) : seatId;
}

CartStore::CartStore(Now now) : m_now(std::move(now)) {}

// The clock handed to the constructor is used when there is one, otherwise the system time in UTC.
// Versions and presence times both come from here.
QDateTime CartStore::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// Gives a timestamp that is later than every one given before, since updateCart tells versions
// apart by this text alone. If the clock reads 12:00:00.500 twice, the second call gives
// 12:00:00.501; a clock that was set back also continues from the last version.
QString CartStore::nextVersion()
{
    QDateTime t = now().toUTC();
    if (m_lastVersion.isValid() && t <= m_lastVersion)
        t = m_lastVersion.addMSecs(1);
    m_lastVersion = t;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// The handlers capture `this`, so the store has to stay alive and at the same address for as long
// as the server may call them.
void CartStore::install(HttpServer& server)
{
    server.route("GET", QStringLiteral("/api/pos/cart"), [this](const Request& r) { return getCart(r); });
    server.route("POST", QStringLiteral("/api/pos/cart"), [this](const Request& r) { return createCart(r); });
    server.route("PUT", QStringLiteral("/api/pos/cart"), [this](const Request& r) { return updateCart(r); });
    server.route("POST", QStringLiteral("/api/pos/cart/clear-seat"), [this](const Request& r) { return clearSeat(r); });
    server.route("POST", QStringLiteral("/api/pos/cart-operations"), [this](const Request& r) { return cartOperation(r); });
    server.route("POST", QStringLiteral("/api/pos/seat-presence"), [this](const Request& r) { return reportPresence(r); });
    server.route("DELETE", QStringLiteral("/api/pos/seat-presence"), [this](const Request& r) { return leavePresence(r); });
}

// --- carts ---------------------------------------------------------------

Json* CartStore::find(const QString& cartId)
{
    for (Json& c : m_carts)
        if (text(field(c, "id")) == cartId)
            return &c;
    return nullptr;
}

// Searches from the newest cart back, so if a seat has several open carts, which addCart does not
// prevent, the one added last wins. The pointer has the same limits as that of find.
Json* CartStore::findOpenCartOfSeat(const QString& seatId)
{
    const QString key = seatKey(seatId);
    for (auto it = m_carts.rbegin(); it != m_carts.rend(); ++it)
        if (isOpen(*it) && seatKey(text(field((*it), "seatId"))) == key)
            return &*it;
    return nullptr;
}

// Hands out a copy, so the caller can neither change the store nor be left with a dangling
// pointer. The const_cast only reuses the lookup, which changes nothing.
std::optional<Json> CartStore::cart(const QString& cartId) const
{
    if (const Json* c = const_cast<CartStore*>(this)->find(cartId))
        return *c;
    return std::nullopt;
}

std::optional<Json> CartStore::openCartOfSeat(const QString& seatId) const
{
    if (const Json* c = const_cast<CartStore*>(this)->findOpenCartOfSeat(seatId))
        return *c;
    return std::nullopt;
}

// Includes closed carts as well as open ones, in the order in which they were added.
std::vector<Json> CartStore::cartsOfBranch(const QString& branchId) const
{
    std::vector<Json> out;
    for (const Json& c : m_carts)
        if (branchKey(text(field(c, "branchId"))) == branchKey(branchId))
            out.push_back(c);
    return out;
}

// Appends an active cart without lines and does not check whether the seat already has one; that
// is up to the caller. createdAt and updatedAt get the same version, which is how updateCart
// recognises a cart nobody has saved yet. The returned reference holds only until the next cart is
// added.
Json& CartStore::newCart(const QString& seatId, const QString& branchId, const Json& staffId, const Json& staffName)
{
    const QString version = nextVersion();
    Json cart = Json::object();
    cart["id"] = QStringLiteral("/cart/%1").arg(m_nextCartNumber++).toStdString();
    cart["seatId"] = seatId.toStdString();
    cart["branchId"] = branchId.toStdString();
    cart["staffId"] = staffId;
    cart["staffName"] = staffName;
    cart["status"] = "active";
    cart["items"] = Json::array();
    cart["createdAt"] = version.toStdString();
    cart["updatedAt"] = version.toStdString();
    m_carts.push_back(std::move(cart));
    return m_carts.back();
}

// The second nextVersion call makes updatedAt later than createdAt. The cart therefore counts as
// already written, and updateCart refuses a save that names no version.
Json CartStore::addCart(const QString& seatId, const QString& branchId, Json items, const QString& status)
{
    Json& cart = newCart(seatId, branchId, nullptr, nullptr);
    cart["items"] = std::move(items);
    cart["status"] = status.toStdString();
    cart["updatedAt"] = nextVersion().toStdString();
    return cart;
}

// Writes without a version check and gives nullopt when the id is unknown. Without a status the
// old one stays. The new updatedAt makes a till's save based on the earlier version fail with 409.
std::optional<Json> CartStore::writeCart(const QString& cartId, Json items, std::optional<QString> status)
{
    Json* cart = find(cartId);
    if (!cart)
        return std::nullopt;
    (*cart)["items"] = std::move(items);
    if (status)
        (*cart)["status"] = status->toStdString();
    (*cart)["updatedAt"] = nextVersion().toStdString();
    return *cart;
}

// A seat without an open cart is not an error: the answer then carries "cart": null.
Response CartStore::getCart(const Request& request) const
{
    const QString seatId = request.queryValue(QStringLiteral("seatId"));
    if (seatId.isEmpty())
        return badRequest(QStringLiteral("seatId fehlt"));
    const auto cart = openCartOfSeat(seatId);
    return Response::json(Json{{"cart", cart ? *cart : Json(nullptr)}});
}

// Seat and branch must be non-empty texts, staff may be missing or null. When the seat already has
// an open cart, branch and staff from the body are ignored and that cart stays as it is.
Response CartStore::createCart(const Request& request)
{
    const auto body = request.json();
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("Ungültiger JSON-Body"));
    std::optional<QString> seatId, branchId, staffId, staffName;
    if (!optionalText(*body, "seatId", seatId) || !seatId || seatId->isEmpty())
        return badRequest(QStringLiteral("seatId fehlt"));
    if (!optionalText(*body, "branchId", branchId) || !branchId || branchId->isEmpty())
        return badRequest(QStringLiteral("branchId fehlt"));
    if (!optionalText(*body, "staffId", staffId) || !optionalText(*body, "staffName", staffName))
        return badRequest(QStringLiteral("staffId und staffName müssen Text oder null sein"));

    // One open cart per seat: a second till that creates one for the same
    // seat gets the cart that is already there.
    if (const Json* open = findOpenCartOfSeat(*seatId))
        return Response::json(Json{{"success", true}, {"cartId", (*open)["id"]}});
    const Json& cart = newCart(*seatId, *branchId, staffId ? Json(staffId->toStdString()) : Json(nullptr),
                               staffName ? Json(staffName->toStdString()) : Json(nullptr));
    return Response::json(Json{{"success", true}, {"cartId", cart["id"]}});
}

// Replaces the whole list of lines rather than merging it. All checks of the body, the version and
// the seat come before the first write, so a refused save leaves the cart untouched.
Response CartStore::updateCart(const Request& request)
{
    const auto body = request.json();
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("Ungültiger JSON-Body"));
    std::optional<QString> cartId, status, expected;
    if (!optionalText(*body, "cartId", cartId) || !cartId)
        return badRequest(QStringLiteral("cartId fehlt"));
    if (!body->contains("items"))
        return badRequest(QStringLiteral("items fehlt"));
    if (auto problem = checkItems((*body)["items"]))
        return badRequest(*problem);
    if (!optionalText(*body, "status", status) ||
        (status && *status != QLatin1String("active") && *status != QLatin1String("checkout") &&
         *status != QLatin1String("completed")))
        return badRequest(QStringLiteral("Unbekannter Status"));
    if (!optionalText(*body, "expectedUpdatedAt", expected))
        return badRequest(QStringLiteral("expectedUpdatedAt muss Text sein"));

    Json* cart = find(*cartId);
    if (!cart)
        return Response::error(404, QStringLiteral("Warenkorb nicht gefunden"));

    // A save names the version it was based on. Without one it may only be
    // the first save of a cart nobody has written since it was created.
    const QString current = text(field((*cart), "updatedAt"));
    // Equal stamps mean that no save, move or clearing has touched the cart since newCart made it.
    const bool untouched = current == text(field((*cart), "createdAt"));
    // The 409 answer carries a full cart with its version, so the till can go on from there. When
    // a reopening is refused, that is the seat's open cart, not the one named by cartId.
    const auto refuse = [&](const Json& currentCart) {
        Json conflict = Json::object();
        conflict["message"] = "Der Warenkorb wurde inzwischen auf einem anderen Gerät geändert.";
        conflict["expectedUpdatedAt"] = expected ? Json(expected->toStdString()) : Json(nullptr);
        conflict["currentUpdatedAt"] = field(currentCart, "updatedAt");
        conflict["currentCart"] = currentCart;
        return Response::json(conflict, 409);
    };
    // Take a cart created at .100 and last saved at .200. A save naming .200 passes, one naming
    // .100 is refused, and one naming nothing is refused too, because the two stamps differ.
    if (expected ? *expected != current : !untouched)
        return refuse(*cart);

    const Json& items = (*body)["items"];
    // A given status decides alone: "checkout" reopens a closed cart even with no lines,
    // "completed" keeps it closed even with some. Without a status, only a save with lines reopens
    // it.
    const bool reopens = !isOpen(*cart) && (status ? *status != QLatin1String("completed") : !items.empty());
    if (reopens) {
        // A closed cart opens again only while its seat has no other open
        // cart: a till that kept the closed one gets the seat's open cart.
        if (const Json* open = findOpenCartOfSeat(text(field((*cart), "seatId"))))
            return refuse(*open);
    }
    (*cart)["items"] = items;
    if (status)
        (*cart)["status"] = status->toStdString();
    else if (!isOpen(*cart) && !items.empty())
        (*cart)["status"] = "active";  // a completed cart that gets lines again is open again
    // The till needs this version back, because its next save must name it as expectedUpdatedAt.
    const QString version = nextVersion();
    (*cart)["updatedAt"] = version.toStdString();
    return Response::json(Json{{"success", true}, {"updatedAt", version.toStdString()}});
}

// Empties and closes every open cart of the seat, not only the newest. A seat with none still
// succeeds, with count 0, so the call can be repeated.
Response CartStore::clearSeat(const Request& request)
{
    const auto body = request.json();
    std::optional<QString> seatId;
    if (!body || !body->is_object() || !optionalText(*body, "seatId", seatId) || !seatId || seatId->isEmpty())
        return badRequest(QStringLiteral("seatId fehlt"));
    int count = 0;
    const QString key = seatKey(*seatId);
    for (Json& cart : m_carts) {
        if (!isOpen(cart) || seatKey(text(field(cart, "seatId"))) != key)
            continue;
        cart["items"] = Json::array();
        cart["status"] = "completed";
        cart["updatedAt"] = nextVersion().toStdString();
        ++count;
    }
    return Response::json(Json{{"success", true}, {"count", count}});
}

// --- moving carts and lines ----------------------------------------------

Response CartStore::cartOperation(const Request& request)
{
    const auto body = request.json();
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("Ungültiger JSON-Body"));
    std::optional<QString> operation, key;
    if (!optionalText(*body, "operation", operation) || !operation)
        return badRequest(QStringLiteral("operation fehlt"));
    if (!optionalText(*body, "idempotencyKey", key))
        return badRequest(QStringLiteral("idempotencyKey muss Text sein"));

    // The same move of the same cart version is done once; a repeat gets
    // the first answer again. The key names one request: the same key with
    // another request (a second split from the same cart version) is refused,
    // never answered as if it had been done.
    const QString memo = *operation + QLatin1Char('|') + key.value_or(QString());
    // nlohmann::json sorts object members by name, so two bodies that differ only in member order
    // or spacing give the same fingerprint.
    const QByteArray fingerprint = QByteArray::fromStdString(nlohmann::json(*body).dump());
    if (key) {
        const auto it = m_operations.constFind(memo);
        if (it != m_operations.constEnd()) {
            if (it->request != fingerprint)
                return Response::error(409, QStringLiteral("idempotencyKey wurde schon für eine andere Anfrage verwendet"));
            return it->answer;
        }
    }
    Response answer;
    if (*operation == QLatin1String("transfer"))
        answer = transfer(*body);
    else if (*operation == QLatin1String("split"))
        answer = split(*body);
    else
        return badRequest(QStringLiteral("Unbekannte Operation: ") + *operation);
    // Only successes are stored. A move that failed, for example because the source seat had no
    // open cart yet, can be tried again with the same key.
    if (key && answer.status == 200)
        m_operations.insert(memo, DoneOperation{fingerprint, answer});
    return answer;
}

namespace {

// What a move of a cart or of its lines names: the source cart or seat, the
// target seat and who moves it.
struct MoveRequest {
    std::optional<QString> sourceCartId, sourceSeatId, targetSeatId, staffId, branchId;
};

// Reads a move into `move`; the reason when the body is not a valid move.
std::optional<QString> readMove(const Json& body, MoveRequest& move)
{
    if (!optionalText(body, "sourceCartId", move.sourceCartId) ||
        !optionalText(body, "sourceSeatId", move.sourceSeatId) ||
        !optionalText(body, "targetSeatId", move.targetSeatId) || !optionalText(body, "staffId", move.staffId) ||
        !optionalText(body, "branchId", move.branchId) || !move.sourceSeatId || !move.targetSeatId)
        return QStringLiteral("sourceSeatId und targetSeatId sind nötig");
    // With equal seats the source and the target lookup could find the same cart, and its lines
    // would be moved onto themselves. The keys are compared so that "/seat/5" and "5" count as
    // equal.
    if (seatKey(*move.sourceSeatId) == seatKey(*move.targetSeatId))
        return QStringLiteral("Quell- und Zieltisch sind gleich");
    return std::nullopt;
}

}  // namespace

// Moves a whole cart. If the target seat has an open cart, the lines are appended to it and the
// source is closed; otherwise the cart itself changes seat and keeps its id, so sourceCartId and
// targetCartId in the answer are the same.
Response CartStore::transfer(const Json& body)
{
    MoveRequest move;
    if (const auto problem = readMove(body, move))
        return badRequest(*problem);
    const auto& [sourceCartId, sourceSeatId, targetSeatId, staffId, branchId] = move;

    // An id takes precedence over the seat. find also returns closed carts, which is why isOpen is
    // tested afterwards.
    Json* source = sourceCartId ? find(*sourceCartId) : findOpenCartOfSeat(*sourceSeatId);
    if (!source || !isOpen(*source))
        return Response::error(404, QStringLiteral("Kein offener Warenkorb am Quelltisch"));
    const QString sourceId = text(field((*source), "id"));

    QString targetId;
    // Counted before the move, because a merge leaves the source without lines. It adds up units,
    // not lines: quantities 2 and 3 give 5.
    int moved = 0;
    for (const Json& line : (*source)["items"])
        moved += intOf(line, "quantity");
    if (Json* target = findOpenCartOfSeat(*targetSeatId)) {
        // The target seat has a cart: the lines join it, the source is closed.
        for (const Json& line : (*source)["items"])
            (*target)["items"].push_back(line);
        (*target)["updatedAt"] = nextVersion().toStdString();
        targetId = text(field((*target), "id"));
        source = find(sourceId);
        (*source)["items"] = Json::array();
        (*source)["status"] = "completed";
    } else {
        (*source)["seatId"] = targetSeatId->toStdString();
        targetId = sourceId;
    }
    (*source)["updatedAt"] = nextVersion().toStdString();

    Json data = Json::object();
    data["sourceCartId"] = sourceId.toStdString();
    data["targetCartId"] = targetId.toStdString();
    data["movedQuantity"] = moved;
    // This is the version of the source cart. After a merge the target has a different one, which
    // the answer does not carry.
    data["updatedAt"] = (*source)["updatedAt"];
    return Response::json(Json{{"success", true}, {"data", data}});
}

// Moves chosen units of single lines to another seat. Each requested item takes units from the
// matching lines in a copy of the source; the store is written only once all items are covered, so
// an early return leaves both carts as they were.
Response CartStore::split(const Json& body)
{
    MoveRequest move;
    if (const auto problem = readMove(body, move))
        return badRequest(*problem);
    const auto& [sourceCartId, sourceSeatId, targetSeatId, staffId, branchId] = move;
    // A missing list becomes a JSON null, which checkItems then reports as not being a list.
    const Json splitItems = body.contains("splitItems") ? body["splitItems"] : Json();
    if (auto problem = checkItems(splitItems))
        return badRequest(QStringLiteral("splitItems: ") + *problem);
    if (splitItems.empty())
        return badRequest(QStringLiteral("splitItems ist leer"));

    Json* source = sourceCartId ? find(*sourceCartId) : findOpenCartOfSeat(*sourceSeatId);
    if (!source || !isOpen(*source))
        return Response::error(404, QStringLiteral("Kein offener Warenkorb am Quelltisch"));
    const QString sourceId = text(field((*source), "id"));

    // Work on copies: either every requested unit moves or nothing does.
    Json remaining = (*source)["items"];
    Json movedLines = Json::array();
    for (const Json& wanted : splitItems) {
        int units = intOf(wanted, "quantity");
        int printedToGive = intOf(wanted, "printedQuantity");
        if (units < 1)
            return badRequest(QStringLiteral("Die Menge eines Split-Artikels muss mindestens 1 sein"));
        // One item may draw on several equal lines: asking for 3 from lines of 2 and 2 takes 2 and
        // then 1, leaving 0 and 1. Since `remaining` is changed in place, a later item in the same
        // request finds only what is left.
        for (Json& line : remaining) {
            if (units == 0)
                break;
            const int available = intOf(line, "quantity");
            if (available == 0 || !sameLine(line, wanted))
                continue;
            const int take = std::min(units, available);
            const int left = available - take;
            // The till sends the printed units as it last saw them; another
            // till may have handed more of the line to the kitchen since. No
            // printed unit may vanish in a split: what cannot stay on the
            // line's rest moves printed, or it would be ticketed again.
            const int printedBefore = std::clamp(intOf(line, "printedQuantity"), 0, available);
            // With 5 units of which 4 are printed, a till that takes 3 and reports 1 printed
            // leaves 2. Those 2 stay printed, and min(3, max(1, 4 - 2)) = 2 move printed, so all 4
            // are still accounted for.
            const int printedKept = std::min(left, printedBefore);
            const int printed = std::min(take, std::max(printedToGive, printedBefore - printedKept));
            // What the till reported as printed is used up line by line, so the same units are not
            // claimed again on the next matching line.
            printedToGive = std::max(0, printedToGive - printed);
            // Copied from the stored line, not from the request, so members the till did not send,
            // such as who added it, move along.
            Json movedLine = line;
            movedLine["quantity"] = take;
            movedLine["printedQuantity"] = printed;
            movedLines.push_back(std::move(movedLine));
            line["quantity"] = left;
            if (line.contains("printedQuantity") && line["printedQuantity"].is_number_integer())
                line["printedQuantity"] = printedKept;
            units -= take;
        }
        // All lines have been searched and units are still wanted. Returning here drops the
        // copies, including what earlier items had already taken from them.
        if (units > 0)
            return Response::error(422, QStringLiteral("Nicht genug Einheiten von „%1“ im Warenkorb")
                                            .arg(text(field(wanted, "productName"))));
    }
    // Lines used up completely are left out, so the source keeps no lines with quantity 0.
    Json kept = Json::array();
    for (const Json& line : remaining)
        if (intOf(line, "quantity") > 0)
            kept.push_back(line);

    QString targetId;
    if (Json* target = findOpenCartOfSeat(*targetSeatId)) {
        for (const Json& line : movedLines)
            (*target)["items"].push_back(line);
        (*target)["updatedAt"] = nextVersion().toStdString();
        targetId = text(field((*target), "id"));
    } else {
        // The branch named in the request wins, otherwise the new cart takes that of the source.
        // It is read before newCart, after which `source` may no longer be valid.
        const QString branch = branchId.value_or(text(field((*source), "branchId")));
        Json& created = newCart(*targetSeatId, branch, staffId ? Json(staffId->toStdString()) : Json(nullptr), nullptr);
        created["items"] = movedLines;
        // A later stamp than createdAt marks the new cart as written, so a save without a version
        // cannot overwrite the moved lines.
        created["updatedAt"] = nextVersion().toStdString();
        targetId = text(field(created, "id"));
    }
    source = find(sourceId);  // newCart may have moved the carts
    (*source)["items"] = kept;
    // When every unit has moved, the source is closed and its seat is free for a new cart.
    if (kept.empty())
        (*source)["status"] = "completed";
    (*source)["updatedAt"] = nextVersion().toStdString();

    Json data = Json::object();
    data["sourceCartId"] = sourceId.toStdString();
    data["targetCartId"] = targetId.toStdString();
    data["updatedAt"] = (*source)["updatedAt"];
    return Response::json(Json{{"success", true}, {"data", data}});
}

// --- presence -------------------------------------------------------------

void CartStore::prunePresence()
{
    const QDateTime limit = now().addMSecs(-m_presenceLifetime.count());
    for (auto it = m_presence.begin(); it != m_presence.end();) {
        std::erase_if(it.value(), [&](const Presence& p) { return p.seen < limit; });
        it = it.value().empty() ? m_presence.erase(it) : std::next(it);
    }
}

// Not const, because old entries are removed first, so that devices which stopped reporting are
// not listed.
QStringList CartStore::clientsAt(const QString& seatId)
{
    prunePresence();
    QStringList ids;
    for (const Presence& p : m_presence.value(seatKey(seatId)))
        ids.append(p.clientId);
    return ids;
}

// Adds the device to the seat, or refreshes it when its clientId is already there, and answers
// with all devices now at that seat. Devices have to repeat the call within the presence lifetime
// to stay listed.
Response CartStore::reportPresence(const Request& request)
{
    const auto body = request.json();
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("Ungültiger JSON-Body"));
    std::optional<QString> seatId, clientId, staffId, staffName;
    if (!optionalText(*body, "seatId", seatId) || !optionalText(*body, "clientId", clientId) ||
        !optionalText(*body, "staffId", staffId) || !optionalText(*body, "staffName", staffName) || !seatId ||
        seatId->isEmpty() || !clientId || clientId->isEmpty())
        return badRequest(QStringLiteral("seatId und clientId sind nötig"));

    // Must run before `devices` is taken: pruning can erase the seat's entry, and the reference
    // would then point to nothing.
    prunePresence();
    auto& devices = m_presence[seatKey(*seatId)];
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Presence& p) { return p.clientId == *clientId; });
    if (it == devices.end())
        it = devices.insert(devices.end(), Presence{*clientId, {}, {}, {}});
    // Overwritten on each report, so a report without staff clears the name shown before.
    it->staffId = staffId.value_or(QString());
    it->staffName = staffName.value_or(QString());
    it->seen = now();

    Json clients = Json::array();
    for (const Presence& p : devices) {
        Json c = Json::object();
        c["clientId"] = p.clientId.toStdString();
        c["staffId"] = p.staffId.toStdString();
        c["staffName"] = p.staffName.toStdString();
        c["isMe"] = p.clientId == *clientId;
        clients.push_back(std::move(c));
    }
    Json answer = Json::object();
    answer["seatId"] = seatId->toStdString();
    answer["clientCount"] = devices.size();
    answer["clients"] = std::move(clients);
    // With more than one device at the seat each should follow the others' saves.
    answer["shouldPoll"] = devices.size() > 1;
    return Response::json(answer);
}

// Takes its values from the query, not from a body. An unknown seat or device also gives success,
// so a till may sign off twice or after its entry has expired.
Response CartStore::leavePresence(const Request& request)
{
    const QString seatId = request.queryValue(QStringLiteral("seatId"));
    const QString clientId = request.queryValue(QStringLiteral("clientId"));
    if (seatId.isEmpty() || clientId.isEmpty())
        return badRequest(QStringLiteral("seatId und clientId sind nötig"));
    const QString key = seatKey(seatId);
    auto it = m_presence.find(key);
    if (it != m_presence.end()) {
        // Only this device is removed; others at the seat stay, and the seat's entry goes only
        // when its list is empty.
        std::erase_if(it.value(), [&](const Presence& p) { return p.clientId == clientId; });
        if (it.value().empty())
            m_presence.erase(it);
    }
    return Response::json(Json{{"success", true}});
}

}  // namespace vpos::backend
