// The demo's vouchers: value vouchers that keep what is left on them, a
// percentage voucher used once, one that has expired and one used up; the
// till checks a code before the checkout and redeems it for the invoice.
// A redemption sent again for the same invoice is answered as before and
// takes nothing twice, so the till can retry one whose answer it missed.
// The voucher seat sells new vouchers with generated codes ("GS-1001", ...):
// a value voucher costs its value, a percentage voucher (at most 100 %) is
// given away.
#include "demo_state.h"

#include <cmath>

namespace vpos::demo {

namespace {

// `value` and `remaining` are euros for a value voucher and percent for a percentage voucher. The
// voucher is built as active, so a blocked one needs `isActive` changed afterwards.
Json voucher(const char* code, const char* type, double value, double remaining, const char* validUntil)
{
    return Json{{"code", code},         {"type", type},           {"value", value},
                {"remainingValue", remaining}, {"validUntil", validUntil}, {"isActive", true}};
}

// The seed, kept here beside its routes.
Json seedVouchers()
{
    return Json::array({
        voucher("GUTSCHEIN50", "value", 50.0, 50.0, "2099-12-31"),
        voucher("HIRSCH25", "value", 25.0, 12.5, "2099-12-31"),
        voucher("STAMMGAST10", "percentage", 10.0, 10.0, "2099-12-31"),
        voucher("WINTER2020", "value", 30.0, 30.0, "2020-03-31"),
        voucher("AUFGEBRAUCHT", "value", 20.0, 0.0, "2099-12-31"),
    });
}

// Trims the code and ignores its case, so " gutschein50 " finds "GUTSCHEIN50"; the first match
// wins. The pointer leads into the array itself: redeem writes through it, and it must not be kept
// across the `push_back` in sell, which can move the elements.
Json* findVoucher(Json& vouchers, const QString& code)
{
    for (Json& v : vouchers)
        if (text(v, "code").compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Why a voucher cannot be used now, or none.
std::optional<QString> refusal(const Json& v, const QDateTime& now)
{
    // A voucher without `isActive` counts as blocked. The order of the checks decides the message:
    // WINTER2020 still has 30.0 left, but is reported as expired.
    if (!v.value("isActive", false))
        return QStringLiteral("Gutschein ist gesperrt.");
    const QDate until = QDate::fromString(text(v, "validUntil"), Qt::ISODate);
    // The last day still counts, by the local calendar. A missing or unreadable date gives an
    // invalid QDate, which means no expiry.
    if (until.isValid() && until < now.toLocalTime().date())
        return QStringLiteral("Gutschein ist abgelaufen.");
    // This covers percentage vouchers too: theirs starts at the percentage and is set to 0 by
    // redeem, so it works as a "used" mark.
    if (v.value("remainingValue", 0.0) <= 0)
        return QStringLiteral("Gutschein ist bereits eingelöst.");
    return std::nullopt;
}

// What the voucher takes off a bill of `orderTotal`.
qint64 redeemableCents(const Json& v, qint64 orderTotal)
{
    // Without this a negative total would come back from `std::min` as a negative discount.
    if (orderTotal <= 0)
        return 0;
    // 10 % of 1895 cents is 189.5, which `llround` takes away from zero to 190.
    if (text(v, "type") == QLatin1String("percentage"))
        return std::llround(double(orderTotal) * v.value("value", 0.0) / 100.0);
    // With 12.50 left, a bill of 8.90 takes 890 cents and a bill of 30.00 takes 1250.
    return std::min(cents(v.value("remainingValue", 0.0)), orderTotal);
}

}  // namespace

void DemoBackend::State::installVouchers()
{
    // The three handlers share this array through `this`, so the state must outlive its routes,
    // and a voucher just sold can be validated and redeemed at once.
    vouchers = seedVouchers();

    route("POST", QStringLiteral("/api/pos/voucher/validate"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString code = requiredText(body, "code");
        const double orderTotal = requiredNumber(body, "orderTotal");
        const Json* v = findVoucher(vouchers, code);
        // Here an unknown or refused voucher is an ordinary answer with `valid` false, while
        // redeem throws 404 or 409 for the same cases. Validating changes nothing and reserves
        // nothing.
        if (!v)
            return Response::json(Json{{"valid", false}, {"error", "Gutschein nicht gefunden."}});
        if (const std::optional<QString> why = refusal(*v, now()))
            return Response::json(Json{{"valid", false}, {"error", s(*why)}});
        Json answer{{"valid", true},
                    {"code", v->at("code")},
                    {"type", v->at("type")},
                    {"redeemableAmount", euros(redeemableCents(*v, cents(orderTotal)))}};
        // What a percentage voucher has left is not an amount of money, so it is left out of the
        // answer.
        if (text(*v, "type") != QLatin1String("percentage"))
            answer["remainingValue"] = v->at("remainingValue");
        return Response::json(answer);
    });

    route("POST", QStringLiteral("/api/pos/voucher/redeem"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString code = requiredText(body, "code");
        const QString orderId = requiredText(body, "orderId");
        const double amountUsed = requiredNumber(body, "amountUsed");
        const double orderTotal = requiredNumber(body, "orderTotal");
        const QString staffId = requiredText(body, "staffId");
        const QString staffName = requiredText(body, "staffName");
        // A negative amount would pass the upper limit further down and add to what is left on the
        // voucher.
        if (amountUsed <= 0)
            throw HttpError(400, QStringLiteral("\"amountUsed\" muss größer als 0 sein"));

        // The invoice and the voucher are both looked up before anything is written, so a failed
        // request leaves the two unchanged.
        Json* invoice = nullptr;
        for (Json& i : data.invoices)
            if (text(i, "id") == orderId)
                invoice = &i;
        if (!invoice)
            throw HttpError(404, QStringLiteral("Rechnung nicht gefunden: ") + orderId);
        Json* v = findVoucher(vouchers, code);
        if (!v)
            throw HttpError(404, QStringLiteral("Gutschein nicht gefunden."));

        // The same redemption again (an answer the till missed): as before.
        for (const Json& done : voucherRedemptions)
            if (text(done, "orderId") == orderId && text(done, "code") == text(*v, "code")) {
                // Compared in cents, so tiny differences between doubles do not matter. It also
                // means one voucher goes onto an invoice once: a second, different amount is a
                // conflict.
                if (cents(done.value("amountUsed", 0.0)) != cents(amountUsed))
                    throw HttpError(409, QStringLiteral("Für diese Rechnung wurde der Gutschein mit einem anderen Betrag eingelöst."));
                return Response::json(Json{{"success", true}, {"remainingValue", v->at("remainingValue")}});
            }

        // This has to come after the search for an earlier redemption. A voucher used up by the
        // first request has 0 left, and its retry would be refused here instead of confirmed.
        if (const std::optional<QString> why = refusal(*v, now()))
            throw HttpError(409, *why);
        // Worked out again, since the voucher may have been used elsewhere after it was validated.
        const qint64 allowed = redeemableCents(*v, cents(orderTotal));
        if (cents(amountUsed) > allowed)
            throw HttpError(409, QStringLiteral("Der Betrag übersteigt den Wert des Gutscheins."));

        // A percentage voucher is spent whole, whatever the amount. For a value voucher the
        // subtraction runs in cents: 1250 - 890 leaves 360, stored as 3.60.
        if (text(*v, "type") == QLatin1String("percentage"))
            (*v)["remainingValue"] = 0.0;
        else
            (*v)["remainingValue"] = euros(cents(v->value("remainingValue", 0.0)) - cents(amountUsed));
        // Stores the voucher's own spelling of the code, which is what the retry search compares
        // with.
        voucherRedemptions.push_back(Json{{"code", v->at("code")}, {"orderId", s(orderId)}, {"amountUsed", amountUsed},
                                          {"staffId", s(staffId)}, {"staffName", s(staffName)},
                                          {"createdAt", isoTime(now())}});
        (*invoice)["voucherCode"] = v->at("code");
        (*invoice)["voucherDiscount"] = amountUsed;
        return Response::json(Json{{"success", true}, {"remainingValue", v->at("remainingValue")}});
    });

    route("POST", QStringLiteral("/api/pos/voucher/sell"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString type = requiredText(body, "type");
        const double amount = requiredNumber(body, "amount");
        const QString paymentId = requiredText(body, "paymentId");
        // These two are called for their checks alone; the values reach the sale record with the
        // copy of `body`.
        requiredText(body, "branchId");
        requiredText(body, "staffId");
        if (type != QLatin1String("value") && type != QLatin1String("percentage"))
            throw HttpError(400, QStringLiteral("\"type\" ist \"value\" oder \"percentage\""));
        // Written as a negation so that NaN, which fails every comparison, is refused as well.
        if (!(amount > 0))
            throw HttpError(400, QStringLiteral("\"amount\" muss größer als 0 sein"));
        if (type == QLatin1String("percentage") && amount > 100)
            throw HttpError(400, QStringLiteral("Ein Prozentgutschein beträgt höchstens 100 %."));
        bool knownMethod = false;
        for (const Json& method : data.paymentMethods)
            knownMethod = knownMethod || text(method, "id") == paymentId;
        if (!knownMethod)
            throw HttpError(400, QStringLiteral("Unbekannte Zahlungsart: ") + paymentId);

        // The counter moves on only after all checks have passed, so a refused sale uses up no
        // code.
        const std::string code = "GS-" + std::to_string(nextVoucherCode++);
        const double value = euros(cents(amount));
        // `addYears` turns 29 February into 28 February when the target year has no leap day.
        const QDate until = now().toLocalTime().date().addYears(3);
        vouchers.push_back(Json{{"code", code}, {"type", s(type)}, {"value", value}, {"remainingValue", value},
                                {"validUntil", s(until.toString(Qt::ISODate))}, {"isActive", true}});
        const double charged = type == QLatin1String("percentage") ? 0.0 : value;
        const std::string invoiceNumber = "G" + std::to_string(nextInvoice++);
        // The record starts from the request and the server's four fields are set last, so they
        // replace fields of the same name sent by the client.
        Json sale = body;
        sale["code"] = code;
        sale["invoiceNumber"] = invoiceNumber;
        sale["charged"] = charged;
        sale["createdAt"] = isoTime(now());
        voucherSales.push_back(sale);
        return Response::json(Json{{"code", code}, {"invoiceNumber", invoiceNumber}, {"amount", charged}});
    });
}

}  // namespace vpos::demo
