#pragma once
// The route table's paths and names, and matching a location against them.
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <optional>
#include <vector>

namespace vpos {

struct RouteSpec {
    QString name;
    QString pattern;  // "/order/:branchId/:seatId"
};

// In the order in which routes are matched (the first match wins).
const std::vector<RouteSpec>& routeTable();

struct RouteMatch {
    QString name;
    QString path;      // the location's path
    QString location;  // path and query as navigated to
    QHash<QString, QString> params;
    QUrlQuery query;

    QString param(const QString& key) const { return params.value(key); }
    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    bool hasQuery(const QString& key) const { return query.hasQueryItem(key); }
};

// The first route whose pattern matches the location's path; none when no route matches.
std::optional<RouteMatch> matchRoute(const QString& location);
// The path of a named route with its parameters filled in; "" for an unknown name.
QString pathForRoute(const QString& name, const QHash<QString, QString>& params);

// The page key of a location: a new key makes a new page. "/order/..." with
// a "refresh" query gets "order_<branch>_<seat>_<refresh>".
QString pageKey(const RouteMatch& match);

}  // namespace vpos
