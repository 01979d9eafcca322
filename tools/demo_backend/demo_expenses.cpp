// Expenses as the till records them ("/api/expenses/add"): every key is
// checked, the expense is kept, and the next daily closing of its branch
// lists it among the special bookings (demo_closings.cpp).
#include "demo_state.h"

#include <QDateTime>

#include <algorithm>
#include <set>

namespace vpos::demo {

namespace {

// The keys the till sends, every one always.
const std::set<std::string>& expenseKeys()
{
    // Built on the first call and shared by all later ones. Both key loops of the route use this
    // one set, so a key added here becomes required and accepted at once.
    static const std::set<std::string> keys{"date",          "description",   "category", "amount",   "taxRate",   "paymentMethod",
                                            "supplier",      "invoiceNumber", "notes",    "branchId", "staffName", "receiptImageUrl"};
    return keys;
}

// Tests presence only: a key sent as null gets past this check and is left to the typed helpers
// that read it.
void requireKey(const Json& body, const char* key)
{
    if (!body.contains(key))
        throw HttpError(400, QStringLiteral("Feld \"%1\" fehlt").arg(QString::fromLatin1(key)));
}

}  // namespace

void DemoBackend::State::installExpenses()
{
    // Numbering goes on after the seeded expenses, so these must be loaded before this runs: with
    // three of them, the first one added becomes "/expense/4".
    nextExpense = int(data.expenses.size()) + 1;
    route("POST", QStringLiteral("/api/expenses/add"), [this](const Request& r) {
        const Json body = objectBody(r);
        for (const std::string& key : expenseKeys())
            requireKey(body, key.c_str());
        // Together with the loop above this makes the key set exact: nothing missing, nothing
        // extra. The whole body is stored below, so a stray key would otherwise end up in the kept
        // expense.
        for (auto it = body.begin(); it != body.end(); ++it)
            if (!expenseKeys().count(it.key()))
                throw HttpError(400, QStringLiteral("Unbekanntes Feld \"%1\"").arg(qs(it.key())));

        const QString date = requiredText(body, "date");
        if (!QDateTime::fromString(date, Qt::ISODateWithMs).isValid())
            throw HttpError(400, QStringLiteral("Feld \"date\" ist kein Zeitpunkt: ") + date);
        if (requiredText(body, "description").isEmpty())
            throw HttpError(400, QStringLiteral("Feld \"description\" ist leer"));
        requiredText(body, "category");
        const double amount = requiredNumber(body, "amount");
        // Written as a negation so that NaN, which compares false with everything, would be
        // refused along with 0 and negative amounts.
        if (!(amount > 0))
            throw HttpError(400, QStringLiteral("Feld \"amount\" muss größer als 0 sein"));
        const double taxRate = requiredNumber(body, "taxRate");
        // The rate is a fraction: 0.2 passes, while 20, a percentage sent by mistake, is refused.
        // 0 is allowed.
        if (taxRate < 0 || taxRate >= 1)
            throw HttpError(400, QStringLiteral("Feld \"taxRate\" ist ein Anteil (0.2 für 20 %)"));
        const QString method = requiredText(body, "paymentMethod");
        const bool knownMethod = std::any_of(data.paymentMethods.begin(), data.paymentMethods.end(),
                                             [&](const Json& m) { return text(m, "id") == method; });
        if (!knownMethod)
            throw HttpError(400, QStringLiteral("Unbekannte Zahlungsart: ") + method);
        optionalText(body, "supplier");
        optionalText(body, "invoiceNumber");
        optionalText(body, "notes");
        const Json& branch = requireBranch(requiredText(body, "branchId"));
        requiredText(body, "staffName");
        if (const std::optional<QString> image = optionalText(body, "receiptImageUrl");
            image && !image->startsWith(QLatin1String("data:image/")))
            throw HttpError(400, QStringLiteral("Feld \"receiptImageUrl\" ist keine Bild-Adresse"));

        // The body is copied before the server's own values go in. The counter moves only here,
        // after the last check, so a refused request uses up no number.
        Json expense = body;
        const std::string id = "/expense/" + std::to_string(nextExpense++);
        expense["id"] = id;
        // Stores the id as the branch record has it, not the text the till sent.
        expense["branchId"] = branch.at("id");
        expense["createdAt"] = isoTime(now());
        data.expenses.push_back(std::move(expense));
        return Response::json(Json{{"success", true}, {"id", id}}, 201);
    });
}

}  // namespace vpos::demo
