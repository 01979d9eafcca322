/*
 * Checks the routing rules with data-driven tests: where the guard sends a till, which route a
 * location matches, and whether the typed path builders and the matcher agree. Guard rows are
 * built by two small helpers and run through redirectFor, while path rows go through matchRoute
 * and are compared as sorted key=value text. Qt Test runs a slot once for each row of the slot
 * with the same name plus _data, so column names and types must agree in both. The tests share no
 * data, but those that capture log lines replace the log sink and have to put it back themselves.
 */
#include "core/routing/route_guard.h"
#include "core/routing/route_match.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;

// Lets a GuardInput travel inside a QVariant, which is how a data row hands its value to QFETCH.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(GuardInput)

namespace {
// The count tells three cases apart: negative leaves the branch list unset, 0 gives a list that is
// present but empty, and 2 gives /branch/b0 and /branch/b1.
User user(int branchCount)
{
    User u{QStringLiteral("/user/1"), QStringLiteral("a@b.at"), QStringLiteral("Anna"), QStringLiteral("Berger"),
           QStringLiteral("waiter"), std::nullopt};
    if (branchCount >= 0) {
        // The optional is filled before the loop, so a count of 0 still yields a present list and
        // push_back has a vector to work on.
        u.branches = std::vector<UserBranch>{};
        for (int i = 0; i < branchCount; ++i)
            u.branches->push_back({QStringLiteral("/branch/b%1").arg(i), QStringLiteral("Filiale %1").arg(i)});
    }
    return u;
}

// With loading set, auth keeps its default and the user, branch and staff arguments are ignored,
// so a row can describe a sign-in that has not been read yet.
GuardInput input(bool configured, std::optional<User> u = std::nullopt, std::optional<QString> branch = std::nullopt,
                 std::optional<QString> staff = std::nullopt, bool loading = false)
{
    GuardInput g;
    g.serverConfigured = configured;
    if (!loading)
        g.auth = AuthState{std::move(u), std::move(branch), std::move(staff), false, std::nullopt};
    return g;
}
}  // namespace

class RoutingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guard_data()
    {
        QTest::addColumn<GuardInput>("in");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target");  // "" = stays
        // An empty target stands for "no redirect"; guard() turns a missing result into the same
        // empty string.
        const QString stay;
        // not configured, nobody signed in
        QTest::newRow("fresh till stays on set-up") << input(false) << "/server-setup" << stay;
        QTest::newRow("fresh till may log in") << input(false) << "/login" << stay;
        // Without a server and a user even the settings page leads back to set-up; only the set-up
        // and login pages may stand in these rows.
        QTest::newRow("fresh till: settings -> set-up") << input(false) << "/settings" << "/server-setup";
        // The empty braces only fill the branch and staff places to reach the loading flag. A
        // sign-in still loading counts as nobody signed in.
        QTest::newRow("loading sign-in, not configured") << input(false, std::nullopt, {}, {}, true) << "/map/x" << "/server-setup";
        // configured, nobody signed in
        QTest::newRow("configured: set-up -> login") << input(true) << "/server-setup" << "/login";
        QTest::newRow("configured: map -> login") << input(true) << "/map/abc" << "/login";
        QTest::newRow("configured: login stays") << input(true) << "/login" << stay;
        QTest::newRow("loading sign-in shows login") << input(true, std::nullopt, {}, {}, true) << "/server-setup" << "/login";
        // A stored branch and staff id do not make a sign-in on their own: without a user the
        // guard still asks for the login.
        QTest::newRow("stored ids without user") << input(true, std::nullopt, "/branch/b1", "/staff/s1") << "/map/b1" << "/login";
        // signed in
        QTest::newRow("two branches, none chosen") << input(true, user(2)) << "/map/abc" << "/select-branch";
        QTest::newRow("branch page stays") << input(true, user(2)) << "/select-branch" << stay;
        // The steps go in order. Once the branch is set, the branch page itself is left for the
        // staff page.
        QTest::newRow("branch chosen -> staff") << input(true, user(2), "/branch/b1") << "/select-branch" << "/select-staff";
        QTest::newRow("staff page stays") << input(true, user(2), "/branch/b1") << "/select-staff" << stay;
        // An empty list and, in the next row, an unset one both still require a branch choice;
        // neither counts as "nothing to choose".
        QTest::newRow("no branches offered: set-up -> branch page") << input(true, user(0)) << "/server-setup" << "/select-branch";
        QTest::newRow("no branch list: login -> branch page") << input(true, user(-1)) << "/login" << "/select-branch";
        QTest::newRow("no branches offered: settings allowed") << input(true, user(0)) << "/settings" << stay;
        // fully signed in
        QTest::newRow("full: login -> map") << input(true, user(2), "/branch/abc", "/staff/s1") << "/login" << "/map/abc";
        // An id without the /branch/ prefix has to give the same target as the full one.
        QTest::newRow("full: bare branch id") << input(true, user(2), "abc", "/staff/s1") << "/server-setup" << "/map/abc";
        QTest::newRow("full: staff page -> map") << input(true, user(2), "/branch/abc", "/staff/s1") << "/select-staff" << "/map/abc";
        QTest::newRow("full: orders stay") << input(true, user(2), "/branch/abc", "/staff/s1") << "/orders/abc" << stay;
        // No route matches a bare /map, as the matching rows show, yet the guard leaves the
        // location alone instead of redirecting.
        QTest::newRow("full: bare /map stays (error page)") << input(true, user(2), "/branch/abc", "/staff/s1") << "/map" << stay;
        // A complete sign-in outweighs the missing server flag: the till goes to its map, not to
        // set-up.
        QTest::newRow("full, not configured flag") << input(false, user(1), "/branch/abc", "/staff/s1") << "/server-setup" << "/map/abc";
    }
    void guard()
    {
        QFETCH(GuardInput, in);
        QFETCH(QString, location);
        QFETCH(QString, target);
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        const auto result = redirectFor(in, location);
        // The sink holds a reference to the local list. It is removed before the checks because a
        // failing QCOMPARE returns at once and would leave the sink pointing at a list that is
        // gone.
        setLogSink(nullptr);
        QCOMPARE(result.value_or(QString()), target);
        QVERIFY(lines.first().startsWith(QStringLiteral("ROUTER: Redirect check - target: ") + location));
        // every redirect lands where the guard lets it stand
        if (result)
            QVERIFY2(!redirectFor(in, *result), qPrintable(*result));
    }

    // Compares the whole log, so one extra line would fail it. needsBranch and needsStaff are
    // false here although neither is chosen, because nobody is signed in.
    void freshTillLogsOnlyTheCheck()
    {
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        redirectFor(input(false), QStringLiteral("/server-setup"));
        setLogSink(nullptr);
        QCOMPARE(lines, QStringList{QStringLiteral("ROUTER: Redirect check - target: /server-setup, isServerConfigured: false, "
                                                   "isLoggedIn: false, needsBranch: false, needsStaff: false")});
    }

    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        // Written as key=value pairs joined by semicolons and sorted by text, not in path order.
        // An empty name means that no route matches.
        QTest::addColumn<QString>("params");
        QTest::newRow("map") << "/map/abc" << "map" << "branchId=abc";
        QTest::newRow("order") << "/order/b1/s1" << "order" << "branchId=b1;seatId=s1";
        QTest::newRow("direct sale") << "/direct-sale/b1" << "direct-sale" << "branchId=b1";
        // The path order is branch, user, section, seat, but the expected text is sorted. The
        // split flag belongs to the query and must not show up among the path parameters.
        QTest::newRow("checkout") << "/checkout/b1/u1/sec1/s1?split=true" << "checkout" << "branch=b1;seat=s1;section=sec1;user=u1";
        QTest::newRow("checkout qr") << "/checkout/qr?invoice=R-1&amount=abc" << "checkout-qr" << "";
        // The review pattern would fit this path too, with capture as the invoice id, so the fixed
        // segment has to win over the placeholder.
        QTest::newRow("capture before review") << "/invoices/b1/capture" << "invoice-capture" << "branchId=b1";
        QTest::newRow("review") << "/invoices/b1/inv7" << "invoice-review" << "branchId=b1;invoiceId=inv7";
        QTest::newRow("bare map") << "/map" << "" << "";
        QTest::newRow("unknown") << "/nirgends" << "" << "";
    }
    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(QString, params);
        const auto m = matchRoute(location);
        QCOMPARE(m ? m->name : QString(), name);
        if (!m)
            return;
        QStringList got;
        for (auto it = m->params.begin(); it != m->params.end(); ++it)
            got << it.key() + QLatin1Char('=') + it.value();
        // Sorting frees the comparison from the order in which the container hands out its
        // entries.
        got.sort();
        QCOMPARE(got.join(QLatin1Char(';')), params);
    }

    void pageKeys()
    {
        // Dereferences the match directly, so it may only be given locations that match a route.
        auto key = [](const QString& l) { return pageKey(*matchRoute(l)); };
        // The key joins route name, path values and refresh value: order, b1, s1 and 123 become
        // order_b1_s1_123. A new refresh value therefore gives a new key, while the same location
        // keeps its key.
        QCOMPARE(key("/order/b1/s1?refresh=123"), QStringLiteral("order_b1_s1_123"));
        QVERIFY(key("/order/b1/s1?refresh=124") != key("/order/b1/s1?refresh=123"));
        QCOMPARE(key("/order/b1/s1"), key("/order/b1/s1"));
        // By the same pattern, an order for a seat called direct-sale would have this key; the
        // direct sale page must not share it.
        QVERIFY(key("/direct-sale/b1?refresh=1") != QStringLiteral("order_b1_direct-sale_1"));
        // Building a path encodes the space as %20, and the match below decodes it again, so
        // callers deal in plain values on both sides.
        QCOMPARE(pathForRoute(QStringLiteral("invoice-review"), {{"branchId", "b1"}, {"invoiceId", "inv 7"}}),
                 QStringLiteral("/invoices/b1/inv%207"));
        QCOMPARE(matchRoute(QStringLiteral("/invoices/b1/inv%207"))->param(QStringLiteral("invoiceId")), QStringLiteral("inv 7"));
    }

    // Every typed path comes back out of the matcher as the route it names,
    // with exactly the values it was given, however odd they are.
    void everyBuilderRoundTrips_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("params");  // key=value;... sorted
        QTest::addColumn<QString>("query");   // key=value;... sorted
        // Holds a slash, a space, a non-ASCII letter and characters with a meaning in URLs.
        // Unencoded, the slashes would split the value into segments and the question mark would
        // start a query.
        const QString odd = QStringLiteral("/seat/Tisch 4/ä?&=#%+");
        const QString oddKey = QStringLiteral("/seat/Tisch 4/ä?&=#%+");
        QTest::newRow("server set-up") << routes::serverSetup() << "server-setup" << "" << "";
        QTest::newRow("login") << routes::login() << "login" << "" << "";
        QTest::newRow("branch") << routes::selectBranch() << "select-branch" << "" << "";
        QTest::newRow("staff") << routes::selectStaff() << "select-staff" << "" << "";
        QTest::newRow("admin") << routes::adminWebview() << "admin-webview" << "" << "";
        QTest::newRow("settings") << routes::settings() << "settings" << "" << "";
        QTest::newRow("map") << routes::map(QStringLiteral("wien")) << "map" << "branchId=wien" << "";
        QTest::newRow("map, odd key") << routes::map(odd) << "map" << QStringLiteral("branchId=") + oddKey << "";
        QTest::newRow("direct sale") << routes::directSale(QStringLiteral("wien")) << "direct-sale" << "branchId=wien" << "";
        QTest::newRow("order") << routes::order(QStringLiteral("wien"), QStringLiteral("special-bruch-wien")) << "order"
                               << "branchId=wien;seatId=special-bruch-wien" << "";
        // Puts an odd value in the path and one with a space in the query, as the two parts are
        // encoded separately.
        QTest::newRow("order, odd seat, refresh") << routes::order(QStringLiteral("wien"), odd, QStringLiteral("17 18")) << "order"
                                                  << QStringLiteral("branchId=wien;seatId=") + oddKey << "refresh=17 18";
        QTest::newRow("checkout") << routes::checkout(QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("t4"))
                                  << "checkout" << "branch=b;seat=t4;section=s;user=u" << "";
        // Only the true flag adds split=true; the checkout row before it has an empty query.
        QTest::newRow("split checkout") << routes::checkout(QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("s"), odd, true)
                                        << "checkout" << QStringLiteral("branch=b;seat=") + oddKey + QStringLiteral(";section=s;user=u")
                                        << "split=true";
        // Everything travels in the query here. 12.3 is written with two decimals as 12.30, and
        // the plus, equals and ampersand inside the hash must come back unchanged.
        QTest::newRow("checkout qr") << routes::checkoutQr(QStringLiteral("wien"), QStringLiteral("R-2024/7"), QStringLiteral("a+b=c&d"), 12.3)
                                     << "checkout-qr" << "" << "amount=12.30;branchId=wien;hash=a+b=c&d;invoice=R-2024/7";
        QTest::newRow("orders") << routes::orders(QStringLiteral("wien")) << "orders" << "branchId=wien" << "";
        QTest::newRow("closing") << routes::closing(QStringLiteral("wien")) << "closing" << "branchId=wien" << "";
        QTest::newRow("shift closure") << routes::shiftClosure(QStringLiteral("wien")) << "shift-closure" << "branchId=wien" << "";
        QTest::newRow("expenses") << routes::expenses(QStringLiteral("wien")) << "expenses" << "branchId=wien" << "";
        QTest::newRow("invoice capture") << routes::invoiceCapture(QStringLiteral("wien")) << "invoice-capture" << "branchId=wien" << "";
        // The slash in the id has to be encoded, or inv 7/2 would become two segments and miss the
        // route.
        QTest::newRow("invoice review") << routes::invoiceReview(QStringLiteral("wien"), QStringLiteral("inv 7/2"))
                                        << "invoice-review" << "branchId=wien;invoiceId=inv 7/2" << "";
        QTest::newRow("monitor") << routes::monitor(QStringLiteral("wien")) << "monitor" << "branchId=wien" << "";
    }
    void everyBuilderRoundTrips()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, params);
        QFETCH(QString, query);
        const auto m = matchRoute(path);
        // Stops with the path in the message, since the lines below dereference the match.
        QVERIFY2(m, qPrintable(path));
        QCOMPARE(m->name, name);
        QStringList got;
        for (auto it = m->params.begin(); it != m->params.end(); ++it)
            got << it.key() + QLatin1Char('=') + it.value();
        got.sort();
        QCOMPARE(got.join(QLatin1Char(';')), params);
        QStringList items;
        // The keys come from the decoded query, but each value is fetched through queryValue, so
        // that accessor's own decoding is what gets compared.
        for (const auto& [key, value] : m->query.queryItems(QUrl::FullyDecoded))
            items << key + QLatin1Char('=') + m->queryValue(key);
        items.sort();
        QCOMPARE(items.join(QLatin1Char(';')), query);
    }

    // The rows above name every route of the table once.
    void theRoundTripCoversEveryRoute()
    {
        QSet<QString> covered;
        // This list is kept by hand and does not read the data rows. A route added to the table
        // fails the test until its builder stands here, and it needs a row above as well.
        for (const auto& builder :
             {routes::serverSetup(), routes::login(), routes::selectBranch(), routes::selectStaff(), routes::adminWebview(),
              routes::settings(), routes::map(QStringLiteral("b")), routes::directSale(QStringLiteral("b")),
              routes::order(QStringLiteral("b"), QStringLiteral("s")),
              routes::checkout(QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("x"), QStringLiteral("s")),
              routes::checkoutQr(QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("h"), 1), routes::orders(QStringLiteral("b")),
              routes::closing(QStringLiteral("b")), routes::shiftClosure(QStringLiteral("b")), routes::expenses(QStringLiteral("b")),
              routes::invoiceCapture(QStringLiteral("b")), routes::invoiceReview(QStringLiteral("b"), QStringLiteral("i")),
              routes::monitor(QStringLiteral("b"))})
            covered.insert(matchRoute(builder)->name);
        QSet<QString> all;
        for (const RouteSpec& route : routeTable())
            all.insert(route.name);
        // Comparing sets works both ways: a route without a builder and a matched name that is not
        // in the table both fail.
        QCOMPARE(covered, all);
    }
};

VPOS_TEST_MAIN(RoutingTest)
#include "test_routing.moc"
