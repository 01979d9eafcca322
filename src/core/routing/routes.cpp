/*
 * Builds the locations that the rest of the program navigates to. Each builder names its route and
 * its parameters; pathForRoute fills them into the pattern, and a few builders append a query. The
 * parameter names must equal those in the pattern, since a wrong name leaves an empty segment and
 * the result no longer matches its route.
 */
#include "core/routing/routes.h"

#include "core/routing/route_match.h"

#include <QStringList>
#include <QUrl>

namespace vpos::routes {

namespace {
QString path(const char* name, const QHash<QString, QString>& params = {})
{
    return pathForRoute(QString::fromLatin1(name), params);
}

// "?k=v&k2=v2", each value percent-encoded.
QString query(std::initializer_list<std::pair<const char*, QString>> items)
{
    // Items keep the order given. Keys are written unencoded, so they must be plain words; in a
    // value, "&" becomes "%26" and cannot start a new item.
    QStringList parts;
    for (const auto& [key, value] : items)
        parts << QString::fromLatin1(key) + QLatin1Char('=') + QString::fromUtf8(QUrl::toPercentEncoding(value));
    return parts.isEmpty() ? QString() : QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

// For the patterns whose single parameter is ":branchId".
QHash<QString, QString> branch(const QString& branchId) { return {{QStringLiteral("branchId"), branchId}}; }
}  // namespace

QString serverSetup() { return path(names::serverSetup); }
QString login() { return path(names::login); }
QString selectBranch() { return path(names::selectBranch); }
QString selectStaff() { return path(names::selectStaff); }
QString adminWebview() { return path(names::adminWebview); }
QString settings() { return path(names::settings); }

QString map(const QString& branchId) { return path(names::map, branch(branchId)); }
QString directSale(const QString& branchId) { return path(names::directSale, branch(branchId)); }

// No refresh value adds no query. An empty but set one still gives "?refresh=", which pageKey
// counts as a refresh.
QString order(const QString& branchId, const QString& seatId, const std::optional<QString>& refresh)
{
    const QString base = path(names::order, {{QStringLiteral("branchId"), branchId}, {QStringLiteral("seatId"), seatId}});
    return refresh ? base + query({{"refresh", *refresh}}) : base;
}

QString checkout(const QString& branchId, const QString& userId, const QString& sectionId, const QString& seatId, bool split)
{
    const QString base = path(names::checkout, {{QStringLiteral("branch"), branchId},
                                                {QStringLiteral("user"), userId},
                                                {QStringLiteral("section"), sectionId},
                                                {QStringLiteral("seat"), seatId}});
    // The query is left out for false, which the checkout factory reads as no split.
    return split ? base + query({{"split", QStringLiteral("true")}}) : base;
}

QString checkoutQr(const QString& branchId, const QString& invoice, const QString& hash, double amount)
{
    // Two decimals with a decimal point, as a receipt amount is written.
    const QString amountText = QString::number(amount, 'f', 2);
    // The path is fixed and the values travel in the query: "b1", "7", "a b" and 12.5 give
    // "/checkout/qr?branchId=b1&invoice=7&hash=a%20b&amount=12.50".
    return path(names::checkoutQr) + query({{"branchId", branchId}, {"invoice", invoice}, {"hash", hash}, {"amount", amountText}});
}

QString orders(const QString& branchId) { return path(names::orders, branch(branchId)); }
QString closing(const QString& branchId) { return path(names::closing, branch(branchId)); }
QString shiftClosure(const QString& branchId) { return path(names::shiftClosure, branch(branchId)); }
QString expenses(const QString& branchId) { return path(names::expenses, branch(branchId)); }
QString invoiceCapture(const QString& branchId) { return path(names::invoiceCapture, branch(branchId)); }
QString invoiceReview(const QString& branchId, const QString& invoiceId)
{
    // An invoice id "a/7" in branch "b1" gives "/invoices/b1/a%2F7", still three segments.
    return path(names::invoiceReview, {{QStringLiteral("branchId"), branchId}, {QStringLiteral("invoiceId"), invoiceId}});
}
QString monitor(const QString& branchId) { return path(names::monitor, branch(branchId)); }

}  // namespace vpos::routes
