/*
 * Reads payment methods from JSON, checks what the cashier typed and builds the booking request.
 * An amount travels as whole cents from parseAmountCents() to expenseBody(), which turns it into
 * euros only at the end. amountError() rests on the same parser, so a text it passes is certain to
 * give an amount. Apart from constant tables the functions keep no state.
 */
#include "features/expenses/models/expense_records.h"

#include <QRegularExpression>

namespace vpos {

ExpensePaymentMethod ExpensePaymentMethod::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ExpensePaymentMethod");
    return {.id = r.requiredString("id"),
            .name = r.requiredString("name"),
            .isDefault = r.boolean("isDefault", false),
            .isCash = r.boolean("isCash", false),
            .isCard = r.boolean("isCard", false)};
}

std::vector<ExpensePaymentMethod> readExpensePaymentMethods(const json::Value& answer)
{
    std::vector<ExpensePaymentMethod> methods;
    auto readAll = [&methods](const json::Value& list) {
        std::size_t i = 0;
        // One bad entry fails the whole list. The index counts from zero, so an error in the third
        // entry is reported within "[2]".
        for (const json::Value& item : list.items()) {
            try {
                methods.push_back(ExpensePaymentMethod::fromJson(item));
            } catch (const json::FormatError& error) {
                throw error.within(QStringLiteral("[%1]").arg(i));
            }
            ++i;
        }
    };
    if (answer.isArray()) {
        readAll(answer);
        return methods;
    }
    const json::RecordReader r(answer, "PaymentsResponse");
    if (const std::optional<json::Value> list = r.optionalArray("payments"))
        readAll(*list);
    return methods;
}

namespace expenses {

const QStringList& categories()
{
    static const QStringList all{QStringLiteral("Getränke"),  QStringLiteral("Lebensmittel"),        QStringLiteral("Bürobedarf"),
                                 QStringLiteral("Reinigung"), QStringLiteral("Reparatur & Wartung"), QStringLiteral("Marketing"),
                                 QStringLiteral("Sonstiges")};
    return all;
}

const std::vector<std::pair<QString, double>>& taxChoices()
{
    // The screen finds the label of a rate by comparing doubles with ==, so kDefaultTaxRate must
    // be written as the same value as one entry here, at present 0.2.
    static const std::vector<std::pair<QString, double>> all{
        {QStringLiteral("10%"), 0.1}, {QStringLiteral("20%"), 0.2}, {QStringLiteral("0%"), 0.0}};
    return all;
}

std::optional<qint64> parseAmountCents(const QString& text)
{
    // Euros (up to nine digits), then a decimal comma or point and up to two
    // decimals. "1.234" is refused rather than read as 1,23 € or 1234 €.
    static const QRegularExpression amount(QStringLiteral("^(\\d{0,9})(?:[,.](\\d{0,2}))?$"));
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString euros = m.captured(1);
    const QString decimals = m.captured(2);
    // Both groups of the pattern are optional, so "" and a lone "," match as well and are turned
    // away here.
    if (euros.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    // The decimals are padded to two digits: "12,5" gives 1200 + 50 = 1250, and ",5" gives 0 + 50,
    // as an empty text converts to 0. Nine digits of euros stay far below the limit of qint64.
    const qint64 cents = euros.toLongLong() * 100 + (decimals + QStringLiteral("00")).left(2).toLongLong();
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

std::optional<QString> amountError(const QString& text)
{
    // Only a truly empty field gets the first text. Blanks are trimmed away by the parser, which
    // then refuses them, so they get the second.
    if (text.isEmpty())
        return QStringLiteral("Bitte Betrag eingeben");
    if (!parseAmountCents(text))
        return QStringLiteral("Ungültiger Betrag");
    return std::nullopt;
}

std::optional<QString> descriptionError(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Bitte Beschreibung eingeben");
    return std::nullopt;
}

QString expenseDate(const QDateTime& localNow)
{
    return localNow.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString expenseStaffName(const std::optional<StaffMember>& verified, const User& user)
{
    if (verified)
        return verified->fullName();
    return user.firstName + QLatin1Char(' ') + user.lastName;
}

json::Object expenseBody(const ExpenseEntry& entry, const QDateTime& localNow)
{
    // Only an empty text becomes null; blanks are sent as typed.
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    json::Object body = json::object();
    body["date"] = expenseDate(localNow);
    body["description"] = entry.description;
    body["category"] = entry.category;
    // Dividing once at the end avoids rounding on the way: 1250 cents go out as 12.5.
    body["amount"] = double(entry.amountCents) / 100.0;
    body["taxRate"] = entry.taxRate;
    body["paymentMethod"] = entry.paymentMethod;
    json::putOrNull(body, "supplier", textOrNull(entry.supplier));
    json::putOrNull(body, "invoiceNumber", textOrNull(entry.invoiceNumber));
    json::putOrNull(body, "notes", textOrNull(entry.notes));
    body["branchId"] = entry.branchId;
    body["staffName"] = entry.staffName;
    json::putOrNull(body, "receiptImageUrl", entry.receiptImageUrl);
    return body;
}

}  // namespace expenses
}  // namespace vpos
