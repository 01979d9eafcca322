// The orders list ("Rechnungen"): a branch's invoices, newest first, one of
// them as it is printed again, and the changes of an invoice (payment
// method, cancel, restore onto its table); and a history of past invoices
// over the last days for the demo.
#include "demo_state.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vpos::demo {

namespace {

// One unit with its sides, each price in whole cents.
qint64 unitCents(const Json& line)
{
    // Summing integers avoids floating-point drift: 4.90 with a side at 1.20 gives 490 + 120 =
    // 610. A line without sides counts as its price alone.
    qint64 unit = cents(numberOf(line, "price"));
    for (const Json& side : line.value("sides", Json::array()))
        unit += cents(numberOf(side, "price"));
    return unit;
}

// Tax contained in a gross amount, rounded half away from zero.
qint64 taxCents(qint64 gross, double rate)
{
    if (rate <= 0)
        return 0;
    // The rate applies to the net amount, so the share inside the gross is rate / (100 + rate). At
    // 20 percent, 980 cents contain 980 * 20 / 120 = 163.33, which gives 163.
    return std::llround(double(gross) * rate / (100.0 + rate));
}

}  // namespace

// Walks the lines once, building the printed items and collecting the gross per tax rate, then
// derives the bill's tax from those sums. Tax is therefore rounded twice, independently: two lines
// of 490 cents at 20 percent show 82 cents each, 164 together, while the bill's tax on 980 is 163.
// The bill's totals come from the rate sums, so adding up the items' tax need not reproduce them.
Bill billOf(const Json& paidLines)
{
    Bill bill;
    std::vector<std::pair<double, qint64>> byRate;  // rate -> gross, in the order rates first occur
    for (const Json& line : paidLines) {
        const int quantity = intOf(line, "quantity");
        const double rate = numberOf(line, "tax");
        // The quantity multiplies the sides as well: a side is charged once for each unit of the
        // line.
        const qint64 lineTotal = unitCents(line) * quantity;
        bill.grossCents += lineTotal;
        // Rates are compared exactly, without a tolerance, so two lines share an entry only when
        // their stored rates are the same number.
        auto entry = std::find_if(byRate.begin(), byRate.end(), [&](const auto& e) { return e.first == rate; });
        if (entry == byRate.end())
            byRate.emplace_back(rate, lineTotal);
        else
            entry->second += lineTotal;
        Json modifiers = Json::array();
        for (const Json& side : line.value("sides", Json::array()))
            modifiers.push_back(Json{{"name", side.value("name", "")}, {"price", numberOf(side, "price")}});
        // unitPrice already includes the sides that are listed again under modifiers. Adding the
        // modifier prices to it would count them twice.
        Json item{{"productId", line.value("productId", "")}, {"productName", line.value("productName", "")},
                  {"quantity", quantity}, {"unitPrice", euros(unitCents(line))}, {"total", euros(lineTotal)},
                  {"tax", euros(taxCents(lineTotal, rate))}, {"taxRate", rate}, {"modifiers", modifiers}};
        if (const QString notes = text(line, "notes"); !notes.isEmpty())
            item["notes"] = s(notes);
        bill.items.push_back(item);
    }
    // Puts the lowest rate first. Each rate occurs once in the list, so the gross amounts never
    // decide the order.
    std::sort(byRate.begin(), byRate.end());
    for (const auto& [rate, rateGross] : byRate) {
        // Net is what remains after subtracting the rounded tax, so net and tax add up to the
        // gross to the cent: 980 splits into 817 and 163.
        const qint64 rateTax = taxCents(rateGross, rate);
        bill.taxes.push_back(Json{{"rate", rate}, {"net", euros(rateGross - rateTax)}, {"tax", euros(rateTax)},
                                  {"gross", euros(rateGross)}});
        bill.taxCents += rateTax;
    }
    return bill;
}

