#pragma once
// Inside the demo back end: its state, the request helpers of its routes and
// the route groups (each group installed by its own source file).
#include "cart_store.h"
#include "demo_backend.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>
#include <stdexcept>

namespace vpos::demo {

// A request the back end refuses: answered with `status` and {"error": message}.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const QString& message) : std::runtime_error(message.toStdString()), m_status(status) {}
    int status() const { return m_status; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int m_status;
};

// --- reading requests (each failure is a 400 with a German text) ---
Json objectBody(const Request& request);
QString requiredText(const Json& body, const char* key);
std::optional<QString> optionalText(const Json& body, const char* key);
double requiredNumber(const Json& body, const char* key);
std::optional<double> optionalNumber(const Json& body, const char* key);
std::optional<qint64> optionalInteger(const Json& body, const char* key);
std::optional<bool> optionalFlag(const Json& body, const char* key);
QString requiredQuery(const Request& request, const char* key);

// --- reading the demo's own JSON ---
QString text(const Json& object, const char* key);           // "" when absent or not a text
QString qs(const std::string& utf8);
std::string s(const QString& text);
std::string isoTime(const QDateTime& time);                  // UTC with milliseconds
int intOf(const Json& object, const char* key);              // 0 when absent or not an integer
double numberOf(const Json& object, const char* key);        // 0 when absent or not a number
qint64 cents(double euros);                                  // rounded half away from zero
double euros(qint64 cents);

// A supplier invoice sent to the recognition service (demo_invoices.cpp):
// the stored invoice, when its pages were (re)scanned, and the first page
// that was no image.
struct SupplierInvoice {
    Json invoice;
    QDateTime scanStartedAt;
    int scans = 1;
    QString notAnImage;   // "Seite 2 (lieferschein.pdf)"; empty when every page is an image
};

struct DemoBackend::State {
    State(QByteArray token, DemoOptions options);

    DemoOptions options;
    backend::HttpServer server;
    DemoData data;
    QByteArray logoPng;
    QByteArray heroPng;

    // The access token belongs to one installation; the back end remembers
    // which account last signed in there and answers "/api/pos/me" with it.
    QString signedInUserId;

    // The open carts of every seat with their versions; the cart, presence
    // and move routes are the store's, behind the demo's seat check.
    backend::CartStore carts;
    Json bookingLog = Json::array();     // every seat's entries, oldest first
    int nextLogEntry = 1;
    int nextInvoice = 1001;
    qint64 turnoverCents = 0;            // all invoices so far: the receipt signature's counter
    int nextSpecialOrder = 1;

    // Vouchers with what is left on them, and every redemption (demo_vouchers.cpp).
    Json vouchers = Json::array();
    Json voucherRedemptions = Json::array();
    Json voucherSales = Json::array();   // every voucher sold at the voucher seat
    int nextVoucherCode = 1001;

    Json timeEntries = Json::array();
    int nextTimeEntry = 1;
    int nextCustomer = 2001;
    int nextTurnover = 1;
    int nextShiftClosure = 1;
    int nextExpense = 1;

    // Invoice id -> the cart lines it paid: a restore puts them back on the table.
    Json invoiceLines = Json::object();

    QDateTime now() const;

    // Installs a route whose handler may throw HttpError (answered as such),
    // a JSON error (400) or anything else (500); nothing reaches the server.
    void route(const QByteArray& method, const QString& pattern, std::function<Response(const Request&)> handler,
               bool isPublic = false);

    // Lookups by full id or bare key; nullptr when unknown.
    const Json* branch(const QString& idOrKey) const;
    const Json& requireBranch(const QString& idOrKey) const;     // 404 when unknown
    const Json* staffMember(const QString& idOrKey) const;       // in any branch
    const Json* seat(const QString& idOrKey) const;              // tables and special seats
    // Every seat a till may work on: tables, special seats, customers' and
    // pre-orders' seats, and the counter seats "kiosk" and "direct-sale".
    bool isKnownSeat(const QString& idOrKey) const;
    void requireSeat(const QString& idOrKey) const;              // 404 when unknown
    QString seatName(const QString& seatId) const;
    QString staffName(const QString& staffId) const;             // "" when unknown
    const Json* customer(const QString& idOrKey) const;
    const Json* account(const QString& userId) const;

    // Pseudo seats the map data lists beside the tables.
    Json customerSeats(const QString& branchId) const;
    Json preOrderSeats(const QString& branchId) const;
    Json mapData(const Json& branch) const;
    Json openCarts(const QString& branchId) const;

    // One booking-log entry for a cart (action: "item-added", "cart-paid", ...).
    Json& logEntry(const Json& cart, const char* action, Json items, Json metadata = nullptr, QString staffId = {});
    // The entries a save of `before` into `after` makes: lines added, removed,
    // changed and sent to kitchen or bar.
    void logSave(const Json& before, const Json& after);
    void seedCarts();
    // A customer's open cart and a table whose booking log holds every kind
    // of entry (demo_lists_seed.cpp).
    void seedBookingHistory();

    void installSignIn();      // health, login, me, staff, branch details, company settings, images
    void installMasterData();  // catalogue, till settings, payments, terminal settings, warehouse
    void installTables();      // map data, customers, time tracking
    void installCarts();       // carts, presence, moves, booking log, pre-orders into carts
    void installCheckout();    // the checkout of a seat's cart
    void installQrOrders();    // a guest's QR order placed by hand (demo only)
    void installVouchers();    // voucher check and redemption
    void installInvoicePdf();  // the A4 invoice of a checkout as a PDF
    void installMonitor();     // the kitchen monitor's "Erledigt"
    void installPreOrders();   // the due pre-orders of a branch and their mark-printed reports
    void installOrders();      // the orders list, an invoice for printing, cancel, restore, change of payment
    // Past invoices of the last days (demo_orders.cpp), when the options ask for them.
    void seedInvoiceHistory();
    // An invoice by id ("/invoice/1001" or "1001"); 404 when unknown.
    Json& requireInvoice(const QString& idOrNumber);
    void installClosings();    // daily closings and shift closures with their history (demo_closings.cpp)
    void installExpenses();    // expenses recorded on the till (demo_expenses.cpp)
    std::vector<SupplierInvoice> supplierInvoices;   // sent to the recognition service
    int nextSupplierInvoice = 1;
    void installInvoiceRecognition();   // upload, recognition and rescan of supplier invoices (demo_invoices.cpp)
};

// Paid cart lines as the invoice lists them: one item per line (unit price
// with its sides, line total, the tax it contains, its rate, sides as
// modifiers, notes), and the totals: gross, and the tax taken once per rate
// from the rate's gross (so net + taxes = gross to the cent), with one entry
// per rate in "taxes", rates ascending.
struct Bill {
    Json items = Json::array();
    Json taxes = Json::array();
    qint64 grossCents = 0;
    qint64 taxCents = 0;
};
Bill billOf(const Json& paidLines);

// Display name of a customer: the company, or title, first and last name.
QString customerDisplayName(const Json& customer);

}  // namespace vpos::demo
