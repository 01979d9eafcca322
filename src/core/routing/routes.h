#pragma once
// The typed path of every screen. Callers never put a path together by hand:
//
//     router->go(routes::order(branchKey, seatKey));
//     router->push(routes::expenses(branchKey));
//
// Each builder fills in the pattern of its route (route_match.cpp) and
// percent-encodes what it is given, so any id, also one with "/" or blanks,
// comes back out of matchRoute() unchanged. A test round-trips every builder.
#include <QString>

#include <optional>

namespace vpos::routes {

// Route names, as the route table and the page factories know them.
namespace names {
inline constexpr const char* serverSetup = "server-setup";
inline constexpr const char* login = "login";
inline constexpr const char* selectBranch = "select-branch";
inline constexpr const char* selectStaff = "select-staff";
inline constexpr const char* adminWebview = "admin-webview";
inline constexpr const char* map = "map";
inline constexpr const char* directSale = "direct-sale";
inline constexpr const char* order = "order";
inline constexpr const char* checkout = "checkout";
inline constexpr const char* checkoutQr = "checkout-qr";
inline constexpr const char* orders = "orders";
inline constexpr const char* closing = "closing";
inline constexpr const char* shiftClosure = "shift-closure";
inline constexpr const char* expenses = "expenses";
inline constexpr const char* invoiceCapture = "invoice-capture";
inline constexpr const char* invoiceReview = "invoice-review";
inline constexpr const char* monitor = "monitor";
inline constexpr const char* settings = "settings";
}  // namespace names

// Sign-in and set-up.
QString serverSetup();
QString login();
QString selectBranch();
QString selectStaff();
QString adminWebview();

// The branch's screens; `branchId` is the route's branch parameter (as a rule
// the branch key, the last segment of the branch id).
QString map(const QString& branchId);
QString directSale(const QString& branchId);
// A new `refresh` value makes a fresh order page for the same seat.
QString order(const QString& branchId, const QString& seatId, const std::optional<QString>& refresh = std::nullopt);
QString checkout(const QString& branchId, const QString& userId, const QString& sectionId, const QString& seatId,
                 bool split = false);
QString checkoutQr(const QString& branchId, const QString& invoice, const QString& hash, double amount);
QString orders(const QString& branchId);
QString closing(const QString& branchId);
QString shiftClosure(const QString& branchId);
QString expenses(const QString& branchId);
QString invoiceCapture(const QString& branchId);
QString invoiceReview(const QString& branchId, const QString& invoiceId);
QString monitor(const QString& branchId);
QString settings();

}  // namespace vpos::routes
