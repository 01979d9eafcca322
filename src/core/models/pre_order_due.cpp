/*
 * Turns the due-list answer into plain values, from DueResponse down through pre-orders and slots
 * to items and their sides. Each level reads its own record and hands nested lists to objectsOf,
 * which adds the list key and index to a failure on its way up. DueResponse catches failures of
 * single pre-orders and records them in skipped; a failure in any other part leaves its fromJson
 * as an exception.
 */
#include "core/models/pre_order_due.h"

#include <cmath>
#include <limits>

namespace vpos {

namespace {

// The records of the list under `key`: entries that are not objects are
// passed over; a key holding anything but a list (or null) fails.
template <class T>
std::vector<T> objectsOf(const json::RecordReader& r, std::string_view key)
{
    std::vector<T> records;
    // An absent list and an empty one both give an empty vector, so callers cannot tell them
    // apart.
    const std::optional<json::Value> list = r.optionalArray(key);
    if (!list)
        return records;
    records.reserve(list->size());
    std::size_t index = 0;
    for (const json::Value& entry : list->items()) {
        if (entry.isObject()) {
            try {
                records.push_back(T::fromJson(entry));
            } catch (const json::FormatError& error) {
                // The view's length is passed along because a string_view need not end in a null
                // character. Each nesting level adds its own step, so a bad side is reported with
                // its slot, item and side positions.
                throw error.within(QString::fromUtf8(key.data(), qsizetype(key.size())) + QLatin1Char('[') +
                                   QString::number(index) + QLatin1Char(']'));
            }
        }
        // Counts passed-over entries too, so the index matches the list as received: in [5, {bad}]
        // the failure names index 1.
        ++index;
    }
    return records;
}

// Any JSON number, cut toward zero; absent or null gives `fallback`.
int truncatedInt(const json::RecordReader& r, std::string_view key, int fallback)
{
    const std::optional<double> number = r.optionalNumber(key);
    if (!number)
        return fallback;
    const double whole = std::trunc(*number);
    // Written as a negated range test so that NaN, for which every comparison is false, also
    // fails. The test has to precede the cast, which is undefined for values outside int.
    if (!(whole >= double(std::numeric_limits<int>::min()) && whole <= double(std::numeric_limits<int>::max())))
        r.fail(key, QStringLiteral("Zahl außerhalb des Bereichs"));
    return int(whole);
}

}  // namespace

PreOrderPrintSlot preOrderPrintSlotFromJson(const std::optional<QString>& text)
{
    // The unset case is tested first, so the text is only dereferenced when there is one.
    return text && *text == QLatin1String("bar") ? PreOrderPrintSlot::bar : PreOrderPrintSlot::kitchen;
}

QString preOrderPrintSlotText(PreOrderPrintSlot slot)
{
    return slot == PreOrderPrintSlot::bar ? QStringLiteral("bar") : QStringLiteral("kitchen");
}

DueItemSide DueItemSide::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "DueItemSide");
    return {.id = r.string("id", QString()), .name = r.string("name", QString()), .price = r.number("price", 0)};
}

DueItem DueItem::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "DueItem");
    // An item without a quantity counts as one unit, and 2.9 is read as 2. Only productId has no
    // default, so its absence fails the whole pre-order.
    return {.productId = r.requiredString("productId"),
            .productName = r.string("productName", QString()),
            .quantity = truncatedInt(r, "quantity", 1),
            .price = r.number("price", 0),
            .tax = r.number("tax", 10),
            .notes = r.optionalString("notes"),
            .sides = objectsOf<DueItemSide>(r, "sides")};
}

DueSlot DueSlot::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "DueSlot");
    // "slot" may be anything: only the text "bar" means the bar.
    std::optional<QString> slot;
    // Looked up with find() and tested by hand because optionalString() would reject a value of
    // another type; a number here leaves the slot unset and so gives the kitchen.
    if (const std::optional<json::Value> raw = r.find("slot"); raw && raw->isString())
        slot = raw->toString();
    // The value is dropped, but a wrong type still fails the slot and with it the pre-order.
    r.checkOptional("printerId", json::Kind::String);
    return {.slot = preOrderPrintSlotFromJson(slot), .items = objectsOf<DueItem>(r, "items")};
}

