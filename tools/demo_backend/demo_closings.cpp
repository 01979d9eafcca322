// The daily closing and the shift closure: the figures of what is still
// open (invoices the checkouts made, vouchers sold, expenses recorded), the
// creation that takes them into a stored closing, and the history of both.
//
// Invoices are read as the orders list keeps them (data.invoices) and never
// changed: a closing remembers the ids it took. Keys that are missing or of
// another kind count as empty, so invoices of any origin can be closed.
#include "demo_state.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace vpos::demo {

namespace {

// Rounding is needed because the product is often just off a whole number: 19.99 * 100 comes out
// slightly below 1999, and cutting it off would lose a cent. Halves round away from zero.
qint64 cents(double euros) { return std::llround(euros * 100.0); }
double euros(qint64 cents) { return double(cents) / 100.0; }

double numberOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Stricter than numberOf: a quantity stored as 2.0 is a floating-point value in JSON and counts as
// 0 here.
qint64 integerOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// Only a JSON boolean counts. A 1 or the text "true" gives the fallback.
bool flagOf(const Json& object, const char* key, bool fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The local calendar day of a time stamp (or of a plain date).
std::optional<QDate> localDay(const QString& stamp)
{
    // A plain date parses as the start of that day in local time, which is why expenses that carry
    // nothing but a date work here too.
    QDateTime time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // The conversion has to come before the date is taken: 22:30 UTC on 1 July is already 2 July
    // at UTC+2, and the invoice belongs to that day.
    return time.toLocalTime().date();
}

// There is no lower bound, so records left open on earlier days are included. A stamp that cannot
// be read is on no day, and its record is not taken by a daily closing.
bool onOrBefore(const QString& stamp, const QDate& day)
{
    const std::optional<QDate> d = localDay(stamp);
    return d && *d <= day;
}

// An invoice without the flag counts as valid.
bool isCanceled(const Json& invoice) { return flagOf(invoice, "isCanceled", false); }

// Sums in whole cents, kept in the order each key first occurs.
struct Tally {
    // The count is of invoices for payments and staff, and of units sold for categories. The tax
    // tallies leave it at zero.
    QString key;
    qint64 count = 0;
    qint64 amount = 0;
};
// Finds the entry by a linear search or appends a new one with zero sums. The reference points
// into the vector, and appending may move the entries, so it must not be used after another call
// on the same vector. Tallies of different vectors can be held side by side.
Tally& tallyOf(std::vector<Tally>& tallies, const QString& key)
{
    auto it = std::find_if(tallies.begin(), tallies.end(), [&](const Tally& t) { return t.key == key; });
    if (it != tallies.end())
        return *it;
    tallies.push_back({key});
    return tallies.back();
}

// The name under which a closing remembers an expense. Without an id it is built from the content,
// such as "2024-05-03|Putzmittel|24.90", so expenses without an id that agree in all three parts
// count as the same one. Changing this form would reopen expenses that stored closings have
// already taken.
QString expenseKey(const Json& expense)
{
    const QString id = text(expense, "id");
    if (!id.isEmpty())
        return id;
    return text(expense, "date") + QLatin1Char('|') + text(expense, "description") + QLatin1Char('|') +
           QString::number(numberOf(expense, "amount"), 'f', 2);
}

// The creation time is more exact, and the plain date stands in where it is missing. Selection and
// report both use this, so an expense shows the time by which it was chosen.
QString expenseTime(const Json& expense)
{
    const QString created = text(expense, "createdAt");
    return created.isEmpty() ? text(expense, "date") : created;
}

// Gathers one id list over all stored closings into a set for quick lookups. A closing without
// that list adds nothing, as with the seeded ones, which have no voucher or expense lists.
std::set<QString> idsIn(const Json& records, const char* key)
{
    std::set<QString> ids;
    for (const Json& record : records)
        for (const Json& id : record.value(key, Json::array()))
            if (id.is_string())
                ids.insert(qs(id.get<std::string>()));
    return ids;
}

}  // namespace

// What a closing takes: invoices, vouchers sold and expenses.
struct ClosingSelection {
    // The pointers lead into the stored lists and own nothing. A selection is valid only while
    // those lists are not added to or removed from, so handlers build it, use it and drop it
    // within one request.
    std::vector<const Json*> invoices;
    std::vector<const Json*> voucherSales;
    std::vector<const Json*> expenses;
};

namespace {

// The figures of a selection in the back end's closing form.
Json closingFigures(const ClosingSelection& taken, const DemoData& data, const Json& redemptions, const QString& date,
                    bool withTips)
{
    // One pass over the invoices fills the tallies, which then become the lists of the report.
    // Amounts are summed as whole cents and turned into euros at the very end, so long sums do not
    // drift.
    std::vector<Tally> payments, staff, categories, taxes;
    std::set<QString> paidIds;
    qint64 revenue = 0, tax = 0, tips = 0, canceledValue = 0;
    qint64 paid = 0, canceled = 0;
    QString from, to;
    for (const Json* invoice : taken.invoices) {
        // The period is found by comparing the stamps as text, which matches the order in time as
        // long as they share one ISO format and time zone. Canceled invoices widen the period too,
        // since this runs before they are sorted out.
        const QString created = text(*invoice, "createdAt");
        if (from.isEmpty() || created < from)
            from = created;
        if (to.isEmpty() || created > to)
            to = created;
        const qint64 total = cents(numberOf(*invoice, "total"));
        // A canceled invoice adds to its own count and value and to nothing else: no revenue, tax,
        // tip, payment, staff or category figure.
        if (isCanceled(*invoice)) {
            ++canceled;
            canceledValue += total;
            continue;
        }
        ++paid;
        // Kept for the voucher redemptions below, which are matched to invoices by id.
        paidIds.insert(text(*invoice, "id"));
        revenue += total;
        tax += cents(numberOf(*invoice, "tax"));
        // Tips are summed apart and are not part of the revenue.
        tips += cents(numberOf(*invoice, "tip"));
        Tally& method = tallyOf(payments, text(*invoice, "paymentMethod"));
        ++method.count;
        method.amount += total;
        Tally& member = tallyOf(staff, text(*invoice, "staffName"));
        ++member.count;
        member.amount += total;
        for (const Json& item : invoice->value("items", Json::array())) {
            if (!item.is_object())
                continue;
            // Invoice lines carry the product's name but no product id, so the category is looked
            // up by name. A product that was renamed or removed since falls under "Sonstiges". The
            // loops do not stop at a match, so among products with equal names the last one with a
            // known category decides.
            const QString name = text(item, "productName");
            QString category = QStringLiteral("Sonstiges");
            for (const Json& product : data.products)
                if (text(product, "name") == name)
                    for (const Json& c : data.categories)
                        if (text(c, "id") == text(product, "category"))
                            category = text(c, "name");
            Tally& group = tallyOf(categories, category);
            group.count += integerOf(item, "quantity");
            group.amount += cents(numberOf(item, "total"));
            // The rate serves as a text key: 20.0 becomes "20" and 13.5 becomes "13.5", and a line
            // without a rate falls under "0". It is turned back into a number for sorting and for
            // the report.
            Tally& rate = tallyOf(taxes, QString::number(numberOf(item, "taxRate")));
            rate.amount += cents(numberOf(item, "tax"));
        }
    }

    Json byPayment = Json::array();
    Json paymentSummary = Json::array();
    for (const Tally& t : payments) {
        // The defaults stay for a payment name that has no method on record, such as the "Keine"
        // of a checkout without payment. Such a row counts as neither cash nor card.
        Json row{{"paymentMethod", s(t.key)}, {"count", t.count}, {"amount", euros(t.amount)},
                 {"isCash", false}, {"isCard", false}, {"icon", nullptr}};
        for (const Json& method : data.paymentMethods)
            if (text(method, "name") == t.key) {
                row["isCash"] = flagOf(method, "isCash", false);
                row["isCard"] = flagOf(method, "isCard", false);
                row["icon"] = method.value("icon", Json(nullptr));
            }
        byPayment.push_back(row);
        // The same figures once more under other key names; the two lists have to stay in step.
        paymentSummary.push_back(Json{{"paymentMethodName", s(t.key)}, {"orderCount", t.count}, {"totalAmount", euros(t.amount)}});
    }
    Json staffSummary = Json::array();
    for (const Tally& t : staff)
        staffSummary.push_back(Json{{"staffName", s(t.key)}, {"orderCount", t.count}, {"totalRevenue", euros(t.amount)}});
    Json categorySummary = Json::array();
    for (const Tally& t : categories)
        categorySummary.push_back(Json{{"categoryName", s(t.key)}, {"totalQuantity", t.count}, {"totalRevenue", euros(t.amount)}});
    // Compared as numbers, because as text "10" would come before "9".
    std::sort(taxes.begin(), taxes.end(), [](const Tally& a, const Tally& b) { return a.key.toDouble() < b.key.toDouble(); });
    Json taxSummary = Json::array();
    for (const Tally& t : taxes)
        taxSummary.push_back(Json{{"rate", t.key.toDouble()}, {"amount", euros(t.amount)}});

    // Vouchers sold are reported beside the revenue and not added to it.
    qint64 voucherSales = 0;
    for (const Json* sale : taken.voucherSales)
        voucherSales += cents(numberOf(*sale, "charged"));
    qint64 redeemed = 0;
    // A redemption counts when its invoice is among the paid ones of this selection, so those on
    // canceled invoices or on invoices of another closing are left out.
    for (const Json& r : redemptions)
        if (paidIds.count(text(r, "orderId")))
            redeemed += cents(numberOf(r, "amountUsed"));
    Json special = Json::array();
    // Expenses are listed one by one; they are not deducted from the revenue.
    for (const Json* expense : taken.expenses)
        special.push_back(Json{{"type", "expense"},
                               {"category", s(text(*expense, "category"))},
                               {"description", s(text(*expense, "description"))},
                               {"amount", numberOf(*expense, "amount")},
                               {"createdAt", s(expenseTime(*expense))},
                               {"createdBy", s(text(*expense, "staffName"))}});

    // Orders include the canceled ones, so 42 paid and 2 canceled make 44. The average divides by
    // the paid ones alone and is rounded to a cent: 241840 cents over 42 invoices give 57.58.
    // Without a paid invoice it is 0, which also avoids a division by zero.
    Json summary{{"totalOrders", paid + canceled},
                 {"paidOrders", paid},
                 {"canceledOrders", canceled},
                 {"totalRevenue", euros(revenue)},
                 {"totalTax", euros(tax)},
                 {"averageOrder", paid > 0 ? euros(std::llround(double(revenue) / double(paid))) : 0.0},
                 {"canceledValue", euros(canceledValue)},
                 {"voucherSalesTotal", euros(voucherSales)},
                 {"voucherSalesCount", qint64(taken.voucherSales.size())},
                 {"voucherRedeemedTotal", euros(redeemed)}};
    // The key is absent, not zero, when tips are not asked for; the shift closure asks for them
    // and the daily closing does not.
    if (withTips)
        summary["totalTips"] = euros(tips);
    // Without invoices both ends of the period are null, while the sums are zero or come from
    // vouchers and expenses alone.
    Json figures{{"date", s(date)},
                 {"fromDate", from.isEmpty() ? Json(nullptr) : Json(s(from))},
                 {"toDate", to.isEmpty() ? Json(nullptr) : Json(s(to))},
                 {"summary", summary},
                 {"revenueByPayment", byPayment},
                 {"paymentSummary", paymentSummary},
                 {"categorySummary", categorySummary},
                 {"staffSummary", staffSummary},
                 {"taxSummary", taxSummary},
                 {"specialTransactions", special}};
    return figures;
}

// Refuses text that is no calendar day, such as "2024-02-30", before it is used as a limit for the
// selection.
QDate businessDate(const QString& date)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid())
        throw HttpError(400, QStringLiteral("Ungültiges Datum: ") + date);
    return day;
}