void DemoBackend::State::installOrders()
{
    // The branch's invoices, newest first.
    route("GET", QStringLiteral("/api/pos/orders/:branch"), [this](const Request& r) {
        const Json& branch = requireBranch(r.params.value(QStringLiteral("branch")));
        // Pointers are sorted instead of whole invoices; the copies are made only while the answer
        // is filled. They point into data.invoices, which must not grow in the meantime.
        std::vector<const Json*> mine;
        for (const Json& invoice : data.invoices)
            if (text(invoice, "branchId") == text(branch, "id"))
                mine.push_back(&invoice);
        // The times are compared as text, which follows the clock only while all createdAt values
        // share one format and time zone. Invoices with equal times keep their stored order.
        std::stable_sort(mine.begin(), mine.end(),
                         [](const Json* a, const Json* b) { return text(*a, "createdAt") > text(*b, "createdAt"); });
        Json list = Json::array();
        for (const Json* invoice : mine)
            list.push_back(*invoice);
        return Response::json(Json{{"orders", list}});
    });

    // One invoice as the till prints it again: the list's form with the
    // branch head, its receipt printer, table, staff member and footer.
    route("GET", QStringLiteral("/api/pos/order/*"), [this](const Request& r) {
        // An id such as /invoice/7 contains slashes itself, so everything after the route's prefix
        // is taken as the id.
        const Json& invoice = requireInvoice(r.path.mid(QStringLiteral("/api/pos/order/").size()));
        Json answer = Json::object();
        // Only the keys named here are passed on, and one the invoice lacks is left out instead of
        // being sent as null. A new invoice field has to be added to this list to reach the
        // reprint.
        for (const char* key : {"id", "invoiceNumber", "invoicePrefix", "items", "subtotal", "tax", "total", "tip",
                                "paymentMethod", "paymentSplits", "voucherCode", "voucherDiscount", "customer",
                                "staffName", "createdAt", "isPaid", "isCanceled", "cancelReason", "qrCodeData"})
            if (invoice.contains(key))
                answer[key] = invoice.at(key);
        // If the branch can't be found, the invoice is still answered, just without branch and
        // printer.
        if (const Json* branch = this->branch(text(invoice, "branchId"))) {
            Json b = Json::object();
            // Unlike the invoice keys above, branch fields that are missing are sent as null, so
            // the branch object has the same keys each time.
            for (const char* field : {"name", "address", "zip", "city", "phone", "uid", "isKioskMode"})
                b[field] = branch->value(field, Json(nullptr));
            answer["branch"] = b;
            if (branch->contains("printer"))
                answer["printer"] = branch->at("printer");
        }
        // Table and staff names come from the invoice itself, not from the current seats and
        // staff, so renaming a table leaves old receipts as they were.
        answer["seat"] = Json{{"id", invoice.value("seatId", "")}, {"name", invoice.value("seatName", "")}};
        answer["staff"] = Json{{"name", invoice.value("staffName", "")}};
        answer["companySettings"] = Json{{"website", data.companySettings.value("website", "")},
                                         {"receiptFooterText", data.companySettings.value("receiptFooterText", "")}};
        return Response::json(answer);
    });

    // The payment method an invoice was booked with, by the method's name.
    route("POST", QStringLiteral("/api/pos/orders/change-payment"), [this](const Request& r) {
        const Json body = objectBody(r);
        Json& invoice = requireInvoice(requiredText(body, "orderId"));
        const QString name = requiredText(body, "paymentMethod");
        const Json* method = nullptr;
        for (const Json& m : data.paymentMethods)
            if (text(m, "name") == name)
                method = &m;
        // The name has to match a configured method exactly. This is tested before the
        // cancellation, so an unknown method gives 400 even on a cancelled invoice.
        if (!method)
            throw HttpError(400, QStringLiteral("Unbekannte Zahlungsart: ") + name);
        if (invoice.value("isCanceled", false))
            throw HttpError(409, QStringLiteral("Die Rechnung ist storniert."));
        invoice["paymentMethod"] = method->at("name");
        // The invoice now counts as paid by one method, and a leftover split would contradict it.
        invoice.erase("paymentSplits");
        return Response::json(Json{{"success", true}});
    });

    // A cancelled invoice stays in the list, marked so, with its reason.
    route("POST", QStringLiteral("/api/pos/orders/cancel"), [this](const Request& r) {
        const Json body = objectBody(r);
        Json& invoice = requireInvoice(requiredText(body, "orderId"));
        const QString reason = requiredText(body, "reason");
        if (reason.isEmpty())
            throw HttpError(400, QStringLiteral("Ein Grund für das Storno fehlt."));
        // Refusing a second cancellation keeps the first reason and time from being overwritten.
        if (invoice.value("isCanceled", false))
            throw HttpError(409, QStringLiteral("Die Rechnung ist bereits storniert."));
        invoice["isCanceled"] = true;
        invoice["cancelReason"] = s(reason);
        invoice["canceledAt"] = isoTime(now());
        return Response::json(Json{{"success", true}});
    });

    // Restoring cancels the invoice and puts its lines back on its table:
    // into the table's open cart, or a new one.
    route("POST", QStringLiteral("/api/pos/orders/restore"), [this](const Request& r) {
        const Json body = objectBody(r);
        Json& invoice = requireInvoice(requiredText(body, "orderId"));
        if (invoice.value("isCanceled", false))
            throw HttpError(409, QStringLiteral("Die Rechnung ist bereits storniert."));
        // The lines are looked up under the invoice's own id, since the request may have written
        // it in another form.
        const std::string id = invoice.value("id", "");
        // The invoice's items are in receipt form and lack the productId in the seeded history, so
        // the cart lines kept in invoiceLines are the source for restoring.
        if (!invoiceLines.contains(id))
            throw HttpError(409, QStringLiteral("Die Positionen dieser Rechnung sind nicht mehr bekannt."));
        const QString seatId = text(invoice, "seatId");
        const Json& lines = invoiceLines.at(id);
        if (std::optional<Json> open = carts.openCartOfSeat(seatId)) {
            // Restored lines are appended to what the table has ordered since. Equal products are
            // not merged, so two beers already there and two restored ones stay two lines.
            Json items = open->at("items");
            for (const Json& line : lines)
                items.push_back(line);
            carts.writeCart(text(*open, "id"), items);
        } else {
            carts.addCart(seatId, text(invoice, "branchId"), lines);
        }
        // Marked only after the cart has been written: if that step throws, the invoice stays
        // valid and can be restored again. Once set, the flag stops a second restore from putting
        // the same lines on the table twice.
        invoice["isCanceled"] = true;
        invoice["cancelReason"] = "Wiederhergestellt";
        invoice["canceledAt"] = isoTime(now());
        return Response::json(Json{{"success", true}});
    });
}

