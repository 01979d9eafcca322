// The checkout of a seat's cart, whole or a split part of it: the invoice
// with its totals by tax rate, or the record of a special booking.
#include "demo_state.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vpos::demo {

namespace {

// 32-bit FNV-1a over UTF-16 code units, as eight lower-case hex digits.
QString fnv1aHex(const QString& text)
{
    // The arithmetic is meant to wrap at 32 bits, so the type has to stay quint32. An empty text
    // skips the loop and yields the start value, "811c9dc5".
    quint32 hash = 2166136261u;
    for (QChar c : text) {
        // A code unit is mixed in whole, not split into bytes, so text beyond U+00FF gives another
        // hash than a byte-wise FNV-1a would. Code that has to arrive at the same name must step
        // in the same units.
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // Zero padding keeps the result at eight digits for small hashes too: 0x1f becomes "0000001f".
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

// How the till names a line of a split part: product, sorted side ids, price
// with two decimals and the hash of the notes, joined by "__".
QString splitIdentifier(const Json& line)
{
    QStringList sideIds;
    for (const Json& side : line.value("sides", Json::array()))
        sideIds << text(side, "id");
    // Sorting makes the name independent of the order in which the sides were picked: "b", "a" and
    // "a", "b" both give "a,b".
    sideIds.sort();
    // Product "p1" with sides "a" and "b", price 4.5 and empty notes becomes
    // "p1__a,b__4.50__811c9dc5". The quantity is not part of the name, so the checkout can lower
    // it on a line and the line still matches.
    return text(line, "productId") + QStringLiteral("__") + sideIds.join(QLatin1Char(',')) + QStringLiteral("__") +
           QString::number(numberOf(line, "price"), 'f', 2) + QStringLiteral("__") + fnv1aHex(text(line, "notes"));
}


// The receipt-signature text that the receipt prints as a QR code: cash
// register, receipt number, local time, the gross amounts by rate (normal,
// reduced 1 and 2, zero, special), the turnover counter and a signature. The
// demo signs with a digest of its own, so that a technician sees how the code
// prints; no authority could verify it.
std::string receiptSignature(const std::string& receiptNumber, const QDateTime& at, const Json& taxes, qint64 turnoverCents)
{
    // Kept in cents so that several tax entries falling into one slot add up exactly. The slot
    // order is the order in which the amounts are written below.
    qint64 byRate[5] = {0, 0, 0, 0, 0};
    for (const Json& t : taxes) {
        const double rate = numberOf(t, "rate");
        // The rates are compared exactly, and whatever is not 20, 10, 13 or 0 lands in the last
        // slot, the special rate.
        const int slot = rate == 20 ? 0 : rate == 10 ? 1 : rate == 13 ? 2 : rate == 0 ? 3 : 4;
        byRate[slot] += cents(numberOf(t, "gross"));
    }
    QStringList fields{QStringLiteral("_R1-AT0"), QStringLiteral("DEMO-KASSE-1"), QString::fromStdString(receiptNumber),
                       at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))};
    // All five amounts are written, zeros included, because a reader finds them by position. 1250
    // cents become "12.50" and then "12,50".
    for (qint64 amount : byRate)
        fields << QString::number(double(amount) / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    // The counter already contains this receipt, since the checkout adds the gross amount before
    // it calls here. It is not printed in clear: the text carries the first 8 bytes of its SHA-256
    // digest, which are 12 characters in base64.
    const QByteArray counter = QByteArray::number(turnoverCents);
    fields << QString::fromLatin1(QCryptographicHash::hash(counter, QCryptographicHash::Sha256).left(8).toBase64());
    fields << QStringLiteral("DEMO-ZERTIFIKAT");
    // Taken before the last two fields are appended, so both digests cover exactly the fields up
    // to the certificate name. A field added after this line would not be covered by them.
    const QByteArray signedPart = fields.join(QLatin1Char('_')).toUtf8();
    fields << QString::fromLatin1(QCryptographicHash::hash(signedPart, QCryptographicHash::Sha256).left(8).toBase64());
    // The clear counter goes into this digest too, so two receipts with equal printed fields but
    // different turnover still differ here. Standard base64 contains no underscore, which keeps
    // the joined fields separable.
    fields << QString::fromLatin1(QCryptographicHash::hash(signedPart + counter, QCryptographicHash::Sha256).toBase64());
    return fields.join(QLatin1Char('_')).toStdString();
}

// The special-booking kind of a seat key ("special-personal-wien" -> "personal").
std::optional<QString> specialKind(const QString& key)
{
    // Voucher seats are sold like ordinary ones: without a kind the checkout makes an invoice for
    // them.
    if (!key.contains(QLatin1String("special-")) || key.contains(QLatin1String("voucher")))
        return std::nullopt;
    // This kind contains a hyphen itself and must be tested before the split, which would cut
    // "special-deposit-return-wien" down to "deposit".
    if (key.contains(QLatin1String("deposit-return")))
        return QStringLiteral("deposit-return");
    const QStringList parts = key.split(QLatin1Char('-'));
    return parts.size() > 1 ? parts[1] : QStringLiteral("special");
}

}  // namespace

// Registers the two booking routes. The checkout handler runs in a fixed order: it checks the
// request, splits the cart on a copy, works out the bill, and only then writes the cart, the
// stock, the counters and the invoice. New refusals belong before the cart is written, otherwise a
// refused request leaves a half-made booking behind.
void DemoBackend::State::installCheckout()
{
    route("POST", QStringLiteral("/api/cart/checkout"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString key = lastSegment(seatKey(requiredText(body, "seat")));
        requireSeat(key);

        // "none" is the one payment id accepted without a record. The method pointer then stays
        // null, and the answer names the payment "Keine".
        const QString paymentId = requiredText(body, "payment");
        const Json* method = nullptr;
        for (const Json& m : data.paymentMethods)
            if (text(m, "id") == paymentId)
                method = &m;
        if (!method && paymentId != QLatin1String("none"))
            throw HttpError(400, QStringLiteral("Unbekannte Zahlungsart: ") + paymentId);

        const std::optional<QString> customerId = optionalText(body, "customerId");
        const Json* customerRecord = customerId ? customer(*customerId) : nullptr;
        // No customer id at all is fine and leaves the customer out of the answer; an id that
        // finds no record is refused.
        if (customerId && !customerRecord)
            throw HttpError(404, QStringLiteral("Unbekannter Kunde: ") + *customerId);
        const std::optional<double> tip = optionalNumber(body, "tipAmount");
        if (tip && *tip < 0)
            throw HttpError(400, QStringLiteral("Trinkgeld darf nicht negativ sein"));
        const std::optional<QString> transactionCode = optionalText(body, "transactionCode");
        const QString checkoutStaffId = optionalText(body, "checkoutStaffId").value_or(QString());

        Json paymentSplits = Json::array();
        // A null list counts as not sent, while a value of another kind is refused.
        if (body.contains("paymentSplits") && !body.at("paymentSplits").is_null()) {
            if (!body.at("paymentSplits").is_array())
                throw HttpError(400, QStringLiteral("Feld \"paymentSplits\" muss eine Liste sein"));
            for (const Json& part : body.at("paymentSplits")) {
                if (!part.is_object())
                    throw HttpError(400, QStringLiteral("Ein Eintrag von \"paymentSplits\" ist kein Objekt"));
                const QString id = requiredText(part, "paymentId");
                const double amount = requiredNumber(part, "amount");
                const Json* partMethod = nullptr;
                for (const Json& m : data.paymentMethods)
                    if (text(m, "id") == id)
                        partMethod = &m;
                // There is no exception for "none" here: a part of the payment needs a payment
                // method on record, because its name is copied into the answer.
                if (!partMethod)
                    throw HttpError(400, QStringLiteral("Unbekannte Zahlungsart: ") + id);
                paymentSplits.push_back(
                    Json{{"paymentId", s(id)}, {"paymentMethod", partMethod->at("name")}, {"amount", amount}});
            }
        }

        // The cart: the one named, else the seat's open cart.
        const std::optional<QString> cartId = optionalText(body, "cartId");
        // This is a value of its own, so edits to the items below do not reach the stored cart
        // until writeCart is called.
        std::optional<Json> cart = cartId ? carts.cart(*cartId) : carts.openCartOfSeat(QStringLiteral("/seat/") + key);
        if (!cart)
            throw HttpError(404, cartId ? QStringLiteral("Warenkorb nicht gefunden: ") + *cartId
                                        : QStringLiteral("Kein offener Warenkorb für Tisch ") + key);
        // Matters when the request names the cart by id, as such a cart may belong to another
        // table.
        if (seatKey(text(*cart, "seatId")) != key)
            throw HttpError(400, QStringLiteral("Der Warenkorb gehört nicht zu diesem Tisch"));
        const QString status = text(*cart, "status");
        // Stops a second checkout of a cart that a full payment has set to "completed".
        if (status != QLatin1String("active") && status != QLatin1String("checkout"))
            throw HttpError(409, QStringLiteral("Der Warenkorb ist bereits abgeschlossen"));
        // A second copy of the items. Split units are taken out of it, while the cart value keeps
        // the full list for the completed cart.
        Json remaining = cart->at("items");
        if (remaining.empty())
            throw HttpError(400, QStringLiteral("Der Warenkorb ist leer"));

        // A split part takes its units out of the cart; the rest stays at the table.
        Json paid = Json::array();
        // A missing, null or empty list means that the whole cart is paid.
        if (body.contains("splitItems") && !body.at("splitItems").is_null() && !body.at("splitItems").empty()) {
            if (!body.at("splitItems").is_array())
                throw HttpError(400, QStringLiteral("Feld \"splitItems\" muss eine Liste sein"));
            for (const Json& wanted : body.at("splitItems")) {
                if (!wanted.is_object())
                    throw HttpError(400, QStringLiteral("Ein Eintrag von \"splitItems\" ist kein Objekt"));
                const QString identifier = requiredText(wanted, "identifier");
                const std::optional<qint64> count = optionalInteger(wanted, "count");
                // A missing count is refused like zero or a negative one; there is no default of
                // one unit.
                if (!count || *count < 1)
                    throw HttpError(400, QStringLiteral("\"count\" muss eine ganze Zahl ab 1 sein"));
                qint64 units = *count;
                // One identifier may match several cart lines, and the units are drawn from them
                // in order. With 3 wanted and two matching lines of 2, the first gives 2, the
                // second gives 1, and 1 unit stays on the second.
                for (Json& line : remaining) {
                    if (units == 0)
                        break;
                    // Read anew for each wanted entry, so two entries with the same identifier
                    // draw on what the first one left. Lines already used up are passed over.
                    const int available = intOf(line, "quantity");
                    if (available == 0 || splitIdentifier(line) != identifier)
                        continue;
                    const int take = int(std::min<qint64>(units, available));
                    // The paid units take the printed ones first, as the till
                    // hands them over; the units left keep the rest.
                    const int printed = std::clamp(intOf(line, "printedQuantity"), 0, available);
                    // With 5 units, 3 of them printed, and 4 paid, the paid part gets 3 printed
                    // and 1 unprinted, and the unit left over is unprinted. Neither side ends up
                    // with more printed units than it has units.
                    const int paidPrinted = std::min(take, printed);
                    Json part = line;
                    part["quantity"] = take;
                    // The field is written just where the line had it, so a line without print
                    // data does not gain any.
                    if (line.contains("printedQuantity"))
                        part["printedQuantity"] = paidPrinted;
                    paid.push_back(part);
                    line["quantity"] = available - take;
                    if (line.contains("printedQuantity"))
                        line["printedQuantity"] = printed - paidPrinted;
                    units -= take;
                }
                // Throwing here is harmless to the table: the units already taken came from the
                // copy, which is dropped.
                if (units > 0)
                    throw HttpError(422, QStringLiteral("Position nicht (mehr) im Warenkorb: ") + identifier);
            }
            // Lines paid down to zero go. If nothing is left, the split has paid the last units
            // and the cart is completed below like one paid whole.
            Json kept = Json::array();
            for (const Json& line : remaining)
                if (intOf(line, "quantity") > 0)
                    kept.push_back(line);
            remaining = kept;
        } else {
            paid = remaining;
            remaining = Json::array();
        }

        // Totals by tax rate; each line is gross.
        const Bill bill = billOf(paid);
        const Json& items = bill.items;
        const qint64 gross = bill.grossCents;
        const qint64 taxTotal = bill.taxCents;

        // The cart: paid in full it is done; a split part leaves the rest open.
        const QString id = text(*cart, "id");
        // A completed cart keeps the items it had before this checkout, not an empty list. A cart
        // with a rest goes back to "active", even if it stood at "checkout", so that the rest can
        // be paid later.
        const Json after = remaining.empty() ? *carts.writeCart(id, cart->at("items"), QStringLiteral("completed"))
                                             : *carts.writeCart(id, remaining, QStringLiteral("active"));
        // Goods leave the stock for invoices and special bookings alike, by the paid units alone.
        // Lines without a warehouse article change nothing.
        for (const Json& line : paid)
            if (const QString article = text(line, "sourceWarehouseId"); !article.isEmpty())
                for (Json& item : data.warehouseItems)
                    if (text(item, "id") == article)
                        item["stock"] = numberOf(item, "stock") - intOf(line, "quantity");

        // Taken once, because the creation time, the receipt hash and the signature have to carry
        // the same moment.
        const QDateTime at = now();
        // The member who takes the payment goes before the one who keeps the cart. If that id has
        // no name on record, the name stored in the cart is used.
        const QString staffId = checkoutStaffId.isEmpty() ? text(*cart, "staffId") : checkoutStaffId;
        QString staff = staffName(staffId);
        if (staff.isEmpty())
            staff = text(*cart, "staffName");
        const Json* seatRecord = seat(key);
        const Json* sectionRecord = nullptr;
        for (const Json& section : data.sections)
            if (seatRecord && section.at("id") == seatRecord->at("section"))
                sectionRecord = &section;
        // The qualified call is needed: the new variable hides the method of the same name from
        // its own initializer. The pointer may be null, and then the answer carries no branch.
        const Json* branch = this->branch(text(*cart, "branchId"));
        const std::optional<QString> kind = specialKind(key);

        Json answer{{"success", true}};
        // Special bookings draw from a counter of their own, so they use up no invoice number and
        // leave no gap in the invoices.
        if (kind) {
            answer["id"] = "/special-order/" + std::to_string(nextSpecialOrder++);
            answer["isSpecialOrder"] = true;
            answer["specialOrderType"] = s(*kind);
        } else {
            const int number = nextInvoice++;
            answer["id"] = "/invoice/" + std::to_string(number);
            answer["invoicePrefix"] = "RE-";
            answer["invoiceNumber"] = std::to_string(number);
            answer["isSpecialOrder"] = false;
            answer["specialOrderType"] = nullptr;
        }
        answer["cartId"] = s(id);
        // Subtracted in cents, so that subtotal and tax always add up to the total: 1200 gross
        // with 200 tax gives 10.00, 2.00 and 12.00. The tip is reported apart and is not in the
        // total.
        answer["subtotal"] = euros(gross - taxTotal);
        answer["tax"] = euros(taxTotal);
        answer["total"] = euros(gross);
        answer["tip"] = tip.value_or(0.0);
        answer["items"] = items;
        answer["taxes"] = bill.taxes;
        answer["paymentId"] = s(paymentId);
        answer["paymentMethod"] = method ? method->at("name") : Json("Keine");
        if (!paymentSplits.empty())
            answer["paymentSplits"] = paymentSplits;
        if (transactionCode)
            answer["transactionCode"] = s(*transactionCode);
        if (customerRecord) {
            Json c = Json::object();
            for (const char* field : {"id", "companyName", "firstName", "lastName", "street", "houseNumber", "zip", "city"})
                c[field] = customerRecord->value(field, "");
            // The record's "vatId" goes out under the name "vatNumber".
            c["vatNumber"] = customerRecord->value("vatId", "");
            answer["customer"] = c;
        }
        if (branch) {
            Json b = Json::object();
            for (const char* field : {"name", "address", "zip", "city", "phone", "uid"})
                b[field] = branch->value(field, "");
            answer["branch"] = b;
            // A branch without a receipt printer of its own names none: the till prints on its own.
            if (branch->contains("printer"))
                answer["printer"] = branch->at("printer");
        }
        answer["seat"] = Json{{"id", s(QStringLiteral("/seat/") + key)}, {"name", s(seatName(key))}};
        answer["staff"] = Json{{"id", s(staffId)}, {"name", s(staff)}};
        answer["createdAt"] = isoTime(at);
        // Needs the id set above. The first 16 hex digits of the SHA-1 digest are kept, which are
        // 8 of its 20 bytes.
        answer["receiptHash"] =
            QCryptographicHash::hash(QByteArray::fromStdString(answer["id"].get<std::string>() + isoTime(at)),
                                     QCryptographicHash::Sha1)
                .toHex()
                .left(16)
                .toStdString();
        if (!kind) {
            // The counter is raised before signing so that it includes this sale: 10000 cents
            // before and 1250 now sign as 11250. Special bookings neither raise it nor get a
            // signature.
            turnoverCents += gross;
            answer["qrCodeData"] = receiptSignature(answer.at("invoicePrefix").get<std::string>() +
                                                        answer.at("invoiceNumber").get<std::string>(),
                                                    at, bill.taxes, turnoverCents);
        }
        answer["companySettings"] = Json{{"website", data.companySettings.value("website", "")},
                                         {"receiptFooterText", data.companySettings.value("receiptFooterText", "")}};
        answer["isPaid"] = true;

        // Only invoices enter this list, so the closings, which read it, do not count special
        // bookings as revenue.
        if (!kind) {
            // Kept in the form of the orders list.
            Json orderItems = Json::array();
            // The closings read the product name, quantity, total, tax and tax rate from these
            // entries; renaming one of them here would make it count as empty there.
            for (const Json& item : items) {
                Json line{{"productName", item.at("productName")}, {"quantity", item.at("quantity")},
                          {"unitPrice", item.at("unitPrice")}, {"total", item.at("total")},
                          {"tax", item.at("tax")}, {"taxRate", item.at("taxRate")}, {"modifiers", item.at("modifiers")}};
                if (item.contains("notes"))
                    line["notes"] = item.at("notes");
                orderItems.push_back(line);
            }
            data.invoices.push_back(Json{{"id", answer.at("id")},
                                    {"seatId", answer.at("seat").at("id")},
                                    {"sectionId", sectionRecord ? sectionRecord->at("id") : Json("")},
                                    {"seatName", answer.at("seat").at("name")},
                                    {"sectionName", sectionRecord ? sectionRecord->at("name") : Json("")},
                                    {"invoiceNumber", answer.at("invoiceNumber")},
                                    {"invoicePrefix", answer.at("invoicePrefix")},
                                    {"subtotal", answer.at("subtotal")},
                                    {"tax", answer.at("tax")},
                                    {"total", answer.at("total")},
                                    {"tip", answer.at("tip")},
                                    {"isPaid", true},
                                    {"isCanceled", false},
                                    {"paymentMethod", answer.at("paymentMethod")},
                                    {"staffName", s(staff)},
                                    {"createdAt", answer.at("createdAt")},
                                    {"branchId", branch ? branch->at("id") : Json("")},
                                    {"items", orderItems}});
            // What a reprint and a restore of the invoice need besides.
            Json& kept = data.invoices.back();
            // The reference points into the list and holds until the next invoice is added, so it
            // is used up right here.
            if (answer.contains("customer"))
                kept["customer"] = answer.at("customer");
            if (answer.contains("paymentSplits"))
                kept["paymentSplits"] = answer.at("paymentSplits");
            if (answer.contains("qrCodeData"))
                kept["qrCodeData"] = answer.at("qrCodeData");   // a reprint carries the signature
            // The paid lines are kept in cart form as well, with the fields that the orders list
            // leaves out, such as the product id and the warehouse article.
            invoiceLines[answer.at("id").get<std::string>()] = paid;
        }

        Json log = Json::array();
        for (const Json& line : paid)
            log.push_back(Json{{"productId", line.value("productId", "")},
                               {"productName", line.value("productName", "")},
                               {"quantity", intOf(line, "quantity")},
                               {"price", numberOf(line, "price")}});
        // Logged for both kinds of booking, with the cart as it stands after the write and the
        // paid units, not the rest.
        logEntry(after, "cart-paid", log, nullptr, staffId);
        return Response::json(answer);
    });

    // A special booking (own consumption, breakage, ...): goods leave the
    // stock without a sale; the seat is cleared by its own request.
    route("POST", QStringLiteral("/api/pos/special-order"), [this](const Request& r) {
        const Json body = objectBody(r);
        requireBranch(requiredText(body, "branchId"));
        // The returned text is not used; the call is there to insist on the field.
        requiredText(body, "staffId");
        if (!body.contains("items") || !body.at("items").is_array() || body.at("items").empty())
            throw HttpError(400, QStringLiteral("Keine Artikel"));
        // The whole list is checked before a number is drawn, so a refused request does not use
        // one up.
        for (const Json& item : body.at("items")) {
            requiredText(item, "productId");
            if (!optionalInteger(item, "quantity") || *optionalInteger(item, "quantity") < 1)
                throw HttpError(400, QStringLiteral("Ungültige Menge"));
            requiredNumber(item, "price");
            requiredNumber(item, "tax");
        }
        // The counter is the one the checkout uses for special seats, so ids from the two routes
        // do not collide.
        Json answer{{"success", true}, {"id", "/special-order/" + std::to_string(nextSpecialOrder++)},
                    {"type", body.contains("type") ? body.at("type") : Json(nullptr)}};
        return Response::json(answer);
    });
}

}  // namespace vpos::demo
