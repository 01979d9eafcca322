/*
 * Turns the back end's answer to a checkout into the data of the guest's receipt and picks out the
 * printer named there. checkoutReceipt fills one ReceiptData step by step; where the answer leaves
 * out lines, voucher, payment method or time, the ReceiptContext of the screen stands in. The
 * lines come first and the voucher is added after them, so it prints as the last item, and its
 * amount in cents is used again for the total. The helpers above it read single lines and tidy
 * texts. answerPrinter works on the same answer but independently of the receipt.
 */
#include "features/checkout/services/checkout_receipt.h"
#include "core/json/bounded_numbers.h"

#include "core/models/date_time.h"
#include "core/models/printer_port.h"
#include "core/utils/address_format.h"
#include "core/utils/log.h"

#include <QStringList>

namespace vpos::checkout {

namespace {

// The present, non-empty parts joined by one blank.
QString joined(std::initializer_list<std::optional<QString>> parts)
{
    QStringList present;
    for (const std::optional<QString>& part : parts) {
        // Parts made only of blanks count as empty and the others are trimmed, so "Anna" with a
        // last name of " " gives "Anna" without a trailing blank.
        if (part && !part->trimmed().isEmpty())
            present << part->trimmed();
    }
    return present.join(QLatin1Char(' '));
}

// Turns an empty text into none, so that an address field without content is absent from the
// receipt options instead of present but empty.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString euroText(double amount)
{
    // QString::number writes a dot whatever the system's locale, so replacing the dot is enough to
    // get the comma: 12.5 becomes €12,50.
    return QStringLiteral("€") + QString::number(amount, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

ReceiptItem itemFromAnswer(const json::Value& value)
{
    const json::RecordReader r(value, "ReceiptItem");
    // A deposit return may list its lines with negative counts.
    const int quantity = json::optionalSignedQuantity(r, "quantity").value_or(1);
    const double unitPrice = json::amount(r, "unitPrice", 0);
    // The line total is multiplied in cents, not in floating-point euros, so that no binary
    // fraction builds up: 2.35 at quantity 3 is 235 * 3 = 705 cents, or 7.05. A quantity of -2
    // gives -4.70.
    ReceiptItem item{.productName = r.string("productName", QString()),
                     .quantity = quantity,
                     .unitPrice = unitPrice,
                     .totalPrice = eurosFromCents(centsFromEuros(unitPrice) * quantity),
                     .notes = r.optionalString("notes"),
                     // The printing core reads the rate: below 1 a fraction, else percent.
                     .taxRate = r.number("taxRate", 0)};
    // Without a "modifiers" array the item's modifiers stay unset; an array whose entries all lack
    // a name gives a list that is present but empty.
    if (const std::optional<json::Value> modifiers = r.optionalArray("modifiers")) {
        std::vector<ReceiptSide> sides;
        for (const json::Value& modifier : modifiers->items()) {
            const json::RecordReader m(modifier, "ReceiptModifier");
            ReceiptSide side{.name = m.string("name", QString()), .price = json::amount(m, "price", 0)};
            // A modifier without a name is dropped together with its price, since the receipt
            // would have nothing to print beside the amount.
            if (!side.name.isEmpty())
                sides.push_back(std::move(side));
        }
        item.modifiers = std::move(sides);
    }
    return item;
}

// Builds the same kind of line as itemFromAnswer from the local cart. The total comes from
// lineTotalCents, the checkout's own line rule, rather than from price times quantity worked out
// here.
ReceiptItem itemFromCart(const CartItem& line)
{
    ReceiptItem item{.productName = line.productName,
                     .quantity = line.quantity,
                     .unitPrice = line.price,
                     .totalPrice = eurosFromCents(lineTotalCents(line)),
                     .notes = line.notes,
                     .taxRate = line.tax};
    if (line.sides) {
        std::vector<ReceiptSide> sides;
        for (const CartItemSide& side : *line.sides)
            sides.push_back({.name = side.name, .price = side.price});
        item.modifiers = std::move(sides);
    }
    return item;
}

}  // namespace

ReceiptData checkoutReceipt(const json::Value& answer, const ReceiptContext& context, bool isDepositReturn)
{
    const json::RecordReader r(answer, "CheckoutResponse");
    const LogCategory lcCheckout(context.logComponent);
    ReceiptData receipt;

    // 1. Lines: the invoice's own, else the checkout's cart.
    const std::optional<json::Value> items = r.optionalArray("items");
    // An empty list is treated like a missing one. The two sources are never mixed: either every
    // line comes from the invoice or every line comes from the cart.
    if (items && items->size() > 0) {
        lcCheckout(QStringLiteral("Building receipt from backend order items (") + QString::number(items->size()) +
                   QStringLiteral(" items)"));
        for (const json::Value& item : items->items())
            receipt.items.push_back(itemFromAnswer(item));
    } else {
        lcCheckout(QStringLiteral("WARNING: backend order items missing, falling back to local _cart snapshot"));
        for (const CartItem& line : context.cartLines)
            receipt.items.push_back(itemFromCart(line));
    }

    // 2. The voucher, as the invoice names it or as the screen applied it.
    const std::optional<QString> voucherCode = r.optionalString("voucherCode");
    const std::optional<double> voucherDiscount = json::optionalAmount(r, "voucherDiscount");
    // The invoice's code wins over the one entered on the screen; with neither, the code is empty
    // and the voucher line prints as plain "Gutschein".
    const QString code = voucherCode.value_or(context.voucherCode.value_or(QString()));
    // The order of the cases matters. A voucher that was not redeemed counts as 0 even if the
    // answer names a discount; otherwise the invoice's discount wins, and the screen's amount
    // serves only when the invoice has none. With 5.00 in the invoice and 10.00 on the screen the
    // result is 500 cents. An invoice discount of 0 is present, so it also wins and no voucher
    // line is added.
    const Cents voucher =
        context.voucherNotRedeemed ? 0 : voucherDiscount ? centsFromEuros(*voucherDiscount) : context.voucherAmount;
    if (voucher > 0) {
        // The voucher is held as a positive amount and changes its sign only here, as one unit at
        // a negative price. Its tax rate of 0 keeps the line from carrying tax of its own.
        receipt.items.push_back({.productName = code.isEmpty() ? QStringLiteral("Gutschein") : QStringLiteral("Gutschein ") + code,
                                 .quantity = 1,
                                 .unitPrice = -eurosFromCents(voucher),
                                 .totalPrice = -eurosFromCents(voucher),
                                 .notes = QStringLiteral("Einlösung"),
                                 .taxRate = 0.0});
    }

    // 3. Totals; what the guest pays is the total less the voucher, never
    // below 0. A deposit return that pays out prints its negative total as
    // the amount paid out; no voucher changes what is paid out.
    receipt.subtotal = json::amount(r, "subtotal", 0);
    receipt.taxAmount = json::amount(r, "tax", 0);
    const Cents invoiceTotal = centsFromEuros(json::amount(r, "total", 0));
    // Worked in cents: an invoice total of 20.00 with a voucher of 5.00 gives 15.00, with one of
    // 25.00 it gives 0. A total of -3.00 stays -3.00 for a deposit return, whatever the voucher,
    // and becomes 0 for any other checkout.
    receipt.total = eurosFromCents(isDepositReturn && invoiceTotal < 0 ? invoiceTotal
                                                                       : std::max<Cents>(invoiceTotal - voucher, 0));

    // 4. How it was paid.
    const std::optional<json::Value> splits = r.optionalArray("paymentSplits");
    // Split payments in the answer take precedence over the method chosen on the screen. Two
    // splits read like "Bar €10,00 + Karte €5,50"; a split without a method name prints as
    // "Unbekannt".
    if (splits && splits->size() > 0) {
        QStringList parts;
        for (const json::Value& split : splits->items()) {
            const json::RecordReader s(split, "PaymentSplit");
            parts << s.string("paymentMethod", QStringLiteral("Unbekannt")) + QLatin1Char(' ') +
                         euroText(json::amount(s, "amount", 0));
        }
        receipt.paymentMethod = parts.join(QStringLiteral(" + "));
    } else {
        receipt.paymentMethod = context.paymentMethodName.value_or(QStringLiteral("Unbekannt"));
    }

    // 5. The billing address.
    if (const std::optional<json::Value> customer = r.optionalObject("customer")) {
        const json::RecordReader c(*customer, "Customer");
        // joined drops the missing halves and nonEmpty turns a wholly empty result into none, so a
        // customer with only a last name still gets a clean name line and one without names gets
        // no line.
        receipt.options.customerName = nonEmpty(joined({c.optionalString("firstName"), c.optionalString("lastName")}));
        receipt.options.customerCompany = nonEmpty(joined({c.optionalString("companyName")}));
        receipt.options.customerStreet = nonEmpty(joined({c.optionalString("street"), c.optionalString("houseNumber")}));
        receipt.options.customerCity = nonEmpty(buildCityLine(customer));
        receipt.options.customerVatNumber = nonEmpty(joined({c.optionalString("vatNumber")}));
    }

    // 6. The branch.
    if (const std::optional<json::Value> branch = r.optionalObject("branch")) {
        const json::RecordReader b(*branch, "Branch");
        receipt.companyName = b.optionalString("name");
        receipt.address = b.optionalString("address");
        receipt.phone = b.optionalString("phone");
        receipt.vatNumber = b.optionalString("uid");
        receipt.cityLine = buildCityLine(branch);
    }

    // 7. The rest of the header and the footer.
    receipt.receiptNumber = r.string("invoiceNumber", QStringLiteral("N/A"));
    const std::optional<json::Value> seat = r.optionalObject("seat");
    // A missing seat and a seat without a name both read as "Unbekannt"; the staff name below
    // follows the same pattern with "N/A".
    receipt.tableName = seat ? json::RecordReader(*seat, "Seat").string("name", QStringLiteral("Unbekannt")) : QStringLiteral("Unbekannt");
    const std::optional<json::Value> staff = r.optionalObject("staff");
    receipt.staffName = staff ? json::RecordReader(*staff, "Staff").string("name", QStringLiteral("N/A")) : QStringLiteral("N/A");
    if (const std::optional<QString> createdAt = r.optionalString("createdAt")) {
        const std::optional<QDateTime> at = parseIsoDateTime(*createdAt);
        // The failure has to leave the function by throwing, because the next statement reads the
        // time without another check.
        if (!at)
            r.fail("createdAt", QStringLiteral("ist kein Zeitpunkt"));
        // The invoice's time is converted to the till's local time for printing; context.now is
        // used as it was handed in.
        receipt.dateTime = at->toLocalTime();
    } else {
        receipt.dateTime = context.now;
    }
    receipt.options.qrCodeData = r.optionalString("qrCodeData");
    if (const std::optional<json::Value> company = r.optionalObject("companySettings")) {
        const json::RecordReader s(*company, "CompanySettings");
        receipt.options.companyWebsite = s.optionalString("website");
        receipt.options.receiptFooterText = s.optionalString("receiptFooterText");
    }
    // The table name is filled in either way; kiosk mode only switches its printing off through
    // this option.
    receipt.options.showTableName = !context.kioskMode;
    receipt.options.isDepositReturn = isDepositReturn;
    return receipt;
}

std::optional<PrinterInfo> answerPrinter(const json::Value& answer)
{
    // The printer is looked up with find and tested by hand, so a "printer" that is null or not an
    // object means no printer instead of a format error.
    const std::optional<json::Value> printer = answer.find("printer");
    if (!printer || !printer->isObject())
        return std::nullopt;
    const json::RecordReader r(*printer, "Printer");
    PrinterInfo info{.ipAddress = r.string("ipAddress", QString()).trimmed(),
                     .model = r.string("model", QString()),
                     .port = readPrinterPort(r, "port", 9100)};
    // The address was trimmed above, so one made only of blanks also counts as no printer.
    if (info.ipAddress.isEmpty())
        return std::nullopt;
    return info;
}

}  // namespace vpos::checkout
