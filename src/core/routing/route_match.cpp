#include "core/routing/route_match.h"

#include <QUrl>

namespace vpos {

const std::vector<RouteSpec>& routeTable()
{
    static const std::vector<RouteSpec> table{
        {QStringLiteral("server-setup"), QStringLiteral("/server-setup")},
        {QStringLiteral("login"), QStringLiteral("/login")},
        {QStringLiteral("select-branch"), QStringLiteral("/select-branch")},
        {QStringLiteral("select-staff"), QStringLiteral("/select-staff")},
        {QStringLiteral("admin-webview"), QStringLiteral("/admin-webview")},
        {QStringLiteral("map"), QStringLiteral("/map/:branchId")},
        {QStringLiteral("direct-sale"), QStringLiteral("/direct-sale/:branchId")},
        {QStringLiteral("order"), QStringLiteral("/order/:branchId/:seatId")},
        {QStringLiteral("checkout"), QStringLiteral("/checkout/:branch/:user/:section/:seat")},
        {QStringLiteral("checkout-qr"), QStringLiteral("/checkout/qr")},
        {QStringLiteral("orders"), QStringLiteral("/orders/:branchId")},
        {QStringLiteral("closing"), QStringLiteral("/closing/:branchId")},
        {QStringLiteral("shift-closure"), QStringLiteral("/shift-closure/:branchId")},
        {QStringLiteral("expenses"), QStringLiteral("/expenses/:branchId")},
        {QStringLiteral("invoice-capture"), QStringLiteral("/invoices/:branchId/capture")},
        {QStringLiteral("invoice-review"), QStringLiteral("/invoices/:branchId/:invoiceId")},
        {QStringLiteral("monitor"), QStringLiteral("/monitor/:branchId")},
        {QStringLiteral("settings"), QStringLiteral("/settings")},
    };
    return table;
}

namespace {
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
        QStringList out;
        for (const QString& seg : segments(route.pattern))
            out << (seg.startsWith(QLatin1Char(':')) ? QString::fromUtf8(QUrl::toPercentEncoding(params.value(seg.mid(1)))) : seg);
        return QLatin1Char('/') + out.join(QLatin1Char('/'));
    }
    return {};
}

QString pageKey(const RouteMatch& match)
{
    if (match.name == QLatin1String("order") && match.hasQuery(QStringLiteral("refresh")))
        return QStringLiteral("order_") + match.param(QStringLiteral("branchId")) + QLatin1Char('_') +
               match.param(QStringLiteral("seatId")) + QLatin1Char('_') + match.queryValue(QStringLiteral("refresh"));
    return match.location;
}

}  // namespace vpos
