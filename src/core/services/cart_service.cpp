/*
 * Runs the cart operations as single HTTP round trips: each builds its query or JSON body, awaits
 * the answer, turns a refused status into an exception and reads just the part of the answer it
 * needs. Nothing is kept between calls but the base address; the auth headers are asked for anew
 * with every request. The cart's version travels through the caller: getCart or updateCart hands
 * it out, and the next updateCart takes it back as expectedUpdatedAt. A new cart yields its id
 * alone, so its version has to come from one of those two calls.
 */
#include "core/services/cart_service.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/platform/platform.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

const QString kSeatPrefix = QStringLiteral("/seat/");

QString orNull(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("null"));
}

// Builds the technical text that the exception passes to AppException beside the plain message.
// With expected "v1", no current version and message "changed" it reads
// "CartConflictException(expected=v1, current=null): changed".
QString conflictText(const std::optional<QString>& expected, const std::optional<QString>& current,
                     const QString& message)
{
    return QStringLiteral("CartConflictException(expected=") + orNull(expected) + QStringLiteral(", current=") +
           orNull(current) + QStringLiteral("): ") + message;
}

// The local time now, as the back end's time stamps are written when a cart
// arrives without them: date, time with milliseconds, no zone.
QString localNowIso()
{
    return platform::clock().now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The refusal of a save: the back end's versions and cart. A body that
// cannot be read leaves every value unset; a value of the wrong type fails.
CartConflictException conflictFrom(const QByteArray& body)
{
    json::Value answer;
    // Just the parsing is guarded. The member reads further down stay outside the try, so a
    // wrongly typed member leaves as the reader's own error and updateCart's caller then sees no
    // CartConflictException.
    try {
        answer = json::parse(body);
    } catch (const json::FormatError&) {
        return CartConflictException(std::nullopt, std::nullopt, std::nullopt, CartConflictException::kDefaultMessage);
    }
    // Valid JSON that is a list, text or number has no members to read, so it is treated like an
    // unreadable body: still a conflict, but with the default message and no cart to show.
    if (!answer.isObject())
        return CartConflictException(std::nullopt, std::nullopt, std::nullopt, CartConflictException::kDefaultMessage);
    const json::RecordReader r(answer, "CartConflict");
    auto expected = r.optionalString("expectedUpdatedAt");
    auto current = r.optionalString("currentUpdatedAt");
    auto cart = r.optionalObject("currentCart");
    auto message = r.optionalString("message");
    return CartConflictException(std::move(expected), std::move(current), std::move(cart),
                                 message.value_or(CartConflictException::kDefaultMessage));
}

QUrl cartUrl(const QString& base, const QString& seatId)
{
    return backendUrl(base, QStringLiteral("/api/pos/cart"), {{QStringLiteral("seatId"), seatId}});
}

// The seat's cart from the answer of GET /api/pos/cart; none when it has none.
std::optional<Cart> cartFromAnswer(const json::Value& answer)
{
    const json::RecordReader r(answer, "CartResponse");
    const std::optional<json::Value> cart = r.find("cart");
    if (!cart)
        return std::nullopt;  // the seat has no open cart
    // Two kinds of value go to Cart::fromJson untouched: one that is not an object, since there is
    // nothing to fill in, and a cart that already has both stamps. The rest are copied and
    // completed first.
    if (!cart->isObject() || (cart->contains("createdAt") && cart->contains("updatedAt")))
        return Cart::fromJson(*cart);

    // Carts the back end stored without time stamps are read as made now.
    json::Object filled = cart->toObject();
    // The clock is read once, so a cart lacking both stamps gets the same text for each. Two
    // readings could differ by a millisecond and make the cart look changed after it was made.
    const QString now = localNowIso();
    if (!filled.contains("createdAt"))
        filled["createdAt"] = now;
    if (!filled.contains("updatedAt"))
        filled["updatedAt"] = now;
    return Cart::fromJson(json::Value::fromObject(filled));
}

QString cartIdFrom(const json::Value& answer)
{
    return json::RecordReader(answer, "CreateCartResponse").requiredString("cartId");
}

// The answer's "count" as the log shows it.
QString countFrom(const json::Value& answer)
{
    const std::optional<json::Value> count = json::RecordReader(answer, "ClearSeatResponse").find("count");
    if (!count)
        return QStringLiteral("null");
    // The count is wanted for the log alone, so its type is not enforced. A text "3" is taken as
    // its content and a number 3 as its JSON text; both show as 3, without quotes around the
    // first.
    return count->isString() ? count->toString() : QString::fromUtf8(count->toJsonText());
}

// A text member of an answer object (`record` names the answer in errors).
std::optional<QString> textOf(const json::Value& answer, const char* record, const char* key)
{
    return json::RecordReader(answer, record).optionalString(key);
}

QString statusText(int status)
{
    return QString::number(status);
}

}  // namespace