DuePreOrder DuePreOrder::fromJson(const json::Value& value)
{
    const json::RecordReader entry(value, "DuePreOrder");
    DuePreOrder preOrder;
    // Without this key the head fields keep their defaults and the slots are still read; a value
    // that is not an object fails the entry.
    if (const std::optional<json::Value> head = entry.find("preOrder")) {
        if (!head->isObject())
            entry.failType("preOrder", "Objekt", *head);
        try {
            const json::RecordReader r(*head, "PreOrder");
            preOrder.id = r.string("id", QString());
            preOrder.scheduledFor = r.optionalString("scheduledFor");
            preOrder.notes = r.optionalString("notes");
            preOrder.seatId = r.optionalString("seatId");
            preOrder.customerId = r.optionalString("customerId");
            preOrder.externalId = r.optionalString("externalId");
        } catch (const json::FormatError& error) {
            // Names the nested object in the failure, as the inner reader knows only its own keys.
            throw error.within(QStringLiteral("preOrder"));
        }
    }
    // The slots sit beside "preOrder", not inside it, so they are read from the outer entry.
    preOrder.slots = objectsOf<DueSlot>(entry, "slots");
    return preOrder;
}

DueBranch DueBranch::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "DueBranch");
    DueBranch branch{.id = r.string("id", QString()),
                     .name = r.string("name", QString()),
                     .address = r.string("address", QString()),
                     .zip = r.string("zip", QString()),
                     .city = r.string("city", QString()),
                     .phone = r.string("phone", QString()),
                     .vatNo = r.string("vatNo", QString())};
    r.checkOptional("country", json::Kind::String);
    r.checkOptional("mail", json::Kind::String);
    r.checkOptional("url", json::Kind::String);
    return branch;
}

QString DueBranch::cityLine() const
{
    // Trimmed before the emptiness tests, so a zip of blanks counts as missing: "  " and "Wien"
    // give "Wien", "1010 " and "Wien" give "1010 Wien".
    const QString z = zip.trimmed();
    const QString c = city.trimmed();
    if (z.isEmpty())
        return c;
    if (c.isEmpty())
        return z;
    return z + QLatin1Char(' ') + c;
}

DueResponse DueResponse::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "DueResponse");
    DueResponse response;
    response.disabled = r.boolean("disabled", false);
    r.checkOptional("branchId", json::Kind::String);
    r.checkOptional("leadMinutes", json::Kind::Double);
    // Anything but an object leaves the branch unset, whereas an object with a wrongly typed field
    // fails the whole answer.
    if (const std::optional<json::Value> branch = r.find("branch"); branch && branch->isObject()) {
        try {
            response.branch = DueBranch::fromJson(*branch);
        } catch (const json::FormatError& error) {
            throw error.within(QStringLiteral("branch"));
        }
    }
    const std::optional<json::Value> items = r.optionalArray("items");
    // An answer without items is valid and still carries the disabled flag and the branch read
    // above.
    if (!items)
        return response;
    std::size_t index = 0;
    for (const json::Value& entry : items->items()) {
        // Taken before the object test, so entries passed over by the continue are counted and the
        // reported position matches the answer.
        const std::size_t at = index++;
        if (!entry.isObject())
            continue;
        try {
            response.items.push_back(DuePreOrder::fromJson(entry));
        } catch (const json::FormatError& error) {
            // The id as far as it can be read, for the log line that names it.
            QString id;
            // The half-read pre-order is lost when its reading throws, so the id is fetched again
            // from the raw entry. Both steps check the type first and leave the id empty if it is
            // unusable.
            if (const std::optional<json::Value> head = entry.find("preOrder"); head && head->isObject()) {
                if (const std::optional<json::Value> raw = head->find("id"); raw && raw->isString())
                    id = raw->toString();
            }
            response.skipped.push_back(
                {.id = id, .reason = error.within(QStringLiteral("items[") + QString::number(at) + QLatin1Char(']')).toText()});
        }
    }
    return response;
}

}  // namespace vpos