// Returns a reference into data.invoices, so the handlers change the stored invoice directly.
// Don't hold it across an insertion into that list. Only the id is compared, and the call throws a
// 404 instead of returning without a match.
Json& DemoBackend::State::requireInvoice(const QString& idOrNumber)
{
    for (Json& invoice : data.invoices)
        if (sameId(text(invoice, "id"), idOrNumber, QStringLiteral("/invoice/")))
            return invoice;
    throw HttpError(404, QStringLiteral("Rechnung nicht gefunden: ") + idOrNumber);
}

// --- the invoice history of the demo ------------------------------------------------

namespace {

// One dish of a past bill: the product, how many, a side and a note.
struct Dish {
    // Product and side are keys without their prefix: seedInvoiceHistory puts "/product/" or
    // "/side/" in front to find them. A null side or note means the dish has none.
    const char* product;
    int quantity = 1;
    const char* side = nullptr;
    const char* notes = nullptr;
};

// What the tables of the last days ate and drank, one bill each.
const std::vector<std::vector<Dish>>& pastBills()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::vector<Dish>> bills = {
        {{"maerzen", 2}, {"schweinsbraten", 1}, {"apfelstrudel", 1, "schlagobers"}},
        {{"melange", 2}, {"sachertorte", 2, "schlagobers"}},
        {{"schnitzel", 2, "petersilerdaepfel"}, {"veltliner", 2}, {"mineral", 1}},
        {{"gulasch", 1, "semmel"}, {"zwickl", 1}},
        {{"frittatensuppe", 2}, {"tafelspitz", 2, "roesterdaepfel", "Kren extra"}, {"zweigelt", 2}},
        {{"kaesespaetzle", 1, nullptr, "ohne Röstzwiebeln"}, {"apfelsaft-gespritzt", 1}},
        {{"spritzer", 4}},
        {{"brettljause", 1}, {"radler", 2}},
        {{"zwiebelrostbraten", 1, "pommes"}, {"weissbier", 1}, {"kaiserschmarrn", 1}},
        {{"cola", 3}, {"champignons", 1, "sauce-tartare"}},
        {{"leberknoedelsuppe", 1}, {"schnitzel", 1, "pommes"}, {"maerzen", 1}, {"topfenknoedel", 1}},
        {{"melange", 1}, {"apfelstrudel", 1, "vanilleeis"}},
    };
    return bills;
}