// The base class is initialised before the members, so conflictText reads both versions while they
// are still intact. The moves into the members come after that; moving earlier would leave the
// text with emptied values.
CartConflictException::CartConflictException(std::optional<QString> expectedUpdatedAt,
                                             std::optional<QString> currentUpdatedAt,
                                             std::optional<json::Value> currentCart, QString message)
    : AppException(message, conflictText(expectedUpdatedAt, currentUpdatedAt, message)),
      m_expectedUpdatedAt(std::move(expectedUpdatedAt)), m_currentUpdatedAt(std::move(currentUpdatedAt)),
      m_currentCart(std::move(currentCart))
{
}

CartService::CartService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

QCoro::Task<QString> CartService::createCart(CreateCartRequest request)
{
    json::Object body = json::object();
    body["seatId"] = request.seatId;
    body["branchId"] = request.branchId;
    json::putOrNull(body, "staffId", request.staffId);
    json::putOrNull(body, "staffName", request.staffName);

    const PlainResponse response = co_await PlainHttp::post(backendUrl(m_baseUrl, QStringLiteral("/api/pos/cart")),
                                                            ApiClient::authHeaders(), json::dump(body));
    // Success means exactly 200 here and in the other operations. A 201 or 204 also ends in the
    // exception, before the body is looked at.
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to create cart: ") + statusText(response.statusCode));
    co_return cartIdFrom(response.json());
}

// The seat id goes into the query as given. The "/seat/" prefix is added by clearSeat alone, so
// getCart and createCart depend on the caller for the right form.
QCoro::Task<std::optional<Cart>> CartService::getCart(QString seatId)
{
    // (The query is built outside the coroutine's expression: GCC 12 cannot
    // keep an initializer list across a suspension.)
    const QUrl url = cartUrl(m_baseUrl, seatId);
    const PlainResponse response = co_await PlainHttp::get(url, ApiClient::authHeaders());
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to load cart: ") + statusText(response.statusCode));

    co_return cartFromAnswer(response.json());
}

json::Object CartService::updateBody(const UpdateCartRequest& request)
{
    // The item list is written in full, even when empty, while status and expectedUpdatedAt appear
    // in the body only when set. A request without expectedUpdatedAt therefore names no version
    // for the back end to compare.
    json::Object body = json::object();
    body["cartId"] = request.cartId;
    body["items"] = json::arrayOf(request.items);
    json::putIfSet(body, "status", request.status);
    json::putIfSet(body, "expectedUpdatedAt", request.expectedUpdatedAt);
    return body;
}

QCoro::Task<std::optional<QString>> CartService::updateCart(UpdateCartRequest request)
{
    const PlainResponse response = co_await PlainHttp::put(backendUrl(m_baseUrl, QStringLiteral("/api/pos/cart")),
                                                           ApiClient::authHeaders(), json::dump(updateBody(request)));
    // Tested before the general status check, because 409 is also not 200. In the other order a
    // conflict would become a plain ServiceException and the back end's version and cart would be
    // lost to the caller.
    if (response.statusCode == 409)
        throw conflictFrom(response.body);
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to update cart: ") + statusText(response.statusCode));
    co_return textOf(response.json(), "UpdateCartResponse", "updatedAt");
}

QCoro::Task<> CartService::clearSeat(QString seatId)
{
    // The parameter is the coroutine's own copy, so changing it does not touch the caller's text
    // and it is still valid for the log line after the wait. "12" becomes "/seat/12"; "/seat/12"
    // stays as it is.
    if (!seatId.startsWith(kSeatPrefix))
        seatId = kSeatPrefix + seatId;
    json::Object body = json::object();
    body["seatId"] = seatId;

    const PlainResponse response = co_await PlainHttp::post(
        backendUrl(m_baseUrl, QStringLiteral("/api/pos/cart/clear-seat")), ApiClient::authHeaders(), json::dump(body));
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to clear seat: ") + statusText(response.statusCode));

    const QString countText = countFrom(response.json());
    log("CartService", QStringLiteral("clearSeat: cleared ") + countText + QStringLiteral(" carts for ") + seatId);
}

}  // namespace vpos
