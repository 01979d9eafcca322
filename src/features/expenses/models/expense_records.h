#pragma once
// An expense as the till records it: the payment methods it may have been
// paid with, the amount as typed, and the request that books it
// (POST "/api/expenses/add").
#include "core/auth/user.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vpos {

// A payment method of "/api/pos/payments" as the expense screen reads it;
// the three flags may be missing. Distinct from the checkout's and the
// orders screen's records of the same list.
struct ExpensePaymentMethod {
    QString id;
    QString name;
    bool isDefault = false;
    bool isCash = false;
    bool isCard = false;

    // Throws json::FormatError for a missing or non-text "id" or "name", or a
    // flag that is there and not a boolean.
    static ExpensePaymentMethod fromJson(const json::Value& value);
    bool operator==(const ExpensePaymentMethod&) const = default;
};

// The answer of "/api/pos/payments": a list, or an object whose "payments" is
// a list (absent or null: none). In the server's order, nothing left out.
std::vector<ExpensePaymentMethod> readExpensePaymentMethods(const json::Value& answer);

namespace expenses {

// The categories, in the order the screen offers them; the first is chosen
// at the start.
const QStringList& categories();
// The VAT choices, label and rate as a fraction, in the order offered.
const std::vector<std::pair<QString, double>>& taxChoices();
inline constexpr double kDefaultTaxRate = 0.2;

// The amount typed in German form ("12,50", also "12.50", "12", ",5") in
// whole cents; none for anything else (more than two decimals, thousands
// separators, a sign, letters) and for zero.
std::optional<qint64> parseAmountCents(const QString& text);
// The field's check: "Bitte Betrag eingeben" when empty, "Ungültiger
// Betrag" when parseAmountCents() refuses it; none when it passes.
std::optional<QString> amountError(const QString& text);
// "Bitte Beschreibung eingeben" when empty; blanks count as a description.
std::optional<QString> descriptionError(const QString& text);

// The moment of saving, local, without a zone: "2026-03-14T09:30:05.120".
QString expenseDate(const QDateTime& localNow);

// Who booked it: the member who confirmed with the PIN, else the signed-in
// account's first and last name.
QString expenseStaffName(const std::optional<StaffMember>& verified, const User& user);

struct ExpenseEntry {
    QString description;      // as typed, never trimmed
    QString category;
    qint64 amountCents = 0;
    double taxRate = kDefaultTaxRate;
    QString paymentMethod;    // the method's id
    QString supplier;         // empty: sent as null
    QString invoiceNumber;    // empty: sent as null
    QString notes;            // empty: sent as null
    QString branchId;
    QString staffName;
    std::optional<QString> receiptImageUrl;
};

// The body of POST "/api/expenses/add"; every key always there.
json::Object expenseBody(const ExpenseEntry& entry, const QDateTime& localNow);

}  // namespace expenses
}  // namespace vpos
