#pragma once
// Orders that guests place by QR code at their table: the back end adds lines
// with `orderedViaQR` to the table's cart; the till announces each new one on
// the table map, prints it once for the kitchen and records in the cart that
// it is printed, so that the order screen does not send it a second time.
//
// The memory of what has been printed lives in the preferences store under
// "qr_notified_quantities": a JSON object from a line key (cart id, product
// id and the line's side ids joined by ",", these three joined by "_") to the
// quantity of that key that the kitchen has on paper. It takes a quantity
// only once the ticket printed and the memory was saved, so an order whose
// ticket failed is printed by a later check; what was shown on screen but is
// not printed yet is kept for the session, so it is not shown twice.
//
// One till may show several branches, and the memory holds them all. Which
// branch a cart belongs to is kept beside it, under "qr_notified_branches"
// (a JSON object from a branch id to the ids of its carts), so that a check
// of one branch forgets the carts of that branch that are no longer open and
// leaves the other branches' entries alone. Entries written before that key
// existed belong to no branch until their cart shows on a map again; until
// then they are kept.
//
// The table map runs one check after each build of its map:
//
//   service->runCheck({.branchId = branchId, .map = mapValue.sharedValue(), .cartService = carts,
//                      .printer = [=] { return branchPrinter(branchId); },
//                      .announce = [=](const NewQrOrderInfo& order) { showSnackBar(order); },
//                      .stillShown = [self] { return !self.isNull(); }});
#include "core/models/cart.h"
#include "core/models/map_data.h"
#include "core/models/seat.h"
#include "core/services/printer_service.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vpos {

class CartService;

// The new QR lines of one cart.
struct NewQrOrderInfo {
    QString cartId;
    QString seatId;
    QString seatName;   // the seat's name, or the seat id without "/seat/" when no seat matches
    // Copies of the cart's QR lines carrying only the quantity the kitchen
    // does not have yet; lines that share a key come as one copy.
    std::vector<CartItem> items;
    // Shown on this till before; only its ticket is still missing.
    bool alreadyAnnounced = false;
    // Line key -> the key's quantity at the check; the memory takes these
    // once the ticket printed.
    std::map<QString, int> quantities;

    // The number of articles the announcement shows.
    int articleCount() const;
};

// One check: the map's carts and seats, and what the check needs of the
// screen that runs it.
struct QrOrderCheck {
    // The branch whose map the carts come from.
    QString branchId;
    // The map whose carts and seats are checked: the records the screen
    // shows, shared with it for as long as the check runs (a busy branch's
    // map is megabytes; it is never copied for a check). None: nothing to check.
    std::shared_ptr<const MapData> map;
    // Marks the printed lines in the cart.
    std::shared_ptr<CartService> cartService;
    // The branch's ticket printer; none when the branch has none (then nothing
    // prints and the orders stay to be printed).
    std::function<QCoro::Task<std::optional<PrinterService>>()> printer;
    // Shows one new order (the table map's snack bar); called for each order
    // not shown on this till before, in cart order, before any ticket prints.
    std::function<void(const NewQrOrderInfo&)> announce;
    // False once the screen is gone: the check then announces and prints
    // nothing (and the orders stay new). Tickets already announced still print.
    std::function<bool()> stillShown;
};

class QrOrderNotificationService : public std::enable_shared_from_this<QrOrderNotificationService> {
public:
    static inline const QString kPreferenceKey = QStringLiteral("qr_notified_quantities");
    // Branch id -> the ids of its carts that have entries in the memory.
    static inline const QString kBranchesKey = QStringLiteral("qr_notified_branches");

    // The key of a cart line: cart id, product id and side ids.
    static QString lineKey(const QString& cartId, const CartItem& item);

    // The whole check, one at a time: what is new, the signal, the
    // announcements, then for each order its ticket, the memory and the
    // marking in the cart. A check that starts while another runs is skipped
    // (the table map checks again after its next build) and finds nothing.
    // Gives the orders it found.
    QCoro::Task<std::vector<NewQrOrderInfo>> runCheck(QrOrderCheck check);

    // What is new in the open carts ("active", "checkout") of the branch's
    // map: QR lines whose quantity rose above what the kitchen has on paper
    // and what is not yet marked printed in the cart, in cart order. Loads the
    // memory on its first call (a stored text that cannot be read starts it
    // afresh, with a log line), drops the entries of this branch's carts that
    // are not open any more (those of other branches stay), and saves what
    // needs no ticket (lowered quantities, lines already printed). The memory
    // does not take the new quantities here. Throws PreferencesError when the
    // store cannot be read.
    std::vector<NewQrOrderInfo> checkForNewQrOrders(const QString& branchId, const std::vector<Cart>& carts,
                                                    const std::vector<Seat>& seats);

    // Two heavy haptic pulses 100 ms apart; a failure is only logged.
    QCoro::Task<> playNotificationSound();

    // The order's kitchen ticket: staff "QR-Code Gast", the seat name as the
    // table, title "📱 QR-BESTELLUNG". True only when the printer took it.
    QCoro::Task<bool> printQrOrder(NewQrOrderInfo info, PrinterService printer);

    // After the ticket printed: the memory takes the order's quantities and is
    // saved. False, with the memory as it was, when the save fails (the order
    // is then offered again, unless its lines are marked printed meanwhile).
    bool recordAsPrinted(const NewQrOrderInfo& info);

    // Raises `printedQuantity` of the cart's QR lines by what the ticket
    // carried (never above the line's quantity; lines typed at the till stay
    // as they are) and saves the cart against its version. When the cart
    // changed meanwhile, takes the back end's cart and marks the same
    // quantities there. True when the cart holds the marking; failures are
    // logged.
    QCoro::Task<bool> markQrItemsAsPrinted(NewQrOrderInfo info, Cart cart, std::shared_ptr<CartService> cartService);

    // The memory as it stands (loaded at the first check).
    const std::map<QString, int>& notifiedQuantities() const { return m_notifiedQuantities; }
    bool isLoaded() const { return m_loaded; }

private:
    void loadState();
    bool saveState();
    // The cart of a line key among the carts whose branch is known: the
    // longest such cart id that the key starts with (followed by "_").
    const QString* ownerCartOf(const QString& key) const;
    // Records the branch of the check's carts that the memory knows of and
    // forgets this branch's carts that are not open any more. True when the
    // stored memory changed.
    bool settleBranch(const QString& branchId, const std::vector<Cart>& carts);

    std::map<QString, int> m_notifiedQuantities;   // printed and saved, by line key
    std::map<QString, int> m_announced;            // shown on this till in this session
    std::map<QString, QString> m_cartBranches;     // cart id -> branch id
    bool m_loaded = false;
    bool m_running = false;
};

}  // namespace vpos
