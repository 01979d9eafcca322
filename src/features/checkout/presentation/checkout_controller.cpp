/*
 * Drives the checkout of one seat from loading the cart to leaving the screen. start() launches
 * independent loads of the cart, the payment methods and the seat; the cashier's choices then
 * change m_state, and notify() announces the changes. A payment or special order is copied into a
 * CheckoutBooking and handed to AppRuns under the seat's run key, where it can outlive the
 * controller. The run reports through the booking... methods, which fill m_state and m_exit;
 * finish() then leaves, or stays while a voucher is unsettled. Coroutines may resume after the
 * controller is gone, so they check a QPointer before touching members again.
 */
#include "features/checkout/presentation/checkout_controller.h"

#include "core/auth/auth_provider.h"
#include "core/auth/booking_staff.h"
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/cart_provider.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/device_settings_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/order_provider.h"
#include "core/providers/payment_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/services/invoice_pdf_print_service.h"
#include "core/services/cart_service.h"
#include "core/services/payment/payment_service.h"
#include "core/services/printing/kitchen_ticket_plan.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/checkout/models/checkout_rules.h"
#include "features/checkout/presentation/checkout_format.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/order/services/seat_session.h"
#include "features/checkout/services/checkout_receipt.h"
#include "features/checkout/services/receipt_links.h"
#include "features/checkout/services/share_sheet.h"
#include "shared/printing/system_pdf_print_dialog.h"
#include "shared/widgets/error_widget.h"

#include <QTimer>
#include <QUrl>

