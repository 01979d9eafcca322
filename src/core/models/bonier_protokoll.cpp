/*
 * Reads booking-log entries from parsed JSON and maps action strings to enum values and back to
 * printable names. BonierEntry::fromJson is the outermost step: it reads its items and metadata
 * through their own fromJson, and an item reads its sides the same way. Some fields are checked
 * but not stored, so the records hold less than the JSON they came from and can't reproduce it.
 */
#include "core/models/bonier_protokoll.h"

#include "core/models/date_time.h"

#include <array>

namespace vpos {

namespace {
// One row ties an enum value to two spellings: fromString matches `wire`, toString appends `name`.
struct ActionName {
    BonierAction::Value value;
    const char* wire;
    const char* name;
};
// Both lookups scan by content, so row order is free, but an enum value without a row can't be
// read and prints as a number. Keep the count equal to the rows: a spare slot would be zeroed, and
// empty text would then read as itemAdded.
constexpr std::array<ActionName, 10> kActions{{
    {BonierAction::itemAdded, "item-added", "itemAdded"},
    {BonierAction::itemRemoved, "item-removed", "itemRemoved"},
    {BonierAction::itemQuantityChanged, "item-quantity-changed", "itemQuantityChanged"},
    {BonierAction::itemSentToKitchen, "item-sent-to-kitchen", "itemSentToKitchen"},
    {BonierAction::cartCreated, "cart-created", "cartCreated"},
    {BonierAction::cartCleared, "cart-cleared", "cartCleared"},
    {BonierAction::cartTransferred, "cart-transferred", "cartTransferred"},
    {BonierAction::cartTransferredOut, "cart-transferred-out", "cartTransferredOut"},
    {BonierAction::cartTransferredIn, "cart-transferred-in", "cartTransferredIn"},
    {BonierAction::cartPaid, "cart-paid", "cartPaid"},
}};
}  // namespace

BonierAction BonierAction::fromString(const QString& text)
{
    for (const ActionName& action : kActions)
        if (text == QLatin1StringView(action.wire))
            return action.value;
    // There is no reader here, so the record and field are named by hand; a call for another
    // record would still report BonierEntry.
    throw json::FormatError::withMessage(QStringLiteral("BonierEntry"), QStringLiteral("action"),
                                         QStringLiteral("Unknown BonierAction: ") + text);
}

QString BonierAction::toString() const
{
    for (const ActionName& action : kActions)
        if (action.value == m_value)
            return QStringLiteral("BonierAction.") + QLatin1StringView(action.name);
    // Reached only by a value that has no row, for instance 12, which gives "BonierAction.12".
    return QStringLiteral("BonierAction.") + QString::number(int(m_value));
}

BonierItemSide BonierItemSide::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "BonierItemSide");
    BonierItemSide side{.id = r.requiredString("id")};
    // Since only the id is kept, two sides with the same id compare equal even if their prices
    // differ.
    r.checkRequired("name", json::Kind::String);
    r.checkRequired("price", json::Kind::Double);
    return side;
}

BonierEntryItem BonierEntryItem::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "BonierEntryItem");
    return {
        .productId = r.requiredString("productId"),
        .productName = r.requiredString("productName"),
        .quantity = r.requiredInt("quantity"),
        .price = r.requiredNumber("price"),
        .sides = r.optionalRecords<BonierItemSide>("sides"),
        .notes = r.optionalString("notes"),
    };
}

BonierMetadata BonierMetadata::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "BonierMetadata");
    BonierMetadata metadata{
        .fromSeatId = r.optionalString("fromSeatId"),
        .toSeatId = r.optionalString("toSeatId"),
    };
    r.checkOptional("previousQuantity", json::Kind::Int);
    r.checkOptional("newQuantity", json::Kind::Int);
    r.checkOptional("printedToKitchen", json::Kind::Bool);
    r.checkOptional("printedToBar", json::Kind::Bool);
    return metadata;
}

BonierEntry BonierEntry::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "BonierEntry");
    // The fields are read one after another, so the first fault decides the error: a bad timestamp
    // is reported before an unknown action.
    QString id = r.requiredString("id");
    QString cartId = r.requiredString("cartId");
    QString seatId = r.requiredString("seatId");
    const QString timestampText = r.requiredString("timestamp");
    const auto timestamp = parseIsoDateTime(timestampText);
    // The dereference of `timestamp` below relies on fail() leaving by exception.
    if (!timestamp)
        r.fail("timestamp", QStringLiteral("kein gültiger Zeitpunkt: %1").arg(timestampText));
    r.checkRequired("staffId", json::Kind::String);
    QString staffName = r.requiredString("staffName");
    const BonierAction action = BonierAction::fromString(r.requiredString("action"));
    std::vector<BonierEntryItem> items = r.requiredRecords<BonierEntryItem>("items");
    std::optional<BonierMetadata> metadata = r.optionalRecord<BonierMetadata>("metadata");
    return {
        .id = std::move(id),
        .cartId = std::move(cartId),
        .seatId = std::move(seatId),
        .timestamp = *timestamp,
        .staffName = std::move(staffName),
        .action = action,
        .items = std::move(items),
        .metadata = std::move(metadata),
    };
}

}  // namespace vpos
