/*
 * Derives the checkout's keys, identifiers, waits and amounts from the arguments alone; the
 * functions hold no state, and the current time comes in as a parameter. A split part runs through
 * readSplitHandOver: the stored JSON becomes cart lines, each line gets an identifier for the back
 * end, and the lines then move into a new cart. After a checkout, the loosely typed fields of the
 * answer are read as text or as a cent amount.
 */
#include "features/checkout/models/checkout_rules.h"
#include "core/json/bounded_numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vpos::checkout {

namespace {

const QString kSeatPrefix = QStringLiteral("/seat/");
const QString kCustomerPrefix = QStringLiteral("customer-");

// A value read as a number: a JSON number, or a text that is one once every
// "," is a "."; anything else is missing.
std::optional<double> looseNumber(const std::optional<json::Value>& value)
{
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return value->toDouble();
    // A text such as " 12,50 " becomes 12.5, while "1.234,50" turns into "1.234.50" and counts as
    // missing.
    if (value->isString()) {
        QString text = value->toString().trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

CartItem readHandOverLine(const json::Value& value)
{
    const json::RecordReader r(value, "SplitCartItem");
    CartItem line{
        .productId = r.requiredString("productId"),
        .productName = r.requiredString("name"),
        .quantity = json::requiredQuantity(r, "quantity"),
        .price = json::requiredAmount(r, "price"),
        .tax = r.number("tax", 10.0),
        .notes = r.optionalString("notes"),
    };
    // std::clamp needs a lower bound that is not above the upper one, which holds because a
    // quantity is at least 1; 5 printed of 2 becomes 2.
    if (const std::optional<int> printed = json::optionalUnitCount(r, "printedQuantity"))
        line.printedQuantity = std::clamp(*printed, 0, line.quantity);
    // Without the field, sides stays unset; an empty list gives an empty vector.
    // buildSplitIdentifier reads both as no sides.
    if (const std::optional<json::Value> sides = r.optionalArray("selectedSides")) {
        std::vector<CartItemSide> read;
        for (const json::Value& side : sides->items()) {
            const json::RecordReader s(side, "SplitCartSide");
            read.push_back({.id = s.requiredString("id"), .name = s.requiredString("name"), .price = json::requiredAmount(s, "price")});
        }
        line.sides = std::move(read);
    }
    return line;
}

}  // namespace

QString cartSeatId(const QString& seat)
{
    return seat.startsWith(kSeatPrefix) ? seat : kSeatPrefix + seat;
}

QString seatKey(const QString& seat)
{
    return seat.section(QLatin1Char('/'), -1);
}

bool isSpecialOrderSeat(const QString& seat)
{
    return seat.contains(QLatin1String("special-")) && !seat.contains(QLatin1String("voucher"));
}

bool isDepositReturnSeat(const QString& seat)
{
    return seat.contains(QLatin1String("special-deposit-return"));
}

std::optional<QString> customerIdForSeat(const QString& seat)
{
    // Both forms are cut down to "customer-42" first, so one prefix test serves them; the size
    // check rejects a prefix with no id behind it.
    const QString bare = seat.startsWith(kSeatPrefix) ? seat.mid(kSeatPrefix.size()) : seat;
    if (!bare.startsWith(kCustomerPrefix) || bare.size() == kCustomerPrefix.size())
        return std::nullopt;
    return QStringLiteral("/customer/") + bare.mid(kCustomerPrefix.size());
}

QString splitHandOverKey(const QString& branchId, const QString& seat)
{
    return QStringLiteral("split_cart_") + branchId + QLatin1Char('_') + seat;
}

QString lastPaymentMethodKey(const QString& branchId)
{
    return QStringLiteral("last_payment_method_") + branchId;
}

QString localCartKey(const QString& branchId, const QString& seatKey)
{
    return QStringLiteral("cart_") + branchId + QLatin1Char('_') + seatKey;
}

QString fnv1aHashHex(const QString& text)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        // quint32 wraps modulo 2^32, as FNV-1a requires; a wider type would give other digits.
        hash *= 16777619u;
    }
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QString buildSplitIdentifier(const CartItem& line)
{
    QStringList sideIds;
    if (line.sides) {
        for (const CartItemSide& side : *line.sides)
            sideIds << side.id;
    }
    // Sorting makes the order of picking irrelevant: b then a, or a then b, both give "a,b".
    std::sort(sideIds.begin(), sideIds.end());  // by UTF-16 code units
    // Missing notes hash like empty ones, and a price of 4.5 is written "4.50", so equal lines get
    // equal identifiers.
    return line.productId + QStringLiteral("__") + sideIds.join(QLatin1Char(',')) + QStringLiteral("__") +
           QString::number(line.price, 'f', 2) + QStringLiteral("__") + fnv1aHashHex(line.notes.value_or(QString()));
}

SplitHandOver readSplitHandOver(const QString& text, const QString& seat, const QDateTime& now)
{
    const json::Value root = json::parse(text.toUtf8());
    SplitHandOver handOver;
    std::optional<json::Value> lines;
    // A bare list carries no cart id, so sourceCartId stays empty in this form.
    if (root.isArray()) {
        lines = root;
    } else {
        const json::RecordReader r(root, "SplitCart");
        handOver.sourceCartId = r.optionalString("cartId");
        lines = r.optionalArray("items");
    }

    std::vector<CartItem> items;
    if (lines) {
        std::ptrdiff_t index = 0;
        for (const json::Value& element : lines->items()) {
            try {
                items.push_back(readHandOverLine(element));
            } catch (const json::FormatError& error) {
                // Adds the position to the error's path: a bad second line is reported under
                // items[1].
                throw error.within(QStringLiteral("items[%1]").arg(index));
            }
            ++index;
        }
    }
    // Must run before the items are moved into the cart below, which leaves this vector without
    // its lines.
    for (const CartItem& line : items)
        handOver.splitItems.push_back({.identifier = buildSplitIdentifier(line), .count = line.quantity});

    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    handOver.cart = Cart{
        .id = QStringLiteral("split_") + seat,
        .seatId = kSeatPrefix + seat,
        .items = std::move(items),
        .createdAt = stamp,
        .updatedAt = stamp,
        .status = QStringLiteral("checkout"),
    };
    return handOver;
}

UnansweredCheckout unansweredCheckoutFromCart(const std::optional<Cart>& current, const QString& paidCartId)
{
    // The back end keeps one open cart per seat; a checkout closes it.
    if (!current || current->id != paidCartId || current->status == QLatin1String("completed"))
        return UnansweredCheckout::booked;
    return UnansweredCheckout::open;
}

std::chrono::milliseconds activeCartWait(int attempt)
{
    // Has no cap, unlike loadRetryDelay: attempts 1, 2 and 3 wait 150, 300 and 450 ms.
    return std::chrono::milliseconds(150 * attempt);
}

std::chrono::milliseconds loadRetryDelay(int attempt)
{
    // Attempt 0 counts as 1 (500 ms), and attempt 9 as 5 (2 500 ms).
    return std::chrono::milliseconds(500 * std::clamp(attempt, 1, 5));
}

Cents qrAmountFromAnswer(const json::Value& answer, Cents voucherAmount)
{
    std::optional<double> total = looseNumber(answer.find("total"));
    // A total of 0 or less is treated like a missing one. With total "0", subtotal 10 and tax
    // "1,90", the sum 11.9 becomes 1190 cents before the voucher.
    if (!total || *total <= 0) {
        const double sum = looseNumber(answer.find("subtotal")).value_or(0) + looseNumber(answer.find("tax")).value_or(0);
        if (sum > 0) {
            total = sum;
        } else {
            Cents itemsTotal = 0;
            if (const std::optional<json::Value> items = answer.find("items"); items && items->isArray()) {
                for (const json::Value& item : items->items()) {
                    if (!item.isObject())
                        continue;
                    std::optional<double> price = looseNumber(item.find("price"));
                    if (!price)
                        price = looseNumber(item.find("unitPrice"));
                    if (!price)
                        price = looseNumber(item.find("total"));
                    // A missing quantity counts as 1 and a missing price as 0. Rounding follows
                    // the multiplication: 3 × 1.333 = 3.999 gives 400 cents.
                    const double quantity = looseNumber(item.find("quantity")).value_or(1);
                    itemsTotal += centsFromEuros(price.value_or(0) * quantity);
                }
            }
            return std::max<Cents>(itemsTotal - voucherAmount, 0);
        }
    }
    return std::max<Cents>(centsFromEuros(*total) - voucherAmount, 0);
}

QString answerText(const json::Value& answer, std::string_view key)
{
    const std::optional<json::Value> value = answer.find(key);
    if (!value || value->isNull())
        return QString();
    return value->isString() ? value->toString() : QString::fromUtf8(value->toJsonText());
}

PaymentRequest cardSaleRequest(Cents amount, const QString& providerId, const QString& seatTitle,
                               const std::vector<CartItem>& lines, const QDateTime& now)
{
    PaymentRequest request;
    request.amount = eurosFromCents(amount);
    request.currency = QStringLiteral("EUR");
    // The millisecond stamp tells sales apart; onLateApproval matches a late approval to its sale
    // by this id.
    request.orderId = QStringLiteral("order-") + QString::number(now.toMSecsSinceEpoch());
    request.title = QStringLiteral("Bestellung ") + seatTitle;
    // The line items carry the quantity alone; the sum to charge is in amount.
    for (const CartItem& line : lines)
        request.items.push_back(PaymentLineItem{.quantity = line.quantity});
    request.preferTapToPay = providerId.endsWith(QLatin1String("-tap-to-pay"));
    return request;
}

}  // namespace vpos::checkout
