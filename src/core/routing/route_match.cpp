/*
 * Turns locations into named routes and named routes back into paths, both from one pattern table.
 * matchRoute cuts off the query, splits the path at its slashes and compares it segment by segment
 * with the patterns; a segment starting with ":" takes any value and decodes it. pathForRoute goes
 * the other way and encodes the values. pageKey then works on a finished match. A change to a
 * pattern therefore affects building and matching together.
 */
#include "core/routing/route_match.h"

#include "core/routing/routes.h"

#include <QUrl>

namespace vpos {

// The order matters where two patterns fit the same path: "/invoices/b1/capture" also fits
// "/invoices/:branchId/:invoiceId", so the capture route must stand first or "capture" would be
// read as an invoice id.
const std::vector<RouteSpec>& routeTable()
{
    static const std::vector<RouteSpec> table{
        {QString::fromLatin1(routes::names::serverSetup), QStringLiteral("/server-setup")},
        {QString::fromLatin1(routes::names::login), QStringLiteral("/login")},
        {QString::fromLatin1(routes::names::selectBranch), QStringLiteral("/select-branch")},
        {QString::fromLatin1(routes::names::selectStaff), QStringLiteral("/select-staff")},
        {QString::fromLatin1(routes::names::adminWebview), QStringLiteral("/admin-webview")},
        {QString::fromLatin1(routes::names::map), QStringLiteral("/map/:branchId")},
        {QString::fromLatin1(routes::names::directSale), QStringLiteral("/direct-sale/:branchId")},
        {QString::fromLatin1(routes::names::order), QStringLiteral("/order/:branchId/:seatId")},
        {QString::fromLatin1(routes::names::checkout), QStringLiteral("/checkout/:branch/:user/:section/:seat")},
        {QString::fromLatin1(routes::names::checkoutQr), QStringLiteral("/checkout/qr")},
        {QString::fromLatin1(routes::names::orders), QStringLiteral("/orders/:branchId")},
        {QString::fromLatin1(routes::names::closing), QStringLiteral("/closing/:branchId")},
        {QString::fromLatin1(routes::names::shiftClosure), QStringLiteral("/shift-closure/:branchId")},
        {QString::fromLatin1(routes::names::expenses), QStringLiteral("/expenses/:branchId")},
        {QString::fromLatin1(routes::names::invoiceCapture), QStringLiteral("/invoices/:branchId/capture")},
        {QString::fromLatin1(routes::names::invoiceReview), QStringLiteral("/invoices/:branchId/:invoiceId")},
        {QString::fromLatin1(routes::names::monitor), QStringLiteral("/monitor/:branchId")},
        {QString::fromLatin1(routes::names::settings), QStringLiteral("/settings")},
    };
    return table;
}

namespace {
// Empty parts are dropped, so "/settings/" matches like "/settings". An empty parameter leaves no
// segment either: "/map/" has one segment and does not match the map route.
QStringList segments(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }
}  // namespace

std::optional<RouteMatch> matchRoute(const QString& location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    const QString path = q < 0 ? location : location.left(q);
    const QStringList parts = segments(path);
    for (const RouteSpec& route : routeTable()) {
        const QStringList pattern = segments(route.pattern);
        if (pattern.size() != parts.size())
            continue;
        RouteMatch m;
        bool ok = true;
        // Decoding comes after the split, so "a%2Fb" stays one segment and yields the parameter
        // "a/b". Fixed segments are compared as they stand, case included.
        for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':')))
                m.params.insert(pattern[i].mid(1), QUrl::fromPercentEncoding(parts[i].toUtf8()));
            else
                ok = pattern[i] == parts[i];
        }
        if (!ok)
            continue;
        m.name = route.name;
        m.path = path;
        m.location = location;
        if (q >= 0)
            m.query = QUrlQuery(location.mid(q + 1));
        return m;
    }
    return std::nullopt;
}

QString pathForRoute(const QString& name, const QHash<QString, QString>& params)
{
    for (const RouteSpec& route : routeTable()) {
        if (route.name != name)
            continue;
        // A parameter missing from the hash is filled in as an empty string, which gives a path
        // such as "/map/" that matchRoute does not find.
        QStringList out;
        for (const QString& seg : segments(route.pattern))
            out << (seg.startsWith(QLatin1Char(':')) ? QString::fromUtf8(QUrl::toPercentEncoding(params.value(seg.mid(1)))) : seg);
        return QLatin1Char('/') + out.join(QLatin1Char('/'));
    }
    return {};
}

QString pageKey(const RouteMatch& match)
{
    // "/order/b1/s1?refresh=2" gives "order_b1_s1_2"; other query items do not count here.
    // Elsewhere the query is part of the key.
    if (match.name == QLatin1String(routes::names::order) && match.hasQuery(QStringLiteral("refresh")))
        return QStringLiteral("order_") + match.param(QStringLiteral("branchId")) + QLatin1Char('_') +
               match.param(QStringLiteral("seatId")) + QLatin1Char('_') + match.queryValue(QStringLiteral("refresh"));
    return match.location;
}

}  // namespace vpos
