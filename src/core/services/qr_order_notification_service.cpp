/*
 * Finds items that guests ordered by QR code in the open carts of a branch, announces them, prints
 * a ticket and marks them as printed in the cart. runCheck() drives this: checkForNewQrOrders()
 * compares the carts with the quantities remembered for each line key, and only a successful
 * ticket leads to recordAsPrinted() and markQrItemsAsPrinted(). The printed quantities are kept in
 * the preferences and outlive a restart. The announced ones live in memory only and let a failed
 * ticket be tried again without a second signal.
 */
#include "core/services/qr_order_notification_service.h"

#include "core/error/exceptions.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/platform/platform.h"
#include "core/services/cart_service.h"
#include "core/services/printing/receipt_records.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <exception>

namespace vpos {

namespace {

constexpr LogCategory lcQr("QrOrderNotification");

const QString kSeatPrefix = QStringLiteral("/seat/");

// A cart in checkout still counts, so items ordered shortly before paying reach the kitchen.
bool isOpen(const Cart& cart)
{
    return cart.status == QLatin1String("active") || cart.status == QLatin1String("checkout");
}

bool isQrLine(const CartItem& item)
{
    return item.orderedViaQR.value_or(false);
}

// The ids of the line's sides in their order, joined by ",".
QString sideKey(const CartItem& item)
{
    // The order matters: the same two sides as "a,b" and as "b,a" make different keys, and such
    // lines are tracked apart.
    QStringList ids;
    if (item.sides) {
        for (const CartItemSide& side : *item.sides)
            ids << side.id;
    }
    return ids.join(QLatin1Char(','));
}

// Units of the line on kitchen tickets already, within 0 and the quantity.
int printedOf(const CartItem& item)
{
    // The inner max() keeps the upper bound from going below 0, since std::clamp requires low <=
    // high. A line with 5 printed that was lowered to 3 counts as 3.
    return std::clamp(item.printedQuantity.value_or(0), 0, std::max(0, item.quantity));
}

// Removes the first occurrence wherever it stands, not just at the start; a text without it comes
// back unchanged.
QString withoutFirst(QString text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

// The name of the cart's seat: the first seat whose id is the cart's seat id,
// that id without "/seat/", or that id with "/seat/" in front (a cart may
// name its seat by the bare key); else the seat id without "/seat/".
QString seatNameOf(const Cart& cart, const std::vector<Seat>& seats)
{
    const QString bare = withoutFirst(cart.seatId, kSeatPrefix);
    for (const Seat& seat : seats) {
        if (seat.id == cart.seatId || seat.id == bare || seat.id == kSeatPrefix + cart.seatId ||
            kSeatPrefix + seat.id == cart.seatId)
            return seat.name;
    }
    return bare;
}

// The cart's lines with `printedQuantity` raised by what the ticket of `info`
// carried: only QR lines of the same product and sides, each at most to its
// quantity, in cart order.
std::vector<CartItem> withPrintedMarked(const std::vector<CartItem>& items, const NewQrOrderInfo& info)
{
    // Works on a copy, so that the caller can compare it with the cart and skip the save when
    // nothing changed.
    std::vector<CartItem> out = items;
    for (const CartItem& printed : info.items) {
        int remaining = printed.quantity;
        const QString sides = sideKey(printed);
        for (CartItem& line : out) {
            if (remaining <= 0)
                break;
            if (!isQrLine(line) || line.productId != printed.productId || sideKey(line) != sides)
                continue;
            const int done = printedOf(line);
            // Example: a ticket of 3 meets two matching lines of 2, the first with 1 printed. The
            // first takes 1, the second takes 2, and both end at 2. Units that find no room are
            // dropped.
            const int add = std::min(remaining, std::max(0, line.quantity - done));
            if (add > 0) {
                line = line.copyWith(std::nullopt, done + add);
                remaining -= add;
            }
        }
    }
    return out;
}

// The cart a refused save reports, when it reads as one.
std::optional<Cart> cartOf(const CartConflictException& conflict)
{
    if (!conflict.currentCart())
        return std::nullopt;
    try {
        return Cart::fromJson(*conflict.currentCart());
    } catch (const json::FormatError&) {
        // An answer that cannot be read is treated like one without a cart: markQrItemsAsPrinted()
        // then fetches the cart itself.
        return std::nullopt;
    }
}

}  // namespace

// Counts units, not lines: 2 of one item and 1 of another give 3. In an order found by the check,
// the items carry the quantity still to print.
int NewQrOrderInfo::articleCount() const
{
    int count = 0;
    for (const CartItem& item : items)
        count += item.quantity;
    return count;
}

// Cart "c1" with product "p7" and sides "s1" and "s2" gives "c1_p7_s1,s2". The cart id has to stay
// in front, because saveState(), settleBranch() and ownerCartOf() find a cart's entries by that
// prefix. The key is also what the preferences hold, so entries stored under another format would
// no longer match.
QString QrOrderNotificationService::lineKey(const QString& cartId, const CartItem& item)
{
    return cartId + QLatin1Char('_') + item.productId + QLatin1Char('_') + sideKey(item);
}

// ---------------------------------------------------------------------------
// The memory

void QrOrderNotificationService::loadState()
{
    // The preferences are read once for this object; from then on the maps in memory are what
    // counts.
    if (m_loaded)
        return;
    platform::Preferences& prefs = platform::preferences();
    const std::optional<QString> stored = prefs.getString(kPreferenceKey);
    const std::optional<QString> storedBranches = prefs.getString(kBranchesKey);
    // Filled apart from the members and moved in at the end, so a text that fails halfway leaves
    // an empty memory and not half of one.
    std::map<QString, int> loaded;
    if (stored && !stored->isEmpty()) {
        try {
            const json::Value value = json::parse(stored->toUtf8());
            if (!value.isObject())
                throw json::FormatError(kPreferenceKey, QString(), QStringLiteral("Objekt erwartet"));
            for (const json::Member& member : value.members())
                loaded[member.name()] = member.value.toInt();
        } catch (const json::FormatError& error) {
            // One bad write must not silence the announcements for good.
            lcQr(QStringLiteral("⚠️ Stored QR announcements unreadable, starting afresh: ") + error.message());
            loaded.clear();
        }
    }
    std::map<QString, QString> branches;
    if (!loaded.empty() && storedBranches && !storedBranches->isEmpty()) {
        try {
            const json::Value value = json::parse(storedBranches->toUtf8());
            if (!value.isObject())
                throw json::FormatError(kBranchesKey, QString(), QStringLiteral("Objekt erwartet"));
            // Stored as branch with a list of carts, held in memory the other way round. A cart
            // listed under two branches keeps the one read last.
            for (const json::Member& member : value.members()) {
                for (const QString& cartId : member.value.toStringList())
                    branches[cartId] = member.name();
            }
        } catch (const json::FormatError& error) {
            // Without them every entry is kept until its cart shows on a map again.
            lcQr(QStringLiteral("⚠️ Stored branches of the QR announcements unreadable: ") + error.message());
            branches.clear();
        }
    }
    m_notifiedQuantities = std::move(loaded);
    m_cartBranches = std::move(branches);
    // Set after an unreadable text too, so the next save may replace it.
    m_loaded = true;
}

// Tells whether the quantities were stored; a failure with the branches alone still gives true.
// Before loadState() it refuses, as the empty maps would overwrite what is stored.
bool QrOrderNotificationService::saveState()
{
    if (!m_loaded)
        return false;
    json::Object stored = json::object();
    for (const auto& [key, quantity] : m_notifiedQuantities)
        stored[key.toStdString()] = quantity;
    // Only the carts the memory has entries of; by branch, in a stable order.
    std::map<QString, QStringList> byBranch;
    for (const auto& [cartId, branchId] : m_cartBranches) {
        // The map is sorted, so if any key has this prefix, the first key not below the prefix has
        // it.
        const auto entry = m_notifiedQuantities.lower_bound(cartId + QLatin1Char('_'));
        if (entry != m_notifiedQuantities.end() && entry->first.startsWith(cartId + QLatin1Char('_')))
            byBranch[branchId] << cartId;
    }
    json::Object branches = json::object();
    for (const auto& [branchId, cartIds] : byBranch)
        branches[branchId.toStdString()] = cartIds;
    try {
        platform::preferences().setString(kPreferenceKey, QString::fromUtf8(json::dump(stored)));
    } catch (const std::exception& error) {
        lcQr(QStringLiteral("❌ Could not save QR announcements: ") + errorText(error));
        return false;
    }
    try {
        platform::preferences().setString(kBranchesKey, QString::fromUtf8(json::dump(branches)));
    } catch (const std::exception& error) {
        // The announcements themselves are stored; entries of an unknown branch are only kept longer.
        lcQr(QStringLiteral("⚠️ Could not save the branches of the QR announcements: ") + errorText(error));
    }
    return true;
}

// The longest matching cart id wins, because an id may hold "_" itself: with carts "a" and "a_b",
// the key "a_b_p1_" belongs to "a_b". Only carts with a known branch are tried; otherwise the
// result is null. The pointer leads into m_cartBranches and is good until that entry is erased.
const QString* QrOrderNotificationService::ownerCartOf(const QString& key) const
{
    const QString* owner = nullptr;
    for (const auto& [cartId, branchId] : m_cartBranches) {
        if ((!owner || cartId.size() > owner->size()) && key.size() > cartId.size() && key.startsWith(cartId) &&
            key.at(cartId.size()) == QLatin1Char('_'))
            owner = &cartId;
    }
    return owner;
}

// Assigns the carts on the map to the branch, then forgets what is remembered of its carts that
// are closed or gone from the map. Carts of other branches stay as they are. Returns true when
// remembered quantities were removed and the memory needs saving.
bool QrOrderNotificationService::settleBranch(const QString& branchId, const std::vector<Cart>& carts)
{
    if (branchId.isEmpty())
        return false;   // a check that names no branch forgets nothing
    auto hasEntries = [](const std::map<QString, int>& memory, const QString& cartId) {
        const QString prefix = cartId + QLatin1Char('_');
        const auto entry = memory.lower_bound(prefix);
        return entry != memory.end() && entry->first.startsWith(prefix);
    };
    // The carts on this branch's map belong to it: open ones with QR lines
    // (their entries may come with this check's tickets) and any the memory
    // knows, also those written before branches were kept.
    QSet<QString> open;
    for (const Cart& cart : carts) {
        const bool isOpenCart = isOpen(cart);
        if (isOpenCart)
            open.insert(cart.id);
        const bool hasQrLines = isOpenCart && std::any_of(cart.items.begin(), cart.items.end(), isQrLine);
        // m_announced is asked as well, since an order whose ticket failed may have no remembered
        // quantity yet.
        if (hasQrLines || hasEntries(m_notifiedQuantities, cart.id) || hasEntries(m_announced, cart.id))
            m_cartBranches[cart.id] = branchId;
    }

    // This branch's carts that are not open any more are of no use.
    QSet<QString> closed;
    // `open` holds only carts seen in this check, so a cart missing from the map is dropped like a
    // closed one.
    for (const auto& [cartId, owner] : m_cartBranches)
        if (owner == branchId && !open.contains(cartId))
            closed.insert(cartId);
    if (closed.isEmpty())
        return false;
    auto ofClosedCart = [&](const auto& entry) {
        const QString* cartId = ownerCartOf(entry.first);
        return cartId && closed.contains(*cartId);
    };
    const bool changed = std::erase_if(m_notifiedQuantities, ofClosedCart) > 0;
    std::erase_if(m_announced, ofClosedCart);
    // Has to come after both erase_if() calls: ownerCartOf() looks the cart up in this map and
    // would no longer find the owner of its keys.
    for (const QString& cartId : closed)
        m_cartBranches.erase(cartId);
    return changed;
}

// ---------------------------------------------------------------------------
// The check

std::vector<NewQrOrderInfo> QrOrderNotificationService::checkForNewQrOrders(const QString& branchId,
                                                                            const std::vector<Cart>& carts,
                                                                            const std::vector<Seat>& seats)
{
    // Loading comes first, because settleBranch() works on the loaded memory. Finding an order
    // does not record it as printed, so it is found again until recordAsPrinted() has noted it or
    // the cart shows it as printed.
    loadState();
    bool changed = settleBranch(branchId, carts);
    std::vector<NewQrOrderInfo> found;

    for (const Cart& cart : carts) {
        if (!isOpen(cart))
            continue;

        // The QR lines by key, in order; lines of one key count together.
        struct Group {
            CartItem first;
            int quantity = 0;
            int printed = 0;
        };
        // A vector and not a map, so the ticket keeps the order of the lines in the cart.
        std::vector<std::pair<QString, Group>> groups;
        for (const CartItem& item : cart.items) {
            if (!isQrLine(item))
                continue;
            const QString key = lineKey(cart.id, item);
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
            if (it == groups.end())
                it = groups.insert(groups.end(), {key, Group{item}});
            // Lines of 2 and 1 with one key make a group of 3, measured against one remembered
            // number. A negative quantity counts as 0.
            it->second.quantity += std::max(0, item.quantity);
            it->second.printed += printedOf(item);
        }

        NewQrOrderInfo info{.cartId = cart.id, .seatId = cart.seatId, .alreadyAnnounced = true};
        for (const auto& [key, group] : groups) {
            const auto stored = m_notifiedQuantities.find(key);
            const int onPaper = stored == m_notifiedQuantities.end() ? 0 : stored->second;
            // The smaller of two gaps: what the memory lacks and what the cart does not show as
            // printed. With a quantity of 5, 3 remembered and 4 marked in the cart, min(2, 1)
            // leaves 1 to print.
            const int toPrint = std::min(group.quantity - onPaper, group.quantity - group.printed);
            if (toPrint <= 0) {
                // Nothing new, a lowered quantity, or lines the kitchen has
                // already (sent from the order screen or another till).
                if (stored == m_notifiedQuantities.end() || stored->second != group.quantity) {
                    // A lowered quantity has to be remembered too. If 3 falls to 1 and rises to 2,
                    // the gap is 1; measured against the old 3 it would be -1 and the added unit
                    // would go unnoticed.
                    m_notifiedQuantities[key] = group.quantity;
                    changed = true;
                }
                // Lowered along with the cart, so that a later rise is signalled as new.
                if (const auto shown = m_announced.find(key); shown != m_announced.end() && shown->second > group.quantity)
                    shown->second = group.quantity;
                continue;
            }
            info.items.push_back(group.first.copyWith(toPrint));
            // The item carries the gap, this entry the full quantity: for 3 with 1 on paper the
            // ticket says 2 and the memory will hold 3.
            info.quantities[key] = group.quantity;
            const auto shown = m_announced.find(key);
            // One line not yet announced at this quantity is enough to announce the whole order.
            if (shown == m_announced.end() || shown->second < group.quantity)
                info.alreadyAnnounced = false;
        }
        if (!info.items.empty()) {
            info.seatName = seatNameOf(cart, seats);
            found.push_back(std::move(info));
        }
    }

    // The result is not needed: after a failed save the changes stay in memory, and the next save
    // writes the whole map again.
    if (changed)
        saveState();
    return found;
}

// Stores the full quantities at once. If that fails, the remembered quantities go back to their
// former state and the result is false; the announced ones stay, so the order is not signalled
// again if it comes up once more.
bool QrOrderNotificationService::recordAsPrinted(const NewQrOrderInfo& info)
{
    const std::map<QString, int> before = m_notifiedQuantities;
    for (const auto& [key, quantity] : info.quantities) {
        m_notifiedQuantities[key] = quantity;
        // A new key starts at 0 here, and max() keeps a higher announced quantity from being
        // lowered.
        int& shown = m_announced[key];
        shown = std::max(shown, quantity);
    }
    if (saveState())
        return true;
    m_notifiedQuantities = before;
    return false;
}

// ---------------------------------------------------------------------------
// Signal, ticket, marking

QCoro::Task<> QrOrderNotificationService::playNotificationSound()
{
    // Catches its own errors, because the second call comes from a timer, where no code of this
    // service is left to catch them.
    const auto pulse = [] {
        try {
            platform::haptics().feedback(platform::HapticKind::Heavy);
        } catch (const std::exception& error) {
            lcQr(QStringLiteral("Could not play haptic: ") + errorText(error));
        }
    };
    pulse();
    // The second pulse comes from a timer of the application: nothing waits
    // for it, and it goes with the application when it never fires.
    if (QObject* app = QCoreApplication::instance())
        platform::clock().singleShot(std::chrono::milliseconds(100), app, pulse);
    co_return;
}

// The parameters are copies, as references could dangle while the coroutine waits for the printer.
// A refused ticket and a thrown std::exception both come back as false.
QCoro::Task<bool> QrOrderNotificationService::printQrOrder(NewQrOrderInfo info, PrinterService printer)
{
    try {
        std::vector<ReceiptItem> lines;
        for (const CartItem& item : info.items) {
            // The quantity is the one still to print, so the line total covers just the new units
            // and not the whole cart line.
            ReceiptItem line{.productName = item.productName,
                             .quantity = item.quantity,
                             .unitPrice = item.price,
                             .totalPrice = item.quantity * item.price,
                             .notes = item.notes};
            if (item.sides) {
                std::vector<ReceiptSide> sides;
                for (const CartItemSide& side : *item.sides)
                    sides.push_back({side.name, side.price});
                line.modifiers = std::move(sides);
            }
            lines.push_back(std::move(line));
        }
        const bool printed = co_await printer.printKitchenReceipt(std::move(lines), QStringLiteral("QR-Code Gast"), info.seatName,
                                                                  platform::clock().now(), QStringLiteral("📱 QR-BESTELLUNG"));
        if (printed)
            lcQr(QStringLiteral("Printed order for ") + info.seatName);
        co_return printed;
    } catch (const std::exception& error) {
        lcQr(QStringLiteral("Print error: ") + errorText(error));
        co_return false;
    }
}

// Raises the printed quantities in the back end's cart, which checks read to leave these units
// out. The save names the version it is based on; if the cart has changed since, the marking is
// worked out again on the newer cart. False means it was given up, and the ticket stays printed
// all the same.
QCoro::Task<bool> QrOrderNotificationService::markQrItemsAsPrinted(NewQrOrderInfo info, Cart cart,
                                                                   std::shared_ptr<CartService> cartService)
{
    // A cart that keeps changing under the marking is left after a few rounds.
    constexpr int kAttempts = 3;
    try {
        for (int attempt = 1;; ++attempt) {
            // Worked out afresh in each round, since the newer cart may have other quantities or
            // carry the marks already.
            std::vector<CartItem> items = withPrintedMarked(cart.items, info);
            if (items == cart.items)
                co_return true;   // marked already (or nothing left to mark)
            std::optional<Cart> current;
            // C++ allows no co_await inside a catch handler, so the handler only notes the
            // conflict and the cart is fetched after it.
            bool conflict = false;
            // (A named request: GCC 12 destroys a braced temporary of a
            // co_await expression twice.)
            UpdateCartRequest request{
                .cartId = cart.id, .items = std::move(items), .status = cart.status, .expectedUpdatedAt = cart.updatedAt};
            try {
                co_await cartService->updateCart(std::move(request));
                lcQr(QStringLiteral("✅ QR items marked as printed for ") + info.seatName);
                co_return true;
            } catch (const CartConflictException& refused) {
                // On the last attempt the conflict goes to the outer handler, which logs it and
                // returns false; this is what bounds the loop.
                if (attempt == kAttempts)
                    throw;
                lcQr(QStringLiteral("⚠️ Cart changed meanwhile, marking the back end's cart: ") + refused.toText());
                conflict = true;
                current = cartOf(refused);
            }
            if (conflict && !current)
                current = co_await cartService->getCart(cart.seatId);
            // The fetch goes by seat, and the seat may have a new cart by now. Comparing the ids
            // keeps the marks off another order.
            if (!current || current->id != cart.id || !isOpen(*current)) {
                lcQr(QStringLiteral("Cart ") + cart.id + QStringLiteral(" is no longer open; QR items not marked"));
                co_return false;
            }
            cart = std::move(*current);
        }
    } catch (const std::exception& error) {
        lcQr(QStringLiteral("Error marking QR items as printed: ") + errorText(error));
        co_return false;
    }
}

// ---------------------------------------------------------------------------
// One check

QCoro::Task<std::vector<NewQrOrderInfo>> QrOrderNotificationService::runCheck(QrOrderCheck check)
{
    // Holds the service while the coroutine is suspended; it has to be owned by a shared_ptr for
    // this.
    const auto self = shared_from_this();
    // A check that arrives while another one waits gives an empty result at once. Run side by
    // side, both could find the same order unprinted and print it twice.
    if (m_running)
        co_return {};
    m_running = true;
    // Clears the flag on every way out, exceptions included. It is declared after `self` and so
    // destroyed before it, while the service is still held.
    struct Release {
        QrOrderNotificationService* service;
        ~Release() { service->m_running = false; }
    } release{this};

    if (!check.map)
        co_return {};
    const std::vector<Cart>& carts = check.map->carts;
    std::vector<NewQrOrderInfo> orders;
    try {
        orders = checkForNewQrOrders(check.branchId, carts, check.map->seats);
    } catch (const std::exception& error) {
        lcQr(QStringLiteral("❌ QR order check failed: ") + errorText(error));
        co_return {};
    }
    // When the caller no longer wants the result, nothing is announced or recorded as printed, and
    // a later check can find the orders again.
    if (orders.empty() || (check.stillShown && !check.stillShown()))
        co_return {};

    const bool anyNew = std::any_of(orders.begin(), orders.end(), [](const NewQrOrderInfo& o) { return !o.alreadyAnnounced; });
    // One signal for the whole check, however many orders are new, and the check does not wait for
    // it.
    if (anyNew)
        spawn(playNotificationSound(), lcQr.component());
    for (const NewQrOrderInfo& order : orders) {
        if (order.alreadyAnnounced)
            continue;
        if (check.announce)
            check.announce(order);
        // Noted before printing starts, so a ticket that fails is tried again without announcing
        // the order twice.
        for (const auto& [key, quantity] : order.quantities)
            m_announced[key] = quantity;
    }

    std::optional<PrinterService> printer;
    try {
        if (check.printer)
            printer = co_await check.printer();
    } catch (const std::exception& error) {
        lcQr(QStringLiteral("❌ Printer of the branch unknown: ") + errorText(error));
    }
    // Announcing is done by now, so orders show up even without a printer. Nothing is recorded as
    // printed, so later checks can offer them again; `anyNew` keeps them from logging this line
    // each time.
    if (!printer) {
        if (anyNew)
            lcQr(QStringLiteral("No printer configured for QR order"));
        co_return orders;
    }

    for (const NewQrOrderInfo& order : orders) {
        if (!co_await printQrOrder(order, *printer))
            continue;   // offered again by the next check
        // Comes before the marking, which waits for the back end: if that fails, the memory
        // already knows the ticket and the next check does not print it again.
        recordAsPrinted(order);
        // This is the cart as the check received it and may be out of date by now; the marking
        // deals with that through its conflict rounds.
        const auto cart = std::find_if(carts.begin(), carts.end(), [&](const Cart& c) { return c.id == order.cartId; });
        if (cart != carts.end() && check.cartService)
            co_await markQrItemsAsPrinted(order, *cart, check.cartService);
    }
    // Includes orders whose ticket failed, so the result tells what was found and not what was
    // printed.
    co_return orders;
}

}  // namespace vpos
