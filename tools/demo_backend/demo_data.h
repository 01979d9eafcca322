#pragma once
// The demo restaurant: an Austrian inn with two branches, its staff, tables
// and floor plan, catalogue, settings, customers, pre-orders and a few open
// carts. Everything is plain JSON in the shapes the till reads; the server
// (demo_backend.h) keeps it in memory and changes it as the tills work.
#include "http_server.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace vpos::demo {

using backend::Json;

struct DemoData;

// Where the demo's devices are. The printer is named in the branch details
// and the till settings; nothing listens there unless a developer starts a
// printer (or `nc -lk 9100`). A ZVT terminal is offered only when a host is set.
struct DemoOptions {
    QString printerHost = QStringLiteral("127.0.0.1");
    int printerPort = 9100;
    QString zvtHost;
    int zvtPort = 22000;
    // The current time (the system time when empty): seed times and versions follow it.
    std::function<QDateTime()> now;
    // Keep every request for inspection (tests); the long-running program turns it off.
    bool keepRequestLog = true;
    // One console line per answered request: "[DemoBackend] GET /api/pos/catalog -> 200".
    bool logRequests = false;
    // Changes the seed before the server answers (the benchmarks make the restaurant larger).
    std::function<void(DemoData&)> extendSeed;
    // Past invoices of the last days (some cancelled), the newest paid a
    // minute ago; the program turns them on, tests that count invoices leave
    // them off.
    bool seedInvoiceHistory = false;
};

// A sign-in account: the name and password typed at the till, and the user
// object the back end answers with ("id", "email", "firstName", "lastName",
// "role", "branches").
struct DemoAccount {
    QString username;
    QString password;
    Json user;
};

// A cart that is open when the demo starts.
struct DemoCart {
    QString seatId;
    QString branchId;
    QString staffId;    // empty for a guest's QR order
    Json items;         // cart lines
    QString status = QStringLiteral("active");
};

struct DemoData {
    std::vector<DemoAccount> accounts;
    Json branches = Json::array();          // branch objects with their details (phone, uid, vatNo)
    Json staff = Json::object();            // branch id -> staff members (with "posPin")
    Json sections = Json::array();          // every branch's sections, pseudo sections included
    Json seats = Json::array();             // tables and special-booking seats
    Json floorPlanLines = Json::array();
    Json categories = Json::array();
    Json metaCategories = Json::array();
    Json products = Json::array();
    Json sides = Json::array();
    Json posSettings = Json::object();      // branch id -> till settings
    Json companySettings = Json::object();
    Json heroImage = Json::object();        // the hero-image answer
    Json customers = Json::array();
    Json preOrders = Json::array();         // each with "branchId" and its seat or customer
    Json paymentMethods = Json::array();
    Json zvtSettings = Json::object();      // vendor ("" for the generic terminal) -> settings
    Json vivaSettings = Json::object();
    Json sumUpSettings = Json::object();
    Json warehouseCategories = Json::array();
    Json warehouseItems = Json::array();    // each with "branchIds" where it is sold
    std::vector<DemoCart> carts;
    Json invoices = Json::array();          // paid bills, in the form of the orders list (none at start
                                            // unless the invoice history is seeded)
    Json expenses = Json::array();          // expenses as the till records them ("/api/expenses/add")
    Json turnovers = Json::array();         // stored daily closings, oldest first, with the ids they took
    Json shiftClosures = Json::array();     // stored shift closures, oldest first
};

// The seed, with times relative to `now` (pre-orders due soon, carts opened a
// while ago).
DemoData demoSeed(const QDateTime& now, const DemoOptions& options);
// The table map's part of the seed: more open tables of every age and the
// garden's square tables (demo_map_seed.cpp).
void addTableMapSeed(DemoData& d, const QDateTime& now);
// The table map's lists: customers' and special bookings' carts, pre-orders of
// every status, the stand that books only special bookings (demo_lists_seed.cpp).
void addMapListsSeed(DemoData& d, const QDateTime& now);

// The id forms the till uses for one thing: "/branch/wien" and "wien" name the
// same branch; "/seat/wien-t1" and "wien-t1" the same seat.
QString lastSegment(const QString& id);
QString seatKey(const QString& seatId);      // one leading "/seat/" removed
bool sameId(const QString& a, const QString& b, const QString& prefix);

}  // namespace vpos::demo