// Shortens a stored closing to one row of the history. The id, date, creation time and summary
// must exist, or at() throws; the other fields have a default. The summary's "canceledOrders" and
// "canceledValue" go out under longer names.
Json historyEntry(const Json& turnover)
{
    const Json& summary = turnover.at("data").at("summary");
    return Json{{"id", turnover.at("id")},
                {"date", turnover.at("date")},
                {"createdAt", turnover.at("createdAt")},
                {"fromDate", turnover.at("data").value("fromDate", Json(nullptr))},
                {"toDate", turnover.at("data").value("toDate", Json(nullptr))},
                {"totalRevenue", summary.value("totalRevenue", 0.0)},
                {"totalOrders", summary.value("totalOrders", 0)},
                {"totalCanceledOrders", summary.value("canceledOrders", 0)},
                {"totalCanceledAmount", summary.value("canceledValue", 0.0)},
                {"staffName", turnover.value("staffName", "")},
                {"status", turnover.value("status", "finalized")},
                {"isAutomated", turnover.value("isAutomated", false)}};
}

// Missing, unreadable, zero and negative limits all give 20 entries.
int historyLimit(const Request& r)
{
    bool ok = false;
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
    return ok && limit > 0 ? limit : 20;
}


// Two past daily closings and a shift closure of Wien, so that the history
// and a full report show from the start.
void seedClosings(Json& turnovers, Json& shiftClosures, const QDateTime& now)
{
    // The samples are dated relative to the current day, so they are recent whenever the backend
    // starts.
    const QDateTime local = now.toLocalTime();
    auto stamp = [&](int daysBack, int hour, int minute) {
        return isoTime(QDateTime(local.date().addDays(-daysBack), QTime(hour, minute)));
    };
    auto day = [&](int daysBack) { return s(local.date().addDays(-daysBack).toString(Qt::ISODate)); };
    // The sample figures agree with each other and should keep doing so when edited: these counts
    // add up to the 42 paid orders of the summary, and the amounts to its 2418.40.
    const Json payments = Json::array(
        {Json{{"paymentMethod", "Bar"}, {"count", 23}, {"amount", 1184.6}, {"isCash", true}, {"isCard", false}, {"icon", "cash"}},
         Json{{"paymentMethod", "Bankomat"}, {"count", 14}, {"amount", 892.3}, {"isCash", false}, {"isCard", true}, {"icon", "credit_card"}},
         Json{{"paymentMethod", "Kreditkarte"}, {"count", 4}, {"amount", 311.5}, {"isCash", false}, {"isCard", true}, {"icon", "credit_card"}},
         Json{{"paymentMethod", "Gutscheinzahlung"}, {"count", 1}, {"amount", 30.0}, {"isCash", false}, {"isCard", false}, {"icon", "wallet"}}});
    Json paymentSummary = Json::array();
    for (const Json& p : payments)
        paymentSummary.push_back(Json{{"paymentMethodName", p.at("paymentMethod")}, {"orderCount", p.at("count")},
                                      {"totalAmount", p.at("amount")}});
    // The category and staff revenues also add up to 2418.40, and the two tax amounts, 138.47 and
    // 204.14, to the total tax of 342.61. The voucher payment of 30.00 equals the redeemed total.
    const Json yesterday{
        {"date", day(1)},
        {"fromDate", stamp(1, 10, 2)},
        {"toDate", stamp(1, 23, 14)},
        {"summary", {{"totalOrders", 44}, {"paidOrders", 42}, {"canceledOrders", 2}, {"totalRevenue", 2418.4},
                     {"totalTax", 342.61}, {"averageOrder", 57.58}, {"canceledValue", 23.9}, {"voucherSalesTotal", 50.0},
                     {"voucherSalesCount", 2}, {"voucherRedeemedTotal", 30.0}}},
        {"revenueByPayment", payments},
        {"paymentSummary", paymentSummary},
        {"categorySummary", Json::array({Json{{"categoryName", "Hauptspeisen"}, {"totalQuantity", 61}, {"totalRevenue", 1102.5}},
                                         Json{{"categoryName", "Bier"}, {"totalQuantity", 88}, {"totalRevenue", 413.6}},
                                         Json{{"categoryName", "Wein & Spritzer"}, {"totalQuantity", 47}, {"totalRevenue", 329.0}},
                                         Json{{"categoryName", "Vorspeisen & Suppen"}, {"totalQuantity", 29}, {"totalRevenue", 211.8}},
                                         Json{{"categoryName", "Desserts"}, {"totalQuantity", 25}, {"totalRevenue", 186.5}},
                                         Json{{"categoryName", "Kaffee & Tee"}, {"totalQuantity", 51}, {"totalRevenue", 175.0}}})},
        {"staffSummary", Json::array({Json{{"staffName", "Maria Gruber"}, {"orderCount", 19}, {"totalRevenue", 1121.3}},
                                      Json{{"staffName", "Thomas Berger"}, {"orderCount", 15}, {"totalRevenue", 868.6}},
                                      Json{{"staffName", "Lisa Wimmer"}, {"orderCount", 8}, {"totalRevenue", 428.5}}})},
        {"taxSummary", Json::array({Json{{"rate", 10.0}, {"amount", 138.47}}, Json{{"rate", 20.0}, {"amount", 204.14}}})},
        {"specialTransactions",
         Json::array({Json{{"type", "special-order"}, {"category", "Eigenverbrauch"}, {"amount", 18.5}, {"createdBy", "Maria Gruber"}},
                      Json{{"type", "special-order"}, {"category", "Bruch"}, {"amount", 6.4}, {"createdBy", "Thomas Berger"}},
                      Json{{"type", "expense"}, {"category", "Reinigung"}, {"description", "Putzmittel"}, {"amount", 24.9},
                           {"createdBy", "Maria Gruber"}}})}};
    // Starts as a copy to get the same shape; every key is then replaced, so no figure of the
    // later day remains.
    Json before = yesterday;
    before["date"] = day(2);
    before["fromDate"] = stamp(2, 10, 11);
    before["toDate"] = stamp(2, 23, 40);
    // This summary has no voucher fields, so whoever reads a closing must not take them for
    // granted.
    before["summary"] = Json{{"totalOrders", 37}, {"paidOrders", 37}, {"canceledOrders", 0}, {"totalRevenue", 1976.2},
                             {"totalTax", 279.95}, {"averageOrder", 53.41}, {"canceledValue", 0.0}};
    before["revenueByPayment"] = Json::array(
        {Json{{"paymentMethod", "Bar"}, {"count", 22}, {"amount", 1204.2}, {"isCash", true}, {"isCard", false}, {"icon", "cash"}},
         Json{{"paymentMethod", "Bankomat"}, {"count", 15}, {"amount", 772.0}, {"isCash", false}, {"isCard", true}, {"icon", "credit_card"}}});
    before["paymentSummary"] = Json::array({Json{{"paymentMethodName", "Bar"}, {"orderCount", 22}, {"totalAmount", 1204.2}},
                                            Json{{"paymentMethodName", "Bankomat"}, {"orderCount", 15}, {"totalAmount", 772.0}}});
    // Empty lists stand for a day without these breakdowns, so the full report also meets sections
    // with no rows.
    before["categorySummary"] = Json::array();
    before["staffSummary"] = Json::array();
    before["taxSummary"] = Json::array({Json{{"rate", 10.0}, {"amount", 110.5}}, Json{{"rate", 20.0}, {"amount", 169.45}}});
    before["specialTransactions"] = Json::array();
    // The older closing goes in first, because the history reads the list from its end. It was
    // created at 03:00 on the day after its business date, so the two dates differ. Its empty
    // invoice list means that it holds back no invoice from later closings.
    turnovers.push_back(Json{{"id", "/turnover/1"}, {"branchId", "/branch/wien"}, {"date", day(2)}, {"createdAt", stamp(1, 3, 0)},
                             {"staffName", "Kassensystem"}, {"isAutomated", true}, {"status", "finalized"},
                             {"invoiceIds", Json::array()}, {"data", before}});
    turnovers.push_back(Json{{"id", "/turnover/2"}, {"branchId", "/branch/wien"}, {"date", day(1)}, {"createdAt", stamp(1, 23, 20)},
                             {"staffName", "Eva Leitner"}, {"isAutomated", false}, {"status", "finalized"},
                             {"invoiceIds", Json::array()}, {"data", yesterday}});

    // Has the tip total that shift closures carry. Its payments, 402.70 and 281.50, add up to the
    // revenue of 684.20.
    Json shift{{"date", day(1)},
               {"fromDate", stamp(1, 10, 2)},
               {"toDate", stamp(1, 16, 30)},
               {"summary", {{"totalOrders", 12}, {"paidOrders", 12}, {"canceledOrders", 0}, {"totalRevenue", 684.2},
                            {"totalTax", 96.77}, {"totalTips", 21.5}, {"canceledValue", 0.0}, {"averageOrder", 57.02}}},
               {"paymentSummary", Json::array({Json{{"paymentMethodName", "Bar"}, {"orderCount", 8}, {"totalAmount", 402.7}},
                                               Json{{"paymentMethodName", "Bankomat"}, {"orderCount", 4}, {"totalAmount", 281.5}}})},
               {"categorySummary", Json::array()},
               {"staffSummary", Json::array({Json{{"staffName", "Maria Gruber"}, {"orderCount", 12}, {"totalRevenue", 684.2}}})},
               {"taxSummary", Json::array({Json{{"rate", 10.0}, {"amount", 40.12}}, Json{{"rate", 20.0}, {"amount", 56.65}}})}};
    shiftClosures.push_back(Json{{"id", "/shift-closure/1"}, {"branchId", "/branch/wien"}, {"date", day(1)},
                                 {"createdAt", stamp(1, 16, 31)}, {"staffIds", Json::array({"/staff/1001"})},
                                 {"staffNames", Json::array({"Maria Gruber"})}, {"invoiceIds", Json::array()}, {"data", shift}});
}

}  // namespace