// How long ago each past bill was paid, in minutes: a minute ago, during
// today, and on each of the last six days.
const std::vector<int>& minutesAgo()
{
    static const std::vector<int> ages = [] {
        std::vector<int> out{1, 12, 35, 64, 95, 140, 210, 290};
        for (int day = 1; day <= 6; ++day)
            for (int hour : {11, 13, 15, 18, 20})
                out.push_back(day * 24 * 60 + (20 - hour) * 60 + (day * 7 + hour) % 50);
        return out;
    }();
    return ages;
}

const char* const kCancelReasons[] = {"Gast hat storniert", "Falsche Bestellung", "Küchenfehler"};

}  // namespace

// Branches, sections, seats, staff, products and sides must be loaded before this runs. Every
// choice is computed from the index n without random numbers, so the same data gives the same
// invoices on each start and only their times move along.
void DemoBackend::State::seedInvoiceHistory()
{
    // The result points into the list that was passed, or is null when no entry has the id.
    auto find = [](const Json& list, const std::string& id) -> const Json* {
        for (const Json& entry : list)
            if (entry.value("id", "") == id)
                return &entry;
        return nullptr;
    };
    struct Place {
        // These pointers refer to entries of data. They stay valid because the loop below adds to
        // data.invoices only.
        const Json* branch;
        std::vector<const Json*> tables;
        std::vector<const Json*> staff;
    };
    std::vector<Place> places;
    for (const Json& branch : data.branches) {
        Place place{&branch, {}, {}};
        const std::string id = branch.value("id", "");
        for (const Json& seat : data.seats) {
            const Json* section = find(data.sections, seat.value("section", ""));
            // Seats whose section id ends in "-bookings" are left out, as are seats whose section
            // is unknown or belongs to another branch.
            const bool table = section && section->value("branch", "") == id && !text(*section, "id").endsWith(QLatin1String("-bookings"));
            if (table)
                place.tables.push_back(&seat);
        }
        if (data.staff.contains(id))
            for (const Json& member : data.staff.at(id))
                place.staff.push_back(&member);
        // A branch without tables or staff is dropped, because the remainders taken below would
        // divide by zero.
        if (!place.tables.empty() && !place.staff.empty())
            places.push_back(std::move(place));
    }
    if (places.empty())
        return;

    // "Bar" is listed twice so that it pays for about half of the invoices.
    const QStringList payments{QStringLiteral("Bar"), QStringLiteral("Bankomat"), QStringLiteral("Bar"),
                               QStringLiteral("Kreditkarte")};
    const std::vector<int>& ages = minutesAgo();
    // Oldest first, as the checkout adds them.
    for (int n = int(ages.size()) - 1; n >= 0; --n) {
        // n picks the age and the bill, while i counts the invoices already added, starting at 0.
        const int i = int(ages.size()) - 1 - n;
        // One invoice in four (n = 3, 7, 11 and so on) goes to the second usable branch if there
        // is one, the others to the first. Further branches get no history.
        const Place& place = places[size_t(n % 4 == 3 && places.size() > 1 ? 1 : 0)];
        // Stepping by five spreads neighbouring invoices over the room: with 12 tables, n = 0 to 3
        // picks tables 0, 5, 10 and 3.
        const Json& seat = *place.tables[size_t((n * 5) % int(place.tables.size()))];
        const Json& member = *place.staff[size_t((n * 3) % int(place.staff.size()))];
        const QDateTime at = now().addSecs(-60LL * ages[size_t(n)]);

        Json lines = Json::array();
        for (const Dish& dish : pastBills()[size_t(n) % pastBills().size()]) {
            const Json* product = find(data.products, std::string("/product/") + dish.product);
            // A dish missing from the catalogue is skipped and the rest of the bill still stands.
            if (!product)
                continue;
            // This is the form of a cart line, because restoring puts it back into a cart
            // unchanged. printedQuantity equals the quantity, as for lines already printed, and
            // the order is dated 50 minutes before payment.
            Json line{{"productId", product->at("id")}, {"productName", product->at("name")},
                      {"quantity", dish.quantity}, {"price", product->at("price")}, {"tax", product->at("tax")},
                      {"sides", Json::array()}, {"printedQuantity", dish.quantity},
                      {"addedAt", isoTime(at.addSecs(-50 * 60))}, {"addedByStaffId", member.at("id")}};
            if (dish.side)
                if (const Json* side = find(data.sides, std::string("/side/") + dish.side))
                    line["sides"].push_back(Json{{"id", side->at("id")}, {"name", side->at("name")}, {"price", side->at("price")}});
            if (dish.notes)
                line["notes"] = dish.notes;
            lines.push_back(line);
        }
        const Bill bill = billOf(lines);
        Json items = Json::array();
        for (const Json& item : bill.items) {
            // The receipt items are taken over from the bill without their productId.
            Json entry{{"productName", item.at("productName")}, {"quantity", item.at("quantity")},
                       {"unitPrice", item.at("unitPrice")}, {"total", item.at("total")}, {"tax", item.at("tax")},
                       {"taxRate", item.at("taxRate")}, {"modifiers", item.at("modifiers")}};
            if (item.contains("notes"))
                entry["notes"] = item.at("notes");
            items.push_back(entry);
        }
        const Json* section = find(data.sections, seat.value("section", ""));
        // With 38 ages this holds for n = 6, 17 and 28. Their remainders by three are 0, 2 and 1,
        // so each cancel reason appears once.
        const bool canceled = n % 11 == 6;
        // Every third invoice carries a tip, 2.00 for odd n and 1.50 for even: n = 1 gives 2.00, n
        // = 4 gives 1.50. It is stored beside the total, not added to it.
        const double tip = n % 3 == 1 ? (n % 2 ? 2.0 : 1.5) : 0.0;
        const int number = nextInvoice++;
        Json invoice{{"id", "/invoice/" + std::to_string(number)},
                     {"seatId", seat.at("id")},
                     {"sectionId", section ? section->at("id") : Json("")},
                     {"seatName", seat.at("name")},
                     {"sectionName", section ? section->at("name") : Json("")},
                     {"invoiceNumber", std::to_string(number)},
                     {"invoicePrefix", "RE-"},
                     {"subtotal", euros(bill.grossCents - bill.taxCents)},
                     {"tax", euros(bill.taxCents)},
                     {"total", euros(bill.grossCents)},
                     {"tip", tip},
                     {"isPaid", true},
                     {"isCanceled", canceled},
                     {"paymentMethod", s(payments[i % payments.size()])},
                     {"staffName", s(text(member, "firstName") + QLatin1Char(' ') + text(member, "lastName"))},
                     {"createdAt", isoTime(at)},
                     {"branchId", place.branch->at("id")},
                     {"items", items}};
        if (canceled)
            invoice["cancelReason"] = kCancelReasons[n % 3];
        // Without this entry, the restore route would answer 409 for a seeded invoice.
        invoiceLines[invoice.at("id").get<std::string>()] = lines;
        data.invoices.push_back(invoice);
    }
}

}  // namespace vpos::demo