namespace vpos {

namespace {

constexpr LogCategory lcCheckout("CheckoutScreen");
constexpr LogCategory lcCheckoutFlow("Checkout");

using std::chrono::milliseconds;

}  // namespace

// Stores its arguments and nothing more; loading begins with start(). The container is still read
// in the destructor, so it has to outlive the controller.
CheckoutController::CheckoutController(QString branchId, QString seat, bool split, state::ProviderContainer& container,
                                       QObject* parent)
    : QObject(parent), m_branchId(std::move(branchId)), m_seat(std::move(seat)), m_split(split), m_container(container)
{
}

// Passes on what would otherwise be lost with the screen: an approved card payment that has no
// booking yet, and a voucher whose redemption failed after the invoice was made.
CheckoutController::~CheckoutController()
{
    if (m_state.approvedCardPayment)
        reportApprovalLeftUnbooked();
    // A run still at work for this seat may yet settle the voucher, so the notice is posted only
    // when none is running.
    if (m_state.failedRedemption && !isBookingRunning()) {
        // Nobody settles the voucher here any more: the cashier must know
        // which invoice still waits for it.
        const FailedVoucherRedemption& left = *m_state.failedRedemption;
        // The invoice number is known only from a held receipt. Without one it stays empty, while
        // the log line still names the invoice id.
        const QString invoice = m_heldReceipt ? checkout::answerText(m_heldReceipt->answer, "invoiceNumber") : QString();
        lcCheckout(QStringLiteral("⚠️ Checkout closed with voucher ") + left.code + QStringLiteral(" not redeemed for invoice ") +
                   left.invoiceId);
        m_container.read(appRunsProvider)->post(unsettledVoucherNotice(left, invoice));
    }
}

// Uses seatKey() and not the raw m_seat. The same key serves AppRuns and the store of unbooked
// card payments, so that two checkouts of one seat find each other's work.
QString CheckoutController::runKey() const
{
    return checkoutRunKey(m_branchId, seatKey());
}

// Asks AppRuns and not m_state.processing, because the booking may belong to a checkout of this
// seat that is already closed.
bool CheckoutController::isBookingRunning() const
{
    return m_container.read(appRunsProvider)->isRunning(runKey());
}

// Reacts to runs of this seat that another checkout started. m_ownRun filters out the controller's
// own run, whose state is kept by the booking reports and finish().
void CheckoutController::onRunningChanged(const QString& key, bool running)
{
    if (key != runKey() || m_ownRun)
        return;
    // A booking of this seat that a checkout closed meanwhile started: this
    // one waits for it, then reads the seat's cart again.
    m_state.processing = running;
    m_state.statusText = running ? QStringLiteral("Die Buchung dieses Tisches läuft noch...") : QString();
    notify();
    // When the other booking ends, the cart read earlier may already be paid, so it is dropped and
    // read again. A load still under way is not doubled, and a finished checkout needs no cart any
    // more.
    if (!running && !m_state.checkoutSuccess && !m_state.cartLoading) {
        m_state.cartLoading = true;
        m_state.cart.reset();
        notify();
        spawn(loadCart(), "CheckoutScreen");
    }
}

QString CheckoutController::seatKey() const
{
    return checkout::seatKey(m_seat);
}

bool CheckoutController::isDepositReturn() const
{
    return checkout::isDepositReturnSeat(seatKey());
}

// Call it once: a second call would connect to runningChanged again and start the loads twice. The
// loads run side by side and may finish in any order, so each one fills its own part of the state.
void CheckoutController::start()
{
    // Screens of a branch make it the current one once they show.
    QTimer::singleShot(0, this, [this] { m_container.setState(currentBranchIdProvider, std::optional<QString>(m_branchId)); });
    m_state.specialOrder = checkout::isSpecialOrderSeat(m_seat);
    m_state.assignedCustomerId = checkout::customerIdForSeat(m_seat);
    m_state.cartLoading = true;
    m_state.paymentMethodsLoading = true;
    const std::shared_ptr<AppRuns> runs = m_container.read(appRunsProvider);
    connect(runs.get(), &AppRuns::runningChanged, this, &CheckoutController::onRunningChanged);
    // Marking the state as processing keeps canPay() and processPayment() closed until
    // onRunningChanged() reports the end of the booking that is still at work.
    if (runs->isRunning(runKey())) {
        m_state.processing = true;
        m_state.statusText = QStringLiteral("Die Buchung dieses Tisches läuft noch...");
    }
    // An approved card payment that a closed checkout of this seat could not book.
    if (std::optional<ApprovedCardPayment> paid = m_container.read(unbookedCardPaymentsProvider)->take(runKey())) {
        lcCheckoutFlow(QStringLiteral("Taking over the approved ") + paid->displayName + QStringLiteral(" payment of ") +
                       QString::number(eurosFromCents(paid->amount), 'f', 2) + QStringLiteral(" EUR that was not booked"));
        // With the approval back in the state, processPayment() sends the invoice for it instead
        // of charging the card again, and handleBack() refuses to leave before it is booked.
        m_state.approvedCardPayment = std::move(paid);
    }
    notify();
    spawn(loadCart(), "CheckoutScreen");
    spawn(loadPaymentMethods(), "CheckoutScreen");
    spawn(loadSeatInfo(), "CheckoutScreen");
}

// --- loads ------------------------------------------------------------------

QCoro::Task<> CheckoutController::loadCart()
{
    // A split part comes from the stored hand-over and not from the cart service, so the retries
    // below do not apply to it.
    if (m_split) {
        lcCheckout(QStringLiteral("Loading split cart from preferences"));
        co_await loadSplitCart();
        co_return;
    }
    const QPointer self(this);
    const QString seatId = checkout::cartSeatId(m_seat);
    const std::shared_ptr<CartService> service = m_container.read(cartServiceProvider);
    // The counter covers failed reads as well as reads that found an active cart or none. Failures
    // have no limit: they are repeated until a read succeeds or the controller is gone.
    for (int attempt = 1;; ++attempt) {
        lcCheckout(QStringLiteral("Loading cart for seatId: ") + seatId + QStringLiteral(" (attempt ") +
                   QString::number(attempt) + QLatin1Char(')'));
        std::optional<Cart> cart;
        bool failed = false;
        try {
            cart = co_await service->getCart(seatId);
        } catch (...) {
            lcCheckout(QStringLiteral("Error loading cart (attempt ") + QString::number(attempt) + QStringLiteral("): ") +
                       errorText(std::current_exception()));
            // C++ allows no co_await inside a catch block, so the failure is only noted here and
            // the wait follows after the handler.
            failed = true;
        }
        // The controller may have been destroyed during the await. Members may be touched only
        // after this check; service and seatId are locals of the coroutine and stay valid
        // regardless.
        if (!self)
            co_return;
        if (failed) {
            if (!co_await waitBeforeRetry(attempt, QStringLiteral("Retrying cart load in ")))
                co_return;
            continue;
        }
        // The order screen saves the cart as "checkout" just before it opens
        // the checkout; "active" (or no cart yet) means that save is still on
        // its way.
        if (attempt < checkout::kCartReadsWhileActive && (!cart || cart->status == QLatin1String("active"))) {
            const milliseconds wait = checkout::activeCartWait(attempt);
            lcCheckout(QStringLiteral("Cart ") + (cart ? QStringLiteral("status=") + cart->status : QStringLiteral("null")) +
                       QStringLiteral(" — waiting for latest save, retrying in ") + QString::number(wait.count()) +
                       QStringLiteral("ms (attempt ") + QString::number(attempt) + QLatin1Char('/') +
                       QString::number(checkout::kCartReadsWhileActive) + QStringLiteral(")..."));
            if (!co_await pause(wait))
                co_return;
            continue;
        }
        // Reached with a cart that is no longer active, or once the read numbered
        // kCartReadsWhileActive is done: a cart that is still active is then accepted as it is,
        // and only a missing one shows an error.
        m_state.cart = cart;
        m_state.cartLoading = false;
        if (!cart)
            m_state.errorText = QStringLiteral("Kein Warenkorb gefunden");
        notify();
        co_return;
    }
}

// Returns false when the controller went away during the wait. The caller must then return at once
// without touching a member.
QCoro::Task<bool> CheckoutController::waitBeforeRetry(int attempt, QString logPrefix)
{
    const milliseconds wait = checkout::loadRetryDelay(attempt);
    lcCheckout(logPrefix + QString::number(wait.count()) + QStringLiteral("ms..."));
    co_return co_await pause(wait);
}

// Waits on a one-shot timer and tells whether the controller still exists afterwards. The timer
// has no parent and belongs to the coroutine, so it survives the controller's destruction and can
// still wake the wait.
QCoro::Task<bool> CheckoutController::pause(milliseconds duration)
{
    const QPointer self(this);
    // The wait ends early when the controller goes, so that no coroutine
    // of a closed screen waits on.
    std::unique_ptr<platform::Timer, platform::LaterDeleter> timer(platform::clock().createTimer(nullptr));
    timer->setSingleShot(true);
    // The destroyed signal is relayed as the timer's own timeout, which resumes the co_await
    // below. Queued delivery puts that off until the event loop runs again, so the coroutine does
    // not resume in the middle of the destructor.
    connect(this, &QObject::destroyed, timer.get(), &platform::Timer::timeout, Qt::QueuedConnection);
    timer->start(duration);
    co_await qCoro(timer.get(), &platform::Timer::timeout);
    co_return !self.isNull();
}

// Restores the split part that was stored in the preferences under branch and seat. Nothing in
// here suspends, so no QPointer check is needed between the steps.
QCoro::Task<> CheckoutController::loadSplitCart()
{
    const QString key = checkout::splitHandOverKey(m_branchId, m_seat);
    try {
        const std::optional<QString> stored = platform::preferences().getString(key);
        if (!stored) {
            m_state.cartLoading = false;
            m_state.errorText = QStringLiteral("Keine Split-Daten gefunden");
            notify();
            co_return;
        }
        // If reading the hand-over throws, no state has been set and the stored entry is still in
        // place.
        checkout::SplitHandOver handOver = checkout::readSplitHandOver(*stored, m_seat, platform::clock().now());
        m_state.cart = std::move(handOver.cart);
        m_state.splitItems = std::move(handOver.splitItems);
        m_state.sourceCartId = std::move(handOver.sourceCartId);
        m_state.cartLoading = false;
        // One hand-over is paid at most once.
        platform::preferences().remove(key);
        notify();
    } catch (const json::FormatError&) {
        failSplitCart(std::current_exception(), QStringLiteral("Die gespeicherte Aufteilung ist nicht lesbar."));
    } catch (...) {
        failSplitCart(std::current_exception(), userMessage(std::current_exception()));
    }
}

// Also undoes a half-finished load: when removing the stored entry throws, cart, items and source
// id are already filled. They have to go again, or a part could be paid whose hand-over can still
// be loaded a second time.
void CheckoutController::failSplitCart(const std::exception_ptr& error, const QString& shown)
{
    lcCheckout(QStringLiteral("Error loading split cart: ") + errorText(error));
    m_state.cart.reset();
    m_state.splitItems.reset();
    m_state.sourceCartId.reset();
    m_state.cartLoading = false;
    m_state.errorText = QStringLiteral("Fehler beim Laden der Split-Daten: ") + shown;
    notify();
}

// Repeats failed requests until one succeeds, then works out the preselection: the method last
// used in this branch if the list still contains its id, otherwise the first one marked as
// default, otherwise none.
QCoro::Task<> CheckoutController::loadPaymentMethods()
{
    const QPointer self(this);
    const std::shared_ptr<PaymentService> service = m_container.read(paymentServiceProvider);
    for (int attempt = 1;; ++attempt) {
        std::vector<PaymentMethod> methods;
        bool failed = false;
        try {
            methods = co_await service->getPaymentMethods();
        } catch (...) {
            lcCheckout(QStringLiteral("Error loading payment methods (attempt ") + QString::number(attempt) +
                       QStringLiteral("): ") + errorText(std::current_exception()));
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            if (!co_await waitBeforeRetry(attempt, QStringLiteral("Retrying in ")))
                co_return;
            continue;
        }
        std::optional<PaymentMethod> choice;
        try {
            if (const std::optional<QString> last = platform::preferences().getString(checkout::lastPaymentMethodKey(m_branchId))) {
                for (const PaymentMethod& method : methods) {
                    if (method.id == *last) {
                        choice = method;
                        break;
                    }
                }
                lcCheckout(QStringLiteral("Restored last used payment: ") + (choice ? choice->name : QStringLiteral("null")));
            }
        } catch (const std::exception& error) {
            // A preference that cannot be read costs only the remembered choice; the search for
            // the default below still runs.
            lcCheckout(QStringLiteral("Error loading last payment: ") + errorText(error));
        }
        if (!choice) {
            for (const PaymentMethod& method : methods) {
                if (method.isDefault) {
                    choice = method;
                    break;
                }
            }
        }
        m_state.paymentMethods = std::move(methods);
        m_state.paymentMethodsLoading = false;
        // A choice the cashier made meanwhile (split payment included) stays.
        if (!m_state.selectedPaymentMethod && !m_state.splitPayment)
            m_state.selectedPaymentMethod = choice;
        notify();
        co_return;
    }
}

// Finds the seat's record and the kiosk flag. A failure is logged and not retried, because the
// checkout can go on without them: bookingOf() then builds the table name from m_seat.
QCoro::Task<> CheckoutController::loadSeatInfo()
{
    const QPointer self(this);
    try {
        const MapData map = co_await m_container.read(mapServiceProvider)->getMapData(m_branchId);
        if (!self)
            co_return;
        std::optional<Seat> found;
        for (const Seat& seat : map.seats) {
            if (seat.id == m_seat) {
                found = seat;
                break;
            }
        }
        if (!found) {
            // The map may list the seat under its path form: a checkout opened for 12 then matches
            // the map's /seat/12.
            const QString prefixed = QStringLiteral("/seat/") + m_seat;
            for (const Seat& seat : map.seats) {
                if (seat.id == prefixed) {
                    found = seat;
                    break;
                }
            }
        }
        // A seat that the map does not list still gets a record, named after seatKey(), so the
        // state holds a seat once the map has loaded.
        if (!found)
            found = Seat{.id = m_seat, .name = QStringLiteral("Tisch ") + seatKey(), .active = true, .section = QString()};
        m_state.seat = std::move(found);
        m_state.kioskMode = map.branch.isKioskMode;
        notify();
    } catch (...) {
        lcCheckout(QStringLiteral("Error loading seat info: ") + errorText(std::current_exception()));
    }
}

// --- figures ------------------------------------------------------------------

CheckoutTotals CheckoutController::totals() const
{
    // Without a cart the result is a default CheckoutTotals, so the methods built on it need no
    // check of their own.
    return m_state.cart ? calculateTotals(m_state.cart->items) : CheckoutTotals{};
}

// Can be negative, as for a pure deposit return. processPayment() decides where that may be
// booked, and the split helpers raise it to zero before using it as an amount.
Cents CheckoutController::amountDue() const
{
    // The vpos:: prefix is needed here and in the methods below: inside the class the plain name
    // would find the member function, which takes no arguments.
    return vpos::amountDue(totals(), m_state.voucherAmount);
}

Cents CheckoutController::splitTotal() const
{
    return vpos::splitTotal(m_state.splitEntries);
}

Cents CheckoutController::splitRemaining() const
{
    return vpos::splitRemaining(m_state.splitEntries, amountDue());
}

bool CheckoutController::splitPaymentsValid() const
{
    return vpos::splitPaymentsValid(m_state.splitPayment, m_state.splitEntries, amountDue());
}

bool CheckoutController::canPay() const
{
    // While a voucher is being checked the amount due is not known yet.
    if (m_state.processing || m_state.checkoutSuccess || !m_state.cart || m_state.voucherValidating || m_state.cartRecheck)
        return false;
    // In split mode the entries decide alone, since setSplitPayment() clears the single method.
    // processPayment() does not rely on this result; it repeats the state checks and also asks for
    // a running booking.
    return m_state.splitPayment ? splitPaymentsValid() : m_state.selectedPaymentMethod.has_value();
}

// Unlike canPay() this asks for no payment method and does not wait for a voucher check, because
// bookingOf() fills in the payment of a special order by itself. An empty cart is refused.
bool CheckoutController::canBookSpecialOrder() const
{
    return !m_state.processing && !m_state.checkoutSuccess && !m_state.cartRecheck && m_state.cart
           && !m_state.cart->items.empty();
}

// --- choices --------------------------------------------------------------------

void CheckoutController::selectPaymentMethod(const PaymentMethod& method)
{
    // A single method and a split payment exclude each other, so choosing a method ends split mode
    // and drops its entries.
    m_state.selectedPaymentMethod = method;
    m_state.splitPayment = false;
    m_state.splitEntries.clear();
    notify();
}

// Switching in either direction starts over. Turned on, the first entry takes the whole amount
// due: 42.50 euros give one entry of 4250 cents, while a due amount of -3.00 euros gives 0. Turned
// off, no method is left selected.
void CheckoutController::setSplitPayment(bool on)
{
    m_state.splitPayment = on;
    m_state.selectedPaymentMethod.reset();
    m_state.splitEntries.clear();
    if (on) {
        std::optional<PaymentMethod> first;
        if (!m_state.paymentMethods.empty())
            first = m_state.paymentMethods.front();
        m_state.splitEntries.push_back({.paymentMethod = first, .amount = std::max<Cents>(amountDue(), 0)});
    }
    notify();
}

// The new entry has no method yet, and checkoutRequest() leaves it out until one is set.
void CheckoutController::addSplitEntry()
{
    if (!m_state.splitPayment)
        return;
    m_state.splitEntries.push_back({});
    notify();
}

// The last entry cannot be removed. Split mode therefore keeps at least one, which bookingOf()
// relies on when it takes the front entry.
void CheckoutController::removeSplitEntry(int index)
{
    if (m_state.splitEntries.size() <= 1 || index < 0 || size_t(index) >= m_state.splitEntries.size())
        return;
    m_state.splitEntries.erase(m_state.splitEntries.begin() + index);
    notify();
}

void CheckoutController::setSplitEntryMethod(int index, std::optional<PaymentMethod> method)
{
    if (index < 0 || size_t(index) >= m_state.splitEntries.size())
        return;
    m_state.splitEntries[size_t(index)].paymentMethod = std::move(method);
    notify();
}

// Amounts below zero are stored as 0, so that one entry cannot offset another.
void CheckoutController::setSplitEntryAmount(int index, Cents amount)
{
    if (index < 0 || size_t(index) >= m_state.splitEntries.size())
        return;
    m_state.splitEntries[size_t(index)].amount = std::max<Cents>(amount, 0);
    notify();
}

// Takes half of the whole amount due, not of what the other entries leave open: with 25.00 euros
// due the entry becomes 12.50 euros, whatever the others hold.
void CheckoutController::setSplitEntryToHalf(int index)
{
    setSplitEntryAmount(index, halfOf(std::max<Cents>(amountDue(), 0)));
}

void CheckoutController::setAssignedCustomer(std::optional<QString> customerId)
{
    m_state.assignedCustomerId = std::move(customerId);
    notify();
}

void CheckoutController::showVoucherInput()
{
    m_state.voucherInputShown = true;
    notify();
}

void CheckoutController::setVoucherCode(const QString& code)
{
    m_state.voucherCode = code;  // the field shows it already: no change to announce
}

// Asks the server what the code is worth for the current total and stores the amount that
// amountDue() then subtracts. A refusal or a failed request sets that amount to 0. While the
// request is out, voucherValidating keeps paying closed.
QCoro::Task<> CheckoutController::validateVoucher()
{
    const QString code = m_state.voucherCode.trimmed();
    if (code.isEmpty()) {
        m_state.voucherError = QStringLiteral("Bitte Gutschein-Code eingeben.");
        notify();
        co_return;
    }
    if (m_state.voucherValidating || m_state.processing || m_state.checkoutSuccess)
        co_return;   // one check at a time, and none once a payment runs
    const QPointer self(this);
    m_state.voucherValidating = true;
    m_state.voucherError.reset();
    notify();

    // Taken once before the request: the total sent to the server and the limit applied to its
    // answer are then the same figure.
    const Cents gross = totals().gross;
    json::Object body = json::object();
    body["code"] = code;
    body["orderTotal"] = eurosFromCents(gross);
    try {
        const ApiResponse response =
            co_await m_container.read(apiClientProvider)->post(QStringLiteral("/api/pos/voucher/validate"), body);
        if (!self)
            co_return;
        const json::RecordReader answer(response.data, "VoucherValidation");
        const std::optional<bool> valid = answer.optionalBool("valid");
        if (response.statusCode == 200 && valid.value_or(false)) {
            // The fields are read before the first one is stored, so an answer that cannot be read
            // leaves no half-applied voucher. Example for the clamp below: 50.00 redeemable on a
            // bill of 30.00 euros is 5000 cents, cut to 3000. For a negative total the upper bound
            // is 0 and nothing is taken off.
            const double redeemable = answer.requiredNumber("redeemableAmount");
            const std::optional<QString> appliedCode = answer.optionalString("code");
            const std::optional<double> remaining = answer.optionalNumber("remainingValue");
            const std::optional<QString> type = answer.optionalString("type");
            // A voucher never takes more than the bill: what it takes off is
            // what gets redeemed, and the rest stays on the voucher.
            const Cents amount = std::clamp<Cents>(centsFromEuros(redeemable), 0, std::max<Cents>(gross, 0));
            m_state.appliedVoucherCode = appliedCode.value_or(code.toUpper());
            m_state.voucherAmount = amount;
            m_state.voucherRemainingValue = remaining;
            m_state.voucherType = type;
            // With nothing left to pay, as in the 30.00 euro example, the method whose name
            // contains "gutschein" is selected in place of the cashier's earlier choice. If the
            // list has no such method, that choice stays; a split payment keeps its entries.
            if (gross - amount <= 0 && !m_state.splitPayment) {
                for (const PaymentMethod& method : m_state.paymentMethods) {
                    if (method.name.toLower().contains(QLatin1String("gutschein"))) {
                        m_state.selectedPaymentMethod = method;
                        break;
                    }
                }
            }
        } else {
            m_state.voucherError = answer.optionalString("error").value_or(QStringLiteral("Gutschein ungültig."));
            // Zero is enough to switch off a voucher applied earlier. Its code stays in
            // appliedVoucherCode, but bookingOf() passes a code on only together with an amount
            // above 0.
            m_state.voucherAmount = 0;
        }
    } catch (...) {
        lcCheckout(QStringLiteral("Error validating voucher: ") + errorText(std::current_exception()));
        if (!self)
            co_return;
        m_state.voucherError = QStringLiteral("Fehler beim Prüfen des Gutscheins.");
        m_state.voucherAmount = 0;
    }
    m_state.voucherValidating = false;
    notify();
}

// The amount due rises again with this. Split entries are not adjusted, so they have to match the
// new amount before canPay() allows the payment.
void CheckoutController::clearVoucher()
{
    m_state.voucherCode.clear();
    m_state.voucherError.reset();
    m_state.appliedVoucherCode.reset();
    m_state.voucherRemainingValue.reset();
    m_state.voucherType.reset();
    m_state.voucherAmount = 0;
    m_state.voucherInputShown = false;
    notify();
}

// --- helpers of the flows ---------------------------------------------------------

void CheckoutController::setStatus(const QString& text)
{
    m_state.statusText = text;
    notify();
}

void CheckoutController::toast(const QString& text, CheckoutToastKind kind, milliseconds duration)
{
    Q_EMIT toastRequested({.text = text, .kind = kind, .duration = duration});
}

void CheckoutController::failRequest(const std::exception_ptr& error, const QString& prefix)
{
    // A request without an answer may have been booked: the cashier checks
    // the orders before trying again; nothing repeats it on its own.
    m_state.invoiceMayExist = invoiceMayExistAfter(error);
    m_state.processing = false;
    m_state.statusText.clear();
    // The seat's cart tells whether the back end booked it. A split part
    // leaves the cart open either way, so it keeps the notice alone.
    const bool recheck = m_state.invoiceMayExist && !m_state.splitItems && m_state.cart;
    // Set before notify() and together with the end of processing, so that paying does not open
    // for a moment between the failed request and the second look at the cart.
    m_state.cartRecheck = recheck;
    notify();
    toast(prefix + checkoutErrorText(error) + mayExistHint(error), CheckoutToastKind::error);
    if (recheck)
        spawn(recheckCartAfterUnansweredCheckout(m_state.cart->id), "CheckoutScreen");
}

// Finds out whether a checkout without an answer was booked, by reading the seat's cart until a
// read succeeds. Until then cartRecheck stays set and paying stays closed. A cart that is still
// open makes paying possible again; otherwise the checkout is finished as a success.
QCoro::Task<> CheckoutController::recheckCartAfterUnansweredCheckout(QString paidCartId)
{
    const QPointer self(this);
    const QString seatId = checkout::cartSeatId(m_seat);
    const std::shared_ptr<CartService> service = m_container.read(cartServiceProvider);
    for (int attempt = 1;; ++attempt) {
        std::optional<Cart> cart;
        bool failed = false;
        try {
            cart = co_await service->getCart(seatId);
        } catch (...) {
            lcCheckout(QStringLiteral("Error reading the cart after the unanswered checkout: ") +
                       errorText(std::current_exception()));
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            if (!co_await waitBeforeRetry(attempt, QStringLiteral("Reading the cart again in ")))
                co_return;
            continue;
        }
        m_state.cartRecheck = false;
        if (checkout::unansweredCheckoutFromCart(cart, paidCartId) == checkout::UnansweredCheckout::open) {
            // An approved card payment is kept on this path, so the next attempt sends the invoice
            // for it and does not charge the card again.
            lcCheckout(QStringLiteral("The cart is still open after the unanswered checkout; paying is possible again"));
            m_state.cart = std::move(cart);
            notify();
            co_return;
        }
        lcCheckout(QStringLiteral("✅ The unanswered checkout was booked: the cart ") + paidCartId + QStringLiteral(" is closed"));
        m_state.invoiceMayExist = false;
        m_state.approvedCardPayment.reset();
        m_state.checkoutSuccess = true;
        removeLocalCart();
        toast(QStringLiteral("Die Buchung ist beim Server angekommen: Die Rechnung wurde erstellt."), CheckoutToastKind::success);
        notify();
        // The answer that would have led to an exit was lost, and runExit() does nothing without
        // one, so it is set here before finish().
        m_exit = Exit{.backToOrder = m_split};
        co_await finish();
        co_return;
    }
}

// Errors are logged and go no further: a local cart that cannot be removed must not make a booked
// checkout look failed. The component is the name the log lines appear under.
void CheckoutController::removeLocalCart(const char* component)
{
    const QString key = checkout::localCartKey(m_branchId, seatKey());
    try {
        platform::preferences().remove(key);
        log(component, QStringLiteral("Local cart cleared: ") + key);
    } catch (const std::exception& error) {
        log(component, QStringLiteral("Error clearing cart: ") + errorText(error));
    }
}

// After a split payment there is no single method to remember, so the stored one stays. It is kept
// per branch, and loadPaymentMethods() reads it at the next checkout.
void CheckoutController::saveLastPaymentMethod()
{
    if (!m_state.selectedPaymentMethod)
        return;
    try {
        platform::preferences().setString(checkout::lastPaymentMethodKey(m_branchId), m_state.selectedPaymentMethod->id);
        lcCheckout(QStringLiteral("Saved last payment method: ") + m_state.selectedPaymentMethod->name);
    } catch (const std::exception& error) {
        lcCheckout(QStringLiteral("Error saving last payment: ") + errorText(error));
    }
}

// Builds the request from the current state. A split part names the cart it was taken from and
// lists its own items; a whole checkout names the loaded cart and sends no item list.
CheckoutRequest CheckoutController::checkoutRequest(const QString& paymentId, std::optional<QString> staffId) const
{
    CheckoutRequest request;
    request.cartId = m_state.splitItems ? m_state.sourceCartId
                                        : (m_state.cart ? std::optional<QString>(m_state.cart->id) : std::nullopt);
    request.checkoutStaffId = std::move(staffId);
    request.payment = paymentId;
    request.seat = seatKey();
    request.customerId = m_state.assignedCustomerId;
    if (m_state.splitItems)
        request.splitItems = *m_state.splitItems;
    if (m_state.splitPayment) {
        std::vector<CheckoutPaymentSplit> splits;
        for (const PaymentSplitEntry& entry : m_state.splitEntries) {
            // Entries without a method are skipped. Amounts leave in euros, so 1250 cents are sent
            // as 12.5.
            if (entry.paymentMethod)
                splits.push_back({.paymentId = entry.paymentMethod->id, .amount = eurosFromCents(entry.amount)});
        }
        request.paymentSplits = std::move(splits);
    }
    return request;
}

// --- the payment by hand ---------------------------------------------------------

QCoro::Task<> CheckoutController::processPayment(QString receiptChoice)
{
    // One flow at a time: a second tap never sends a second request. A
    // voucher still being checked would change the amount after the booking.
    if (m_state.processing || m_state.checkoutSuccess || !m_state.cart || m_state.voucherValidating || m_state.cartRecheck ||
        isBookingRunning())
        co_return;
    if (m_state.approvedCardPayment) {
        // The money is taken: the invoice is sent for it, never a new card payment.
        co_await resendApprovedCardPayment(receiptChoice);
        co_return;
    }
    const QPointer self(this);
    // Set before the first await of this flow, so that a second tap during a dialog or a terminal
    // payment is stopped by the check at the top.
    m_state.processing = true;
    m_state.invoiceMayExist = false;
    setStatus(QStringLiteral("Zahlungsinformationen werden geprüft..."));

    // Used while nothing has been sent yet, so it is enough to show the reason and open the screen
    // again. The lambda holds a plain this and may be called only while the controller is known to
    // exist.
    const auto refuse = [this](const QString& text, CheckoutToastKind kind) {
        toast(text, kind);
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
    };

    const Cents due = amountDue();
    // A due amount of -3.00 euros goes through only on a deposit return seat; elsewhere the
    // cashier is pointed to the booking meant for it.
    if (due < 0 && !isDepositReturn()) {
        refuse(QStringLiteral("Reine Pfandretoure bitte über Kassenausgang/Retoure buchen."), CheckoutToastKind::warning);
        co_return;
    }
    if (m_state.splitPayment) {
        if (!splitPaymentsValid()) {
            refuse(QStringLiteral("Split-Zahlungen stimmen nicht mit dem Betrag überein."), CheckoutToastKind::error);
            co_return;
        }
        for (const PaymentSplitEntry& entry : m_state.splitEntries) {
            if (entry.paymentMethod && entry.paymentMethod->isSumUp) {
                refuse(QStringLiteral("SumUp ist bei Split-Zahlungen nicht verfügbar."), CheckoutToastKind::error);
                co_return;
            }
        }
        // Split payments are booked by hand: parts of a card method do not
        // reach its terminal, so the cashier takes them separately first.
        QStringList cardParts;
        for (const PaymentSplitEntry& entry : m_state.splitEntries) {
            if (entry.paymentMethod && entry.paymentMethod->resolvedTerminalProvider())
                cardParts << entry.paymentMethod->name + QStringLiteral(" ") + checkout::moneyText(entry.amount);
        }
        if (!cardParts.isEmpty()) {
            const bool confirmed = co_await confirmWithoutTerminal(
                QStringLiteral("Split-Zahlungen laufen nicht über das Kartenterminal: %1.").arg(cardParts.join(QStringLiteral(", "))));
            if (!self || !confirmed)
                co_return;
        }
    } else if (!m_state.selectedPaymentMethod) {
        refuse(QStringLiteral("Bitte wählen Sie eine Zahlungsart"), CheckoutToastKind::warning);
        co_return;
    }

    // In split mode no single method is selected, so the provider stays empty and no terminal is
    // addressed.
    const std::optional<QString> provider =
        m_state.selectedPaymentMethod ? m_state.selectedPaymentMethod->resolvedTerminalProvider() : std::nullopt;
    // A terminal is used only for a positive amount: if a voucher covers the whole bill of 30.00
    // euros, a card method is booked by hand like any other. A terminal flow that returns true has
    // dealt with the payment itself; false falls through to the booking by hand.
    if (due > 0 && provider) {
        const bool handled = *provider == QLatin1String("sumup") ? co_await processSumUpPayment(receiptChoice)
                                                                 : co_await processTerminalPayment(*provider, receiptChoice);
        if (!self || handled)
            co_return;
    }

    // Booked by hand. (Named: a temporary in the awaited call would be
    // destroyed twice by GCC 12's coroutines.)
    CheckoutBooking booking = bookingOf(CheckoutBookingKind::payment, receiptChoice);
    co_await book(std::move(booking));
}

// Copies what the run needs out of the controller, because the run may go on after the controller
// is gone. The caller has to ensure what the kind requires: a payment needs a selected method or a
// first split entry with one, a card booking needs approvedCardPayment.
CheckoutBooking CheckoutController::bookingOf(CheckoutBookingKind kind, const QString& receiptChoice) const
{
    CheckoutBooking booking;
    booking.kind = kind;
    // Handed over as a pointer and not copied, so the container has to outlive the run as well.
    booking.container = &m_container;
    booking.branchId = m_branchId;
    booking.routeSeat = m_seat;
    booking.seatKey = seatKey();
    booking.tableName = m_state.seat ? m_state.seat->name : QStringLiteral("Tisch ") + m_seat;
    booking.split = m_split;
    booking.kioskMode = m_state.kioskMode;
    booking.depositReturn = isDepositReturn();
    if (m_state.cart)
        booking.paid = *m_state.cart;
    booking.receiptChoice = receiptChoice;
    booking.paymentMethodName =
        m_state.selectedPaymentMethod ? std::optional<QString>(m_state.selectedPaymentMethod->name) : std::nullopt;
    if (m_state.splitPayment) {
        // One cash entry marks the whole booking as cash: 20.00 euros by card and 5.00 in cash
        // count as cash.
        for (const PaymentSplitEntry& entry : m_state.splitEntries)
            booking.cash = booking.cash || (entry.paymentMethod && entry.paymentMethod->isCash);
    } else {
        booking.cash = m_state.selectedPaymentMethod && m_state.selectedPaymentMethod->isCash;
    }
    if (m_state.voucherAmount > 0 && m_state.appliedVoucherCode) {
        booking.voucherCode = m_state.appliedVoucherCode;
        booking.voucherAmount = m_state.voucherAmount;
    }
    // The total before the voucher is taken off, the same figure that validateVoucher() sends as
    // orderTotal.
    booking.orderTotal = totals().gross;
    switch (kind) {
    case CheckoutBookingKind::payment:
        // For a split payment the first entry's method stands as the main payment, and the full
        // division travels in paymentSplits.
        booking.request = checkoutRequest(m_state.splitPayment ? m_state.splitEntries.front().paymentMethod->id
                                                               : m_state.selectedPaymentMethod->id,
                                          std::nullopt);
        break;
    case CheckoutBookingKind::card: {
        const ApprovedCardPayment& paid = *m_state.approvedCardPayment;
        booking.card = paid;
        booking.request = checkoutRequest(paid.paymentMethodId, std::nullopt);
        // An approval is booked under its own method alone, so splits that checkoutRequest() took
        // from the current choices are dropped.
        booking.request.paymentSplits.reset();
        booking.request.transactionCode = paid.transactionCode;
        if (paid.providerId != QLatin1String("sumup"))
            booking.request.tipAmount = paid.tipAmount;
        break;
    }
    case CheckoutBookingKind::special:
        booking.request.cartId = m_state.cart ? std::optional<QString>(m_state.cart->id) : std::nullopt;
        // No choice is asked of the cashier here: the first known method is named, or "none" while
        // the list is empty. checkoutRequest() is not used, so customer and splits stay out of
        // this request.
        booking.request.payment = m_state.paymentMethods.empty() ? QStringLiteral("none") : m_state.paymentMethods.front().id;
        booking.request.seat = seatKey();
        break;
    }
    return booking;
}

namespace {

// The end of a run, for the checkout that waits for it: set and woken
// through the event loop once the work is over, however it ended.
struct RunEnd {
    bool done = false;
    std::shared_ptr<detail::Wakeup> wakeup = std::make_shared<detail::Wakeup>();
};

// The function is taken by value: the coroutine frame then keeps it, along with the booking
// captured in it, until the work is over.
QCoro::Task<> runToItsEnd(std::function<QCoro::Task<>(ScreenLink<CheckoutController>)> make,
                          ScreenLink<CheckoutController> link, std::shared_ptr<RunEnd> end)
{
    struct Ended {
        std::shared_ptr<RunEnd> end;
        // A destructor runs whether the work returns or throws, so the waiting checkout is woken
        // either way. done is set before wake(), for a checkout that has not started to wait yet.
        ~Ended()
        {
            end->done = true;
            end->wakeup->wake();
        }
    };
    const Ended ended{end};
    co_await make(link);
}

}  // namespace

// Starts the work under the seat's run key and waits for its end. True means that it ran and the
// controller still exists. False means that it was not started or that the controller is gone, so
// callers must check their own QPointer before looking at members.
QCoro::Task<bool> CheckoutController::runAndWait(std::function<QCoro::Task<>(ScreenLink<CheckoutController>)> make)
{
    const QPointer self(this);
    const std::shared_ptr<AppRuns> runs = m_container.read(appRunsProvider);
    const ScreenLink<CheckoutController> link(this, runs);
    auto end = std::make_shared<RunEnd>();
    // Set before start(), so that onRunningChanged() already ignores the signals of this run. It
    // is taken back when the start is refused and once the run has ended.
    m_ownRun = true;
    if (!runs->start(runKey(), [make, link, end] { return runToItsEnd(make, link, end); }, "CheckoutScreen")) {
        m_ownRun = false;
        co_return false;
    }
    // The run goes on without the controller; the controller only waits
    // for its end (woken through the event loop) to leave as it reported.
    if (!end->done) {
        // Work that does not suspend is over before start() returns. It has then set done already,
        // and waiting for a further wake-up would have no end.
        const std::shared_ptr<detail::Wakeup> wakeup = end->wakeup;
        co_await wakeup->next();
    }
    if (!self)
        co_return false;
    m_ownRun = false;
    co_return true;
}

QCoro::Task<> CheckoutController::book(CheckoutBooking booking)
{
    const QPointer self(this);
    m_state.processing = true;
    m_state.invoiceMayExist = false;
    // bookingDone() looks here for the kind of booking, and settle() needs the same booking again
    // if the voucher could not be redeemed.
    m_lastBooking = booking;
    notify();
    // The booking is captured by value, because the run can outlast this coroutine's controller
    // and must not refer to its state.
    std::function<QCoro::Task<>(ScreenLink<CheckoutController>)> make = [booking](ScreenLink<CheckoutController> link) {
        return bookCheckout(booking, link);
    };
    const bool ran = co_await runAndWait(std::move(make));
    if (!self)
        co_return;
    if (!ran) {
        // The start was refused. processing stays on only while another run holds the seat;
        // onRunningChanged() clears it when that one ends.
        m_state.processing = isBookingRunning();
        notify();
        co_return;
    }
    co_await finish();
}

// --- what the run reports -----------------------------------------------------------

void CheckoutController::bookingStatus(const QString& text)
{
    setStatus(text);
}

void CheckoutController::bookingFailed(const std::exception_ptr& error, const QString& prefix)
{
    failRequest(error, prefix);
}

// From here on the approval no longer blocks handleBack(), and the destructor does not report it
// as unbooked.
void CheckoutController::bookingCardBooked()
{
    m_state.approvedCardPayment.reset();
    notify();
}

// The stored failure keeps finish() from leaving the page. retrying goes back to false, because
// settle() refuses to start while it is set.
void CheckoutController::bookingRedemptionFailed(const FailedVoucherRedemption& redemption)
{
    m_state.failedRedemption = redemption;
    m_state.failedRedemption->retrying = false;
    notify();
    toast(QStringLiteral("Fehler beim Gutschein einlösen: ") + redemption.error, CheckoutToastKind::error);
}

// With the failure gone, settle() goes on to runExit() once its run has ended.
void CheckoutController::bookingRedeemed()
{
    m_state.failedRedemption.reset();
    notify();
}

// Clears the failure like bookingRedeemed(), but also remembers that the voucher was not used:
// bookingQrReceipt() then works with a voucher amount of 0.
void CheckoutController::bookingVoucherLeftOut()
{
    m_state.failedRedemption.reset();
    m_voucherLeftOut = true;
    notify();
}

// Kept until bookingSettled(). settle() passes it to the settlement, and the destructor takes the
// invoice number for its notice from it.
void CheckoutController::bookingReceiptHeld(const HeldReceipt& receipt)
{
    m_heldReceipt = receipt;
}

// Makes the QR page the way out. bookingDone() keeps an exit that is already set, so this one wins
// when it is reported first.
void CheckoutController::bookingQrReceipt(const json::Value& answer, Cents fallbackAmount)
{
    m_state.processing = false;
    notify();
    // If the answer yields 0, a positive fallback takes its place: a fallback of 1250 opens the
    // page with 12.50 euros.
    Cents amount = checkout::qrAmountFromAnswer(answer, m_voucherLeftOut ? 0 : m_state.voucherAmount);
    if (amount == 0 && fallbackAmount > 0)
        amount = fallbackAmount;
    m_exit = Exit{.location = routes::checkoutQr(m_branchId, checkout::answerText(answer, "invoiceNumber"),
                                                  checkout::answerText(answer, "receiptHash"), eurosFromCents(amount))};
}

void CheckoutController::bookingDone(const CheckoutExit& exit)
{
    // Only a payment by hand updates the remembered method here; card and special bookings do not.
    if (m_lastBooking && m_lastBooking->kind == CheckoutBookingKind::payment)
        saveLastPaymentMethod();
    m_state.processing = false;
    m_state.checkoutSuccess = true;
    m_state.statusText.clear();
    notify();
    if (!m_exit)
        m_exit = exit;
}

void CheckoutController::bookingSettled()
{
    m_heldReceipt.reset();
    m_state.statusText.clear();
    notify();
}

// Unlike toast(), this passes on the title and duration of the notice. A kind without a case of
// its own is shown as info.
void CheckoutController::notice(const Notice& notice)
{
    CheckoutToastKind kind = CheckoutToastKind::info;
    switch (notice.kind) {
    case NoticeKind::success:
        kind = CheckoutToastKind::success;
        break;
    case NoticeKind::error:
        kind = CheckoutToastKind::error;
        break;
    case NoticeKind::warning:
        kind = CheckoutToastKind::warning;
        break;
    case NoticeKind::info:
        break;
    }
    Q_EMIT toastRequested({.text = notice.text, .kind = kind, .duration = notice.duration, .title = notice.title});
}

// To be called after the run's reports have arrived, since it decides by failedRedemption and
// leaves m_exit in place while the voucher is open. settle() takes that exit later.
QCoro::Task<> CheckoutController::finish()
{
    if (m_state.failedRedemption) {
        // The invoice stands; the way out waits for the voucher to be settled.
        m_state.checkoutSuccess = true;
        m_state.processing = false;
        notify();
        co_return;
    }
    co_await runExit();
}

// Without a stored exit, as after a failed booking, the page simply stays open.
QCoro::Task<> CheckoutController::runExit()
{
    if (!m_exit)
        co_return;
    // The stored exit is emptied before leaving, so that it cannot be taken a second time.
    const Exit exit = *std::exchange(m_exit, std::nullopt);
    if (exit.location) {
        Q_EMIT navigationRequested(*exit.location);
        co_return;
    }
    co_await redirectAfterCheckout(exit.backToOrder);
}

// --- the special booking ------------------------------------------------------------

QCoro::Task<> CheckoutController::processSpecialOrder(bool printReceiptToo)
{
    // Repeats the conditions of canBookSpecialOrder() and adds the question whether a booking of
    // this seat is still running, perhaps from a checkout closed since.
    if (m_state.processing || m_state.checkoutSuccess || m_state.cartRecheck || !m_state.cart || m_state.cart->items.empty() ||
        isBookingRunning())
        co_return;
    CheckoutBooking booking = bookingOf(CheckoutBookingKind::special, QStringLiteral("none"));
    booking.printSpecialReceipt = printReceiptToo;
    co_await book(std::move(booking));
}

// --- a failed redemption ----------------------------------------------------------------

QCoro::Task<> CheckoutController::settle(bool retry)
{
    // Stops a second tap while a retry is under way. The booking that left the voucher open is
    // required too, because the settlement works on it.
    if (!m_state.failedRedemption || m_state.failedRedemption->retrying || !m_lastBooking)
        co_return;
    const QPointer self(this);
    // Booking, failure and held receipt are copied, so the settlement can go on without the
    // controller. The copy is made before retrying is set and does not carry that mark.
    RedemptionSettlement settlement{.booking = *m_lastBooking,
                                    .redemption = *m_state.failedRedemption,
                                    .receipt = m_heldReceipt,
                                    .retry = retry};
    if (retry) {
        m_state.failedRedemption->retrying = true;
        notify();
    }
    std::function<QCoro::Task<>(ScreenLink<CheckoutController>)> make = [settlement](ScreenLink<CheckoutController> link) {
        return settleRedemption(settlement, link);
    };
    const bool ran = co_await runAndWait(std::move(make));
    // A retry that fails again stores a new failure through bookingRedemptionFailed(). The page
    // then stays, and m_exit waits for the next decision.
    if (!self || !ran || m_state.failedRedemption)
        co_return;
    co_await runExit();
}

QCoro::Task<> CheckoutController::retryVoucherRedemption()
{
    co_await settle(true);
}

QCoro::Task<> CheckoutController::continueWithoutVoucherRedemption()
{
    co_await settle(false);
}

// Leaves after 2 seconds for a split part and after 1 second otherwise. The first target that
// applies is taken: the order page, the staff selection if the device locks after a checkout, or
// the branch's map.
QCoro::Task<> CheckoutController::redirectAfterCheckout(bool backToOrder)
{
    const QPointer self(this);
    if (!co_await pause(m_split ? milliseconds(2000) : milliseconds(1000)))
        co_return;
    if (backToOrder) {
        Q_EMIT navigationRequested(orderPageAfresh());
        co_return;
    }
    // A lock setting that has no value yet counts as not locked.
    const state::AsyncValue<bool> lock = m_container.read(deviceLockAfterCheckoutProvider);
    if (lock.hasValue() && lock.value()) {
        try {
            co_await m_container.notifier(authStateProvider)->clearStaffSelection();
        } catch (...) {
            // A failure to clear the selection is only logged; the staff page is opened all the
            // same.
            lcCheckout(QStringLiteral("Could not clear the staff selection: ") + errorText(std::current_exception()));
        }
        if (self)
            Q_EMIT navigationRequested(routes::selectStaff());
        co_return;
    }
    // The map data was read before this booking, so it is invalidated before the map is opened.
    m_container.invalidate(mapDataProvider(m_branchId));
    Q_EMIT navigationRequested(routes::map(m_branchId));
}

// The current time in milliseconds becomes part of the route, so a later call gives a different
// location than an earlier visit to the same order page.
QString CheckoutController::orderPageAfresh() const
{
    return routes::order(m_branchId, seatKey(), QString::number(platform::clock().now().toMSecsSinceEpoch()));
}

void CheckoutController::handleBack()
{
    lcCheckout(QStringLiteral("Back pressed. checkoutSuccess=") + (m_state.checkoutSuccess ? QStringLiteral("true") : QStringLiteral("false")) +
               QStringLiteral(", processing=") + (m_state.processing ? QStringLiteral("true") : QStringLiteral("false")));
    // Leaving is refused while a payment or booking is under way, including one that another
    // checkout of this seat started.
    if (m_state.processing)
        return;
    if (m_state.approvedCardPayment && !m_state.checkoutSuccess) {
        // The guest's money is taken: leaving would drop the only record of it.
        toast(QStringLiteral("Die Kartenzahlung über %1 ist genehmigt, aber noch nicht gebucht. Bitte „Rechnung erneut "
                             "senden“ oder die Zahlung am Terminal stornieren und „Verwerfen“.")
                  .arg(checkout::moneyText(m_state.approvedCardPayment->amount)),
              CheckoutToastKind::warning);
        return;
    }
    // After a finished checkout the way back leads to the map and not to the order that was just
    // paid.
    if (m_state.checkoutSuccess) {
        Q_EMIT navigationRequested(routes::map(m_branchId));
        return;
    }
    Q_EMIT navigationRequested(orderPageAfresh());
}

}  // namespace vpos