// Prepares the closing data and registers the routes for both kinds of closing. The daily closing
// and its preview share one selection, so they follow the same rules. What counts as closed is not
// marked on the invoices but worked out from the id lists of the stored closings, so removing a
// closing would open its invoices again.
void DemoBackend::State::installClosings()
{
    // Samples are added only if both lists are empty; existing closings of either kind keep them
    // out.
    if (data.turnovers.empty() && data.shiftClosures.empty())
        seedClosings(data.turnovers, data.shiftClosures, now());
    // Numbers continue from the length of the list, after the two samples with 3. This gives fresh
    // ids as long as the stored ones run from 1 without gaps.
    nextTurnover = int(data.turnovers.size()) + 1;
    nextShiftClosure = int(data.shiftClosures.size()) + 1;
    // What a daily closing of `date` takes: everything of the branch up to
    // the end of that day that no closing has taken yet.
    auto openForClosing = [this](const QString& branchId, const QDate& day) {
        // Worked out anew on every call, so a closing created a moment ago already counts. Shift
        // closures are not looked at: an invoice in one of them still goes into the daily closing.
        const std::set<QString> closed = idsIn(data.turnovers, "invoiceIds");
        const std::set<QString> closedSales = idsIn(data.turnovers, "voucherCodes");
        const std::set<QString> closedExpenses = idsIn(data.turnovers, "expenseKeys");
        ClosingSelection open;
        // Canceled invoices are selected as well, since the closing reports them and has to
        // remember them as taken.
        for (const Json& invoice : data.invoices)
            if (invoice.is_object() && sameId(text(invoice, "branchId"), branchId, QStringLiteral("/branch/")) &&
                !closed.count(text(invoice, "id")) && onOrBefore(text(invoice, "createdAt"), day))
                open.invoices.push_back(&invoice);
        for (const Json& sale : voucherSales)
            if (sameId(text(sale, "branchId"), branchId, QStringLiteral("/branch/")) && !closedSales.count(text(sale, "code")) &&
                onOrBefore(text(sale, "createdAt"), day))
                open.voucherSales.push_back(&sale);
        for (const Json& expense : data.expenses)
            if (expense.is_object() && sameId(text(expense, "branchId"), branchId, QStringLiteral("/branch/")) &&
                !closedExpenses.count(expenseKey(expense)) && onOrBefore(expenseTime(expense), day))
                open.expenses.push_back(&expense);
        // Handed back with pointers into the stored lists; the caller must finish with it before
        // those lists change.
        return open;
    };

    // A preview that stores nothing, so it can be asked for repeatedly. The selection function is
    // copied into the handler, because the local one ends with installClosings.
    route("GET", QStringLiteral("/api/pos/closing/:branchId/:date"), [this, openForClosing](const Request& r) {
        const Json& branch = requireBranch(r.params.value(QStringLiteral("branchId")));
        const QString date = r.params.value(QStringLiteral("date"));
        const ClosingSelection open = openForClosing(text(branch, "id"), businessDate(date));
        return Response::json(closingFigures(open, data, voucherRedemptions, date, false));
    });

    route("POST", QStringLiteral("/api/pos/turnover/create"), [this, openForClosing](const Request& r) {
        const Json body = objectBody(r);
        const QString date = requiredText(body, "date");
        const Json& branch = requireBranch(requiredText(body, "branchId"));
        // Checked for presence only; the closing keeps the staff name.
        requiredText(body, "staffId");
        const QString staffName = requiredText(body, "staffName");
        // Selected anew instead of relying on an earlier preview, so invoices made in between are
        // included if their day fits.
        const ClosingSelection open = openForClosing(text(branch, "id"), businessDate(date));
        // Vouchers or expenses alone do not make a closing. They stay open and go into the next
        // one that has an invoice.
        if (open.invoices.empty())
            throw HttpError(400, QStringLiteral("No new orders to close"));
        Json figures = closingFigures(open, data, voucherRedemptions, date, false);
        const QString created = qs(isoTime(now()));
        // A created closing ends at its creation, not at its last invoice as the preview does.
        figures["toDate"] = s(created);
        // These lists keep the records from being taken twice. Their names in the stored closing
        // must match the ones that openForClosing reads.
        Json invoiceIds = Json::array(), voucherCodes = Json::array(), expenseKeys = Json::array();
        for (const Json* invoice : open.invoices)
            invoiceIds.push_back(s(text(*invoice, "id")));
        for (const Json* sale : open.voucherSales)
            voucherCodes.push_back(s(text(*sale, "code")));
        for (const Json* expense : open.expenses)
            expenseKeys.push_back(s(expenseKey(*expense)));
        const std::string id = "/turnover/" + std::to_string(nextTurnover++);
        // The new closing goes into another list than the ones the selection points into, so the
        // selection can still be counted for the answer.
        data.turnovers.push_back(Json{{"id", id},
                                      {"branchId", branch.at("id")},
                                      {"date", s(date)},
                                      {"createdAt", s(created)},
                                      {"staffName", s(staffName)},
                                      {"isAutomated", optionalFlag(body, "isAutomated").value_or(false)},
                                      {"status", "finalized"},
                                      {"invoiceIds", invoiceIds},
                                      {"voucherCodes", voucherCodes},
                                      {"expenseKeys", expenseKeys},
                                      {"data", figures}});
        return Response::json(Json{{"success", true},
                                   {"turnoverId", id},
                                   {"turnoverData", {{"includedOrderCount", qint64(open.invoices.size())},
                                                     {"totalRevenue", figures.at("summary").at("totalRevenue")}}}},
                              201);
    });

    route("GET", QStringLiteral("/api/pos/turnover/history/:branchId"), [this](const Request& r) {
        const Json& branch = requireBranch(r.params.value(QStringLiteral("branchId")));
        Json list = Json::array();
        const int limit = historyLimit(r);
        // Newest first, going by the order of creation. The limit counts the rows of this branch,
        // so closings of other branches do not use it up.
        for (auto it = data.turnovers.rbegin(); it != data.turnovers.rend() && int(list.size()) < limit; ++it)
            if (sameId(text(*it, "branchId"), text(branch, "id"), QStringLiteral("/branch/")))
                list.push_back(historyEntry(*it));
        return Response::json(Json{{"turnovers", list}});
    });

    route("GET", QStringLiteral("/api/pos/turnover/:id"), [this](const Request& r) {
        // Both sides are cut to the last part of the id, so "3" finds "/turnover/3". The answer is
        // the report itself, without the id, status or lists of the closing around it.
        const QString key = lastSegment(r.params.value(QStringLiteral("id")));
        for (const Json& turnover : data.turnovers)
            if (lastSegment(text(turnover, "id")) == key)
                return Response::json(turnover.at("data"));
        throw HttpError(404, QStringLiteral("Abschluss nicht gefunden: ") + key);
    });

    // A shift closure takes the chosen members' invoices that no closing has taken yet.
    route("POST", QStringLiteral("/api/pos/shift-closure/create"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString date = requiredText(body, "date");
        const Json& branch = requireBranch(requiredText(body, "branchId"));
        if (!body.contains("staffIds") || !body.at("staffIds").is_array() || body.at("staffIds").empty())
            throw HttpError(400, QStringLiteral("Keine Mitarbeiter gewählt"));
        // Used by position: the name at index i belongs to the staff id at index i.
        const Json sentNames = body.value("staffNames", Json::array());
        QStringList names;
        for (size_t i = 0; i < body.at("staffIds").size(); ++i) {
            const Json& id = body.at("staffIds").at(i);
            // The name on record goes before the one sent, which steps in for an id that is
            // unknown. A member with neither name is left out.
            QString name = id.is_string() ? staffName(qs(id.get<std::string>())) : QString();
            if (name.isEmpty() && i < sentNames.size() && sentNames.at(i).is_string())
                name = qs(sentNames.at(i).get<std::string>());
            if (!name.isEmpty())
                names << name;
        }
        // Invoices of earlier shift closures and of daily closings are both barred. Once the day
        // is closed, its invoices can no longer go into a shift closure, though the other way
        // round is possible.
        const std::set<QString> closed = idsIn(data.shiftClosures, "invoiceIds");
        const std::set<QString> closedDaily = idsIn(data.turnovers, "invoiceIds");
        ClosingSelection taken;
        // Members are matched by name, because the invoices store the staff name and not the id.
        // The date sent does not limit the choice: it is kept as a label, and open invoices of
        // other days are taken too.
        for (const Json& invoice : data.invoices)
            if (invoice.is_object() && sameId(text(invoice, "branchId"), text(branch, "id"), QStringLiteral("/branch/")) &&
                names.contains(text(invoice, "staffName")) && !closed.count(text(invoice, "id")) &&
                !closedDaily.count(text(invoice, "id")))
                taken.invoices.push_back(&invoice);
        // An empty closure is not stored and uses up no number.
        if (taken.invoices.empty())
            throw HttpError(400, QStringLiteral("Keine neuen Rechnungen der gewählten Mitarbeiter"));
        // Only invoices were selected, so the voucher sales are zero and the list of special
        // transactions is empty. The last argument adds the tips.
        Json figures = closingFigures(taken, data, voucherRedemptions, date, true);
        Json invoiceIds = Json::array();
        for (const Json* invoice : taken.invoices)
            invoiceIds.push_back(s(text(*invoice, "id")));
        Json staffNames = Json::array();
        for (const QString& name : names)
            staffNames.push_back(s(name));
        const std::string id = "/shift-closure/" + std::to_string(nextShiftClosure++);
        // The staff ids are stored as sent, while the names are the ones found above, so the name
        // list can be shorter than the id list.
        data.shiftClosures.push_back(Json{{"id", id},
                                          {"branchId", branch.at("id")},
                                          {"date", s(date)},
                                          {"createdAt", isoTime(now())},
                                          {"staffIds", body.at("staffIds")},
                                          {"staffNames", staffNames},
                                          {"createdBy", body.value("createdByStaffName", "")},
                                          {"invoiceIds", invoiceIds},
                                          {"data", figures}});
        return Response::json(Json{{"success", true}, {"shiftClosureId", id}});
    });

    route("GET", QStringLiteral("/api/pos/shift-closure/history/:branchId"), [this](const Request& r) {
        const Json& branch = requireBranch(r.params.value(QStringLiteral("branchId")));
        Json list = Json::array();
        const int limit = historyLimit(r);
        // Skipped branches do not count towards the limit, as the loop compares it with the rows
        // collected so far.
        for (auto it = data.shiftClosures.rbegin(); it != data.shiftClosures.rend() && int(list.size()) < limit; ++it) {
            if (!sameId(text(*it, "branchId"), text(branch, "id"), QStringLiteral("/branch/")))
                continue;
            // The summary must be there, but its figures may be missing and then show as zero.
            const Json& summary = it->at("data").at("summary");
            list.push_back(Json{{"id", it->at("id")},
                                {"date", it->at("date")},
                                {"createdAt", it->at("createdAt")},
                                {"totalRevenue", summary.value("totalRevenue", 0.0)},
                                {"totalOrders", summary.value("totalOrders", 0)},
                                {"staffNames", it->value("staffNames", Json::array())},
                                {"fromDate", it->at("data").value("fromDate", Json(nullptr))},
                                {"toDate", it->at("data").value("toDate", Json(nullptr))},
                                {"totalCanceledOrders", summary.value("canceledOrders", 0)},
                                {"totalCanceledAmount", summary.value("canceledValue", 0.0)}});
        }
        return Response::json(Json{{"closures", list}});
    });

    route("GET", QStringLiteral("/api/pos/shift-closure/:id"), [this](const Request& r) {
        // Looked up by the last part of the id, as for the daily closings, and answered with the
        // stored report alone.
        const QString key = lastSegment(r.params.value(QStringLiteral("id")));
        for (const Json& closure : data.shiftClosures)
            if (lastSegment(text(closure, "id")) == key)
                return Response::json(closure.at("data"));
        throw HttpError(404, QStringLiteral("Zwischenabschluss nicht gefunden: ") + key);
    });
}

}  // namespace vpos::demo
