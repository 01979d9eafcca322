#include "features/checkout/presentation/checkout_controller.h"

#include "core/auth/auth_provider.h"
#include "core/auth/booking_staff.h"
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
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
constexpr milliseconds kToast{4000};
constexpr milliseconds kPrintToast{5000};

const QString kStillCreated = QStringLiteral("\nRechnung wurde trotzdem erstellt.");

QString logValue(const json::Value& answer, std::string_view key)
{
    const QString text = checkout::answerText(answer, key);
    return text.isEmpty() ? QStringLiteral("null") : text;
}

// The back end's own text in a refusal's body: its "error", else its "message".
std::optional<QString> backendMessageIn(const json::Value& body)
{
    if (!body.isObject())
        return std::nullopt;
    for (const char* key : {"error", "message"}) {
        if (const std::optional<json::Value> text = body.find(key); text && text->isString() && !text->toString().isEmpty())
            return text->toString();
    }
    return std::nullopt;
}

// "Failed to process checkout: 409 - {"error": "…"}": the back end's own text.
std::optional<QString> backendMessageIn(const QString& message)
{
    const qsizetype separator = message.indexOf(QLatin1String(" - "));
    if (separator < 0)
        return std::nullopt;
    try {
        return backendMessageIn(json::parse(message.mid(separator + 3).toUtf8()));
    } catch (const json::FormatError&) {
    }
    return std::nullopt;
}

}  // namespace

bool invoiceMayExistAfter(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutException&) {
        return true;  // sent, no answer in time
    } catch (const json::FormatError&) {
        return true;  // answered 200, but not with a readable invoice
    } catch (...) {
    }
    return false;
}

namespace {
// The time-out's own text says it already.
QString mayExistHint(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const json::FormatError&) {
        return QStringLiteral("\nDie Rechnung wurde möglicherweise trotzdem erstellt - bitte vor einem neuen Versuch "
                              "die Bestellungen prüfen.");
    } catch (...) {
    }
    return QString();
}
}  // namespace

QString checkoutErrorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutException& timeout) {
        return timeout.message();
    } catch (const ServiceException& service) {
        if (const std::optional<QString> text = backendMessageIn(service.message()))
            return *text;
        // "Failed to …: <status> - <body>" without a readable text of the back end.
        const QString message = service.message();
        if (message.startsWith(QLatin1String("Failed to"))) {
            const QString status = message.section(QLatin1String(": "), 1).section(QLatin1Char(' '), 0, 0);
            bool isCode = false;
            status.toInt(&isCode);
            if (isCode)
                return QStringLiteral("Der Server hat die Anfrage abgelehnt (Code ") + status + QStringLiteral(").");
            return userMessage(error);  // a failure of the till itself, in English
        }
        return message;
    } catch (const ApiError& api) {
        if (api.response()) {
            if (std::optional<QString> text = backendMessageIn(api.response()->data))
                return *text;
        }
    } catch (...) {
    }
    return userMessage(error);
}

CheckoutController::CheckoutController(QString branchId, QString seat, bool split, state::ProviderContainer& container,
                                       QObject* parent)
    : QObject(parent), m_branchId(std::move(branchId)), m_seat(std::move(seat)), m_split(split), m_container(container)
{
}

CheckoutController::~CheckoutController()
{
    if (m_state.approvedCardPayment)
        reportApprovalLeftUnbooked();
}

QString CheckoutController::seatKey() const
{
    return checkout::seatKey(m_seat);
}

bool CheckoutController::isDepositReturn() const
{
    return checkout::isDepositReturnSeat(seatKey());
}

void CheckoutController::start()
{
    // Screens of a branch make it the current one once they show.
    QTimer::singleShot(0, this, [this] { m_container.setState(currentBranchIdProvider, std::optional<QString>(m_branchId)); });
    m_state.specialOrder = checkout::isSpecialOrderSeat(m_seat);
    m_state.assignedCustomerId = checkout::customerIdForSeat(m_seat);
    m_state.cartLoading = true;
    m_state.paymentMethodsLoading = true;
    notify();
    spawn(loadCart(), "CheckoutScreen");
    spawn(loadPaymentMethods(), "CheckoutScreen");
    spawn(loadSeatInfo(), "CheckoutScreen");
}

// --- loads ------------------------------------------------------------------

QCoro::Task<> CheckoutController::loadCart()
{
    if (m_split) {
        lcCheckout(QStringLiteral("Loading split cart from preferences"));
        co_await loadSplitCart();
        co_return;
    }
    const QPointer self(this);
    const QString seatId = checkout::cartSeatId(m_seat);
    const std::shared_ptr<CartService> service = m_container.read(cartServiceProvider);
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
            failed = true;
        }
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
        m_state.cart = cart;
        m_state.cartLoading = false;
        if (!cart)
            m_state.errorText = QStringLiteral("Kein Warenkorb gefunden");
        notify();
        co_return;
    }
}

QCoro::Task<bool> CheckoutController::waitBeforeRetry(int attempt, QString logPrefix)
{
    const milliseconds wait = checkout::loadRetryDelay(attempt);
    lcCheckout(logPrefix + QString::number(wait.count()) + QStringLiteral("ms..."));
    co_return co_await pause(wait);
}

QCoro::Task<bool> CheckoutController::pause(milliseconds duration)
{
    const QPointer self(this);
    // The wait ends early when the controller goes, so that no coroutine
    // of a closed screen waits on.
    std::unique_ptr<platform::Timer, platform::LaterDeleter> timer(platform::clock().createTimer(nullptr));
    timer->setSingleShot(true);
    connect(this, &QObject::destroyed, timer.get(), &platform::Timer::timeout, Qt::QueuedConnection);
    timer->start(duration);
    co_await qCoro(timer.get(), &platform::Timer::timeout);
    co_return !self.isNull();
}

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
            const QString prefixed = QStringLiteral("/seat/") + m_seat;
            for (const Seat& seat : map.seats) {
                if (seat.id == prefixed) {
                    found = seat;
                    break;
                }
            }
        }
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
    return m_state.cart ? calculateTotals(m_state.cart->items) : CheckoutTotals{};
}

Cents CheckoutController::amountDue() const
{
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
    return m_state.splitPayment ? splitPaymentsValid() : m_state.selectedPaymentMethod.has_value();
}

bool CheckoutController::canBookSpecialOrder() const
{
    return !m_state.processing && !m_state.checkoutSuccess && !m_state.cartRecheck && m_state.cart
           && !m_state.cart->items.empty();
}

// --- choices --------------------------------------------------------------------

void CheckoutController::selectPaymentMethod(const PaymentMethod& method)
{
    m_state.selectedPaymentMethod = method;
    m_state.splitPayment = false;
    m_state.splitEntries.clear();
    notify();
}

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

void CheckoutController::addSplitEntry()
{
    if (!m_state.splitPayment)
        return;
    m_state.splitEntries.push_back({});
    notify();
}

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

void CheckoutController::setSplitEntryAmount(int index, Cents amount)
{
    if (index < 0 || size_t(index) >= m_state.splitEntries.size())
        return;
    m_state.splitEntries[size_t(index)].amount = std::max<Cents>(amount, 0);
    notify();
}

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

QCoro::Task<std::optional<json::Value>> CheckoutController::sendCheckout(CheckoutRequest request, QString logPrefix,
                                                                        QString failurePrefix)
{
    const QPointer self(this);
    std::exception_ptr error;
    try {
        co_return co_await m_container.read(orderServiceProvider)->checkout(std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    lcCheckout(logPrefix + errorText(error));
    if (self)
        failRequest(error, failurePrefix);
    co_return std::nullopt;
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
    m_state.cartRecheck = recheck;
    notify();
    toast(prefix + checkoutErrorText(error) + mayExistHint(error), CheckoutToastKind::error);
    if (recheck)
        spawn(recheckCartAfterUnansweredCheckout(m_state.cart->id), "CheckoutScreen");
}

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
        m_exit = Exit{.backToOrder = m_split};
        co_await finish();
        co_return;
    }
}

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

QCoro::Task<std::optional<QString>> CheckoutController::currentStaffId()
{
    try {
        const std::optional<StaffMember> staff = co_await m_container.future(currentStaffProvider);
        if (staff)
            co_return staff->id;
    } catch (...) {
        lcCheckout(QStringLiteral("Could not read the staff member: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<CheckoutStaffInfo> CheckoutController::staffInfo()
{
    // The container outlives the checkout; nothing of `this` after the wait.
    state::ProviderContainer& container = m_container;
    std::optional<StaffMember> staff;
    try {
        staff = co_await container.future(currentStaffProvider);
    } catch (...) {
        lcCheckout(QStringLiteral("Could not read the staff member: ") + errorText(std::current_exception()));
    }
    std::optional<AuthState> auth;
    const state::AsyncValue<AuthState> authValue = container.read(authStateProvider);
    if (const AuthState* value = authValue.valueOrNull())
        auth = *value;
    const BookingStaff booking = bookingStaff(staff, auth);
    co_return CheckoutStaffInfo{.id = booking.key, .name = booking.name};
}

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
    if (m_state.processing || m_state.checkoutSuccess || !m_state.cart || m_state.voucherValidating || m_state.cartRecheck)
        co_return;
    if (m_state.approvedCardPayment) {
        // The money is taken: the invoice is sent for it, never a new card payment.
        co_await resendApprovedCardPayment(receiptChoice);
        co_return;
    }
    const QPointer self(this);
    m_state.processing = true;
    m_state.invoiceMayExist = false;
    setStatus(QStringLiteral("Zahlungsinformationen werden geprüft..."));

    const auto refuse = [this](const QString& text, CheckoutToastKind kind) {
        toast(text, kind);
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
    };

    const Cents due = amountDue();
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

    const std::optional<QString> provider =
        m_state.selectedPaymentMethod ? m_state.selectedPaymentMethod->resolvedTerminalProvider() : std::nullopt;
    if (due > 0 && provider) {
        const bool handled = *provider == QLatin1String("sumup") ? co_await processSumUpPayment(receiptChoice)
                                                                 : co_await processTerminalPayment(*provider, receiptChoice);
        if (!self || handled)
            co_return;
    }

    // Booked by hand.
    const QString paymentId =
        m_state.splitPayment ? m_state.splitEntries.front().paymentMethod->id : m_state.selectedPaymentMethod->id;
    setStatus(QStringLiteral("Rechnung wird erstellt..."));
    std::optional<QString> staffId = co_await currentStaffId();
    if (!self)
        co_return;
    CheckoutRequest request = checkoutRequest(paymentId, std::move(staffId));
    const std::optional<json::Value> invoice =
        co_await sendCheckout(std::move(request), QStringLiteral("❌ Checkout error: "), QStringLiteral("Fehler beim Abschließen: "));
    if (!self || !invoice)
        co_return;
    const json::Value answer = *invoice;

    // From here on the invoice exists: nothing below may leave the screen
    // ready to book it a second time.
    lcCheckout(QStringLiteral("✅ Checkout successful: ") + logValue(answer, "id"));
    lcCheckout(QStringLiteral("📄 Invoice: ") + logValue(answer, "invoiceNumber"));
    lcCheckout(QStringLiteral("💰 Total: €") + logValue(answer, "total"));

    if (const std::optional<json::Value> special = answer.find("isSpecialOrder"); special && special->isBool() && special->toBool()) {
        lcCheckout(QStringLiteral("🎁 Special order completed: ") + logValue(answer, "specialOrderType"));
        removeLocalCart();
        toast(QStringLiteral("Sonderbuchung erfolgreich abgesendet"), CheckoutToastKind::success);
        m_state.processing = false;
        m_state.checkoutSuccess = true;
        m_state.statusText.clear();
        notify();
        co_await redirectAfterCheckout(false);
        co_return;
    }

    if (const QString invoiceId = checkout::answerText(answer, "id"); !invoiceId.isEmpty()) {
        setStatus(QStringLiteral("Gutschein wird eingelöst..."));
        co_await redeemVoucherIfNeeded(invoiceId);
        if (!self)
            co_return;
    }
    co_await openCashDrawerIfNeeded();
    if (!self)
        co_return;
    setStatus(QStringLiteral("Küchenbon wird gedruckt..."));
    co_await printKitchenReceiptsForUnprintedItems();
    if (!self)
        co_return;
    removeLocalCart();

    if (receiptChoice == QLatin1String("qr")) {
        co_await deliverReceipt(answer, receiptChoice, 0);
        co_await finish();
        co_return;
    }
    co_await deliverReceipt(answer, receiptChoice, 0);
    if (!self)
        co_return;

    saveLastPaymentMethod();
    m_state.processing = false;
    m_state.checkoutSuccess = true;
    m_state.statusText.clear();
    notify();
    m_exit = Exit{.backToOrder = m_split};
    co_await finish();
}

void CheckoutController::leaveForQrReceipt(const json::Value& answer, Cents fallbackAmount)
{
    m_state.processing = false;
    notify();
    Cents amount = checkout::qrAmountFromAnswer(answer, m_voucherLeftOut ? 0 : m_state.voucherAmount);
    if (amount == 0 && fallbackAmount > 0)
        amount = fallbackAmount;
    m_exit = Exit{.location = routes::checkoutQr(m_branchId, checkout::answerText(answer, "invoiceNumber"),
                                                  checkout::answerText(answer, "receiptHash"), eurosFromCents(amount))};
}

QCoro::Task<> CheckoutController::deliverReceipt(json::Value answer, QString choice, Cents fallbackAmount)
{
    if (m_state.failedRedemption) {
        // The receipt names the voucher: it waits until the voucher is
        // redeemed, or the cashier goes on without it.
        m_heldReceipt = HeldReceipt{std::move(answer), std::move(choice), fallbackAmount};
        co_return;
    }
    if (choice == QLatin1String("qr")) {
        leaveForQrReceipt(answer, fallbackAmount);
        co_return;
    }
    const QPointer self(this);
    if (choice == QLatin1String("print")) {
        setStatus(QStringLiteral("Rechnung wird gedruckt..."));
        try {
            co_await printReceipt(answer, false);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            lcCheckout(QStringLiteral("Print error: ") + errorText(error));
            if (self)
                toast(QStringLiteral("Druckfehler: ") + checkoutErrorText(error) + kStillCreated, CheckoutToastKind::warning,
                      kPrintToast);
        }
    } else if (choice == QLatin1String("a4-print")) {
        setStatus(QStringLiteral("A4 Rechnung wird vorbereitet..."));
        try {
            co_await printInvoicePdf(answer);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            lcCheckout(QStringLiteral("A4 print error: ") + errorText(error));
            if (self)
                toast(QStringLiteral("A4-Druckfehler: ") + checkoutErrorText(error) + kStillCreated,
                      CheckoutToastKind::warning, kPrintToast);
        }
    } else {
        setStatus(QStringLiteral("Rechnung wird geteilt..."));
        try {
            co_await shareDigitalReceipt(answer, choice);
        } catch (...) {
            lcCheckout(QStringLiteral("Share error: ") + errorText(std::current_exception()));
        }
    }
}

QCoro::Task<> CheckoutController::releaseHeldReceipt()
{
    if (!m_heldReceipt)
        co_return;
    HeldReceipt held = *std::exchange(m_heldReceipt, std::nullopt);
    const QPointer self(this);
    if (held.choice != QLatin1String("none"))
        co_await deliverReceipt(std::move(held.answer), std::move(held.choice), held.fallbackAmount);
    if (!self)
        co_return;
    m_state.statusText.clear();
    notify();
}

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

QCoro::Task<> CheckoutController::runExit()
{
    if (!m_exit)
        co_return;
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
    if (m_state.processing || m_state.checkoutSuccess || m_state.cartRecheck || !m_state.cart || m_state.cart->items.empty())
        co_return;
    const QPointer self(this);
    m_state.processing = true;
    m_state.invoiceMayExist = false;
    setStatus(QStringLiteral("Sonderbuchung wird abgesendet..."));
    const bool depositReturn = isDepositReturn();
    const QString paymentId = m_state.paymentMethods.empty() ? QStringLiteral("none") : m_state.paymentMethods.front().id;

    std::optional<QString> staffId = co_await currentStaffId();
    if (!self)
        co_return;
    CheckoutRequest request;
    request.cartId = m_state.cart->id;
    request.checkoutStaffId = std::move(staffId);
    request.payment = paymentId;
    request.seat = seatKey();
    const std::optional<json::Value> booked =
        co_await sendCheckout(std::move(request), QStringLiteral("❌ Special order error: "), QStringLiteral("Fehler beim Absenden: "));
    if (!self || !booked)
        co_return;
    const json::Value answer = *booked;
    lcCheckout(QStringLiteral("🎁 Special order result: ") + logValue(answer, "isSpecialOrder") + QStringLiteral(" / ") +
               logValue(answer, "specialOrderType"));
    removeLocalCart();
    toast(QStringLiteral("Sonderbuchung erfolgreich abgesendet"), CheckoutToastKind::success);
    m_state.processing = false;
    m_state.checkoutSuccess = true;
    m_state.statusText.clear();
    notify();

    if (printReceiptToo && depositReturn) {
        // The paid-out deposit: receipt and drawer go on in the background,
        // also once the screen has been left.
        spawn([](QPointer<CheckoutController> controller, json::Value printed) -> QCoro::Task<> {
            if (!controller)
                co_return;
            try {
                co_await controller->printReceipt(printed, true);
            } catch (...) {
                lcCheckoutFlow(QStringLiteral("Deposit-return print error (non-blocking): ") +
                               errorText(std::current_exception()));
            }
        }(self, answer), "Checkout");
        spawn([](QPointer<CheckoutController> controller) -> QCoro::Task<> {
            if (!controller)
                co_return;
            try {
                co_await controller->openCashDrawerIfNeeded(true);
            } catch (...) {
                lcCheckoutFlow(QStringLiteral("Deposit-return drawer error (non-blocking): ") +
                               errorText(std::current_exception()));
            }
        }(self), "Checkout");
    }
    co_await redirectAfterCheckout(false);
}

// --- after the invoice ------------------------------------------------------------------

QCoro::Task<bool> CheckoutController::sendRedemption()
{
    if (!m_redemption)
        co_return true;
    FailedVoucherRedemption redemption = *m_redemption;
    json::Object body = json::object();
    body["code"] = redemption.code;
    body["orderId"] = redemption.invoiceId;
    body["amountUsed"] = eurosFromCents(redemption.amountUsed);
    body["orderTotal"] = eurosFromCents(redemption.orderTotal);
    body["staffId"] = redemption.staffId;
    body["staffName"] = redemption.staffName;
    const QPointer self(this);
    std::exception_ptr error;
    try {
        co_await m_container.read(apiClientProvider)->post(QStringLiteral("/api/pos/voucher/redeem"), body);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        lcCheckout(QStringLiteral("✅ Voucher ") + redemption.code + QStringLiteral(" redeemed for ") + redemption.invoiceId);
        if (self) {
            m_redemption.reset();
            m_state.failedRedemption.reset();
            notify();
        }
        co_return true;
    }
    lcCheckout(QStringLiteral("Error redeeming voucher: ") + errorText(error));
    if (!self)
        co_return false;
    redemption.error = checkoutErrorText(error);
    redemption.retrying = false;
    m_state.failedRedemption = redemption;
    notify();
    toast(QStringLiteral("Fehler beim Gutschein einlösen: ") + redemption.error, CheckoutToastKind::error);
    co_return false;
}

QCoro::Task<> CheckoutController::redeemVoucherIfNeeded(QString invoiceId)
{
    if (m_state.voucherAmount <= 0 || !m_state.appliedVoucherCode)
        co_return;
    const QPointer self(this);
    const CheckoutStaffInfo staff = co_await staffInfo();
    if (!self)
        co_return;
    m_redemption = FailedVoucherRedemption{.code = *m_state.appliedVoucherCode,
                                           .invoiceId = invoiceId,
                                           .amountUsed = m_state.voucherAmount,
                                           .orderTotal = totals().gross,
                                           .staffId = QStringLiteral("/staff/") + staff.id,
                                           .staffName = staff.name};
    co_await sendRedemption();
}

QCoro::Task<> CheckoutController::retryVoucherRedemption()
{
    if (!m_state.failedRedemption || m_state.failedRedemption->retrying)
        co_return;
    const QPointer self(this);
    m_state.failedRedemption->retrying = true;
    notify();
    const bool redeemed = co_await sendRedemption();
    if (!self || !redeemed)
        co_return;
    toast(QStringLiteral("Gutschein eingelöst"), CheckoutToastKind::success);
    co_await releaseHeldReceipt();
    if (!self)
        co_return;
    co_await runExit();
}

QCoro::Task<> CheckoutController::continueWithoutVoucherRedemption()
{
    if (!m_state.failedRedemption)
        co_return;
    const FailedVoucherRedemption left = *m_state.failedRedemption;
    lcCheckout(QStringLiteral("⚠️ Voucher ") + left.code + QStringLiteral(" NOT redeemed for invoice ") + left.invoiceId +
               QStringLiteral(" (") + QString::number(eurosFromCents(left.amountUsed), 'f', 2) +
               QStringLiteral(" €) - the cashier went on without it"));
    m_redemption.reset();
    m_state.failedRedemption.reset();
    m_voucherLeftOut = true;
    notify();
    const QPointer self(this);
    co_await releaseHeldReceipt();
    if (!self)
        co_return;
    co_await runExit();
}

QCoro::Task<> CheckoutController::openCashDrawerIfNeeded(bool force)
{
    // Whether cash was paid is taken now: nothing of `this` is read after a
    // wait, since the drawer also opens once the checkout is gone.
    bool cash = force;
    if (m_state.splitPayment) {
        for (const PaymentSplitEntry& entry : m_state.splitEntries)
            cash = cash || (entry.paymentMethod && entry.paymentMethod->isCash);
    } else {
        cash = cash || (m_state.selectedPaymentMethod && m_state.selectedPaymentMethod->isCash);
    }
    try {
        const std::shared_ptr<CheckoutDevices> devices = m_container.read(checkoutDevicesProvider);
        const CashDrawerSettings settings = co_await devices->drawerSettings();
        if (!settings.enabled || !cash)
            co_return;
        if (settings.useBackendPrinterSettings) {
            lcCheckout(QStringLiteral("Kassenlade: Backend-Drucker aktiv — Drawer-Kick nur im lokalen Modus unterstützt."));
            co_return;
        }
        if (settings.connectionType != QLatin1String("network") && settings.connectionType != QLatin1String("usb")) {
            lcCheckout(QStringLiteral("Kassenlade: Verbindungstyp \"") + settings.connectionType +
                       QStringLiteral("\" unterstützt keinen Drawer-Kick."));
            co_return;
        }
        co_await devices->openCashDrawer(settings);
    } catch (...) {
        lcCheckout(QStringLiteral("Kassenlade Fehler (non-fatal): ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> CheckoutController::printKitchenReceiptsForUnprintedItems()
{
    if (!m_state.cart || m_state.cart->items.empty() || m_state.kioskMode)
        co_return;
    // Everything the step needs is taken now: the tickets go out also when
    // the checkout is gone meanwhile, and nothing of `this` is read after a
    // wait. The container outlives the checkout.
    const QPointer self(this);   // only to tell the cashier
    state::ProviderContainer& container = m_container;
    const QString branchId = m_branchId;
    const QString routeSeat = m_seat;
    const bool split = m_split;
    // What was paid: the split part, or the seat's cart as loaded here.
    const Cart paid = *m_state.cart;
    const std::optional<Seat> seat = m_state.seat;
    try {
        const POSSettings settings = co_await container.read(posSettingsServiceProvider)->loadSettings(branchId);
        if (settings.isMonitorOnly()) {
            lcCheckout(QStringLiteral("Monitor-only mode - skipping kitchen/bar receipt printing during checkout"));
            co_return;
        }
        if (!settings.kitchenPrinter && !settings.barPrinter) {
            lcCheckout(QStringLiteral("Kein Küchen-/Thekendrucker konfiguriert → skip"));
            co_return;
        }

        // The lines to print from, whatever their status: a print that failed
        // before the checkout left its units unprinted, and they go out now.
        // After a split part only its own units count; otherwise the seat's
        // cart as the server holds it, while it is still the cart just paid.
        std::vector<CartItem> lines = paid.items;
        std::optional<Cart> stillOpen;
        if (!split) {
            try {
                const std::optional<Cart> server =
                    co_await container.read(cartServiceProvider)->getCart(checkout::cartSeatId(routeSeat));
                lcCheckout(QStringLiteral("Reloaded cart from server: ") +
                           QString::number(server ? server->items.size() : 0) + QStringLiteral(" items"));
                if (server && server->id == paid.id && !server->items.empty()) {
                    lines = server->items;
                    stillOpen = server;
                }
            } catch (...) {
                lcCheckout(QStringLiteral("Could not reload cart, using local: ") + errorText(std::current_exception()));
            }
        }

        std::optional<CatalogData> catalog;
        try {
            catalog = co_await container.future(catalogDataProvider);
        } catch (...) {
            lcCheckout(QStringLiteral("Catalog not available, routing by the lines' tax: ") +
                       errorText(std::current_exception()));
        }
        QString staffName = QStringLiteral("POS User");
        try {
            if (const std::optional<StaffMember> staff = co_await container.future(currentStaffProvider))
                staffName = staff->fullName();
        } catch (...) {
            lcCheckout(QStringLiteral("Could not read the staff member: ") + errorText(std::current_exception()));
        }

        const KitchenTicketPlan plan = planKitchenTickets(lines, catalog ? &*catalog : nullptr);
        if (!plan.hasTicketLines()) {
            lcCheckout(QStringLiteral("Nothing left unprinted - no kitchen/bar tickets"));
            co_return;
        }
        const QString tableName = seat ? seat->name : QStringLiteral("Tisch ") + routeSeat;
        const std::shared_ptr<CheckoutDevices> devices = container.read(checkoutDevicesProvider);
        const QDateTime now = platform::clock().now();
        // Stations with a printer whose ticket did not print: what was paid
        // unsent reaches them only if somebody passes it on.
        QStringList notPrinted;
        const auto printStation = [&](KitchenStation station, const QString& title, const std::optional<PrinterInfo>& printer,
                                      const char* label) -> QCoro::Task<bool> {
            std::vector<ReceiptItem> items = plan.itemsFor(station);
            if (items.empty())
                co_return false;
            lcCheckout(QStringLiteral("Printing ") + QString::number(items.size()) + QStringLiteral(" items to ") +
                       QLatin1String(label));
            // A named ticket: an aggregate built in the call would be
            // destroyed twice by GCC 12's coroutines.
            KitchenTicket ticket{.title = title,
                                 .items = std::move(items),
                                 .staffName = staffName,
                                 .tableName = tableName,
                                 .dateTime = now,
                                 .backendPrinter = printer};
            bool printed = false;
            try {
                printed = co_await devices->printKitchenTicket(std::move(ticket));
            } catch (...) {
                lcCheckout(QStringLiteral("Error printing kitchen receipts: ") + errorText(std::current_exception()));
            }
            if (!printed && printer && !printer->ipAddress.trimmed().isEmpty())
                notPrinted << title;
            co_return printed;
        };
        const bool kitchenPrinted =
            co_await printStation(KitchenStation::kitchen, QStringLiteral("KÜCHE"), settings.kitchenPrinter, "kitchen");
        const bool barPrinted = co_await printStation(KitchenStation::bar, QStringLiteral("THEKE"), settings.barPrinter, "bar");
        lcCheckout(QStringLiteral("✅ Kitchen receipts printed"));
        if (!notPrinted.isEmpty() && self) {
            self->toast(QStringLiteral("Bon für %1 konnte nicht gedruckt werden - bitte Drucker prüfen und die Bestellung "
                                       "weitergeben.")
                                .arg(notPrinted.join(QStringLiteral(" und "))) +
                            kStillCreated,
                        CheckoutToastKind::warning, kPrintToast);
        }

        // The printed units count as printed on the server's cart, so that
        // nobody prints them again.
        if (stillOpen && (kitchenPrinted || barPrinted)) {
            UpdateCartRequest marking{.cartId = stillOpen->id,
                                      .items = markPrinted(lines, plan, kitchenPrinted, barPrinted),
                                      .status = stillOpen->status,
                                      .expectedUpdatedAt = stillOpen->updatedAt};
            try {
                co_await container.read(cartServiceProvider)->updateCart(std::move(marking));
                lcCheckout(QStringLiteral("Printed units marked on the server's cart"));
            } catch (...) {
                lcCheckout(QStringLiteral("Could not mark printed units: ") + errorText(std::current_exception()));
            }
        }
    } catch (...) {
        lcCheckout(QStringLiteral("Error printing kitchen receipts: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> CheckoutController::redirectAfterCheckout(bool backToOrder)
{
    const QPointer self(this);
    if (!co_await pause(m_split ? milliseconds(2000) : milliseconds(1000)))
        co_return;
    if (backToOrder) {
        Q_EMIT navigationRequested(orderPageAfresh());
        co_return;
    }
    const state::AsyncValue<bool> lock = m_container.read(deviceLockAfterCheckoutProvider);
    if (lock.hasValue() && lock.value()) {
        try {
            co_await m_container.notifier(authStateProvider)->clearStaffSelection();
        } catch (...) {
            lcCheckout(QStringLiteral("Could not clear the staff selection: ") + errorText(std::current_exception()));
        }
        if (self)
            Q_EMIT navigationRequested(routes::selectStaff());
        co_return;
    }
    m_container.invalidate(mapDataProvider(m_branchId));
    Q_EMIT navigationRequested(routes::map(m_branchId));
}

QString CheckoutController::orderPageAfresh() const
{
    return routes::order(m_branchId, seatKey(), QString::number(platform::clock().now().toMSecsSinceEpoch()));
}

void CheckoutController::handleBack()
{
    lcCheckout(QStringLiteral("Back pressed. checkoutSuccess=") + (m_state.checkoutSuccess ? QStringLiteral("true") : QStringLiteral("false")) +
               QStringLiteral(", processing=") + (m_state.processing ? QStringLiteral("true") : QStringLiteral("false")));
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
    if (m_state.checkoutSuccess) {
        Q_EMIT navigationRequested(routes::map(m_branchId));
        return;
    }
    Q_EMIT navigationRequested(orderPageAfresh());
}

// --- receipt outputs ------------------------------------------------------------------

QCoro::Task<> CheckoutController::printReceipt(json::Value answer, bool isDepositReturn)
{
    const QPointer self(this);
    try {
        checkout::ReceiptContext context{
            .cartLines = m_state.cart ? m_state.cart->items : std::vector<CartItem>{},
            .voucherCode = m_voucherLeftOut ? std::nullopt : m_state.appliedVoucherCode,
            .voucherAmount = m_voucherLeftOut ? 0 : m_state.voucherAmount,
            .paymentMethodName = m_state.selectedPaymentMethod ? std::optional<QString>(m_state.selectedPaymentMethod->name)
                                                               : std::nullopt,
            .kioskMode = m_state.kioskMode,
            .now = platform::clock().now(),
            .voucherNotRedeemed = m_voucherLeftOut,
        };
        ReceiptData receipt = checkout::checkoutReceipt(answer, context, isDepositReturn);
        std::optional<PrinterInfo> printer = checkout::answerPrinter(answer);
        const std::shared_ptr<CheckoutDevices> devices = m_container.read(checkoutDevicesProvider);
        const ReceiptPrint print = co_await devices->printCustomerReceipt(std::move(receipt), std::move(printer));
        if (!self)
            co_return;
        const auto shown = [&](const QString& printed, const QString& failed) {
            toast(print.printed ? printed : failed, print.printed ? CheckoutToastKind::success : CheckoutToastKind::error);
        };
        const QString deposit = isDepositReturn ? QStringLiteral("Pfandretour-Bon") : QStringLiteral("Bon");
        switch (print.printer) {
        case ReceiptPrinterKind::sunmi:
            shown(deposit + QStringLiteral(" wurde gedruckt (Sunmi)"), QStringLiteral("Sunmi Druckfehler"));
            break;
        case ReceiptPrinterKind::usb:
            shown(deposit + QStringLiteral(" wurde gedruckt (USB)"), QStringLiteral("USB Druckfehler"));
            break;
        case ReceiptPrinterKind::bluetooth:
            shown(QStringLiteral("Bluetooth Druck gesendet"), QStringLiteral("Bluetooth Druckfehler"));
            break;
        case ReceiptPrinterKind::network:
            shown(QStringLiteral("Bon wurde gedruckt"), QStringLiteral("Druckfehler - Drucker nicht erreichbar"));
            break;
        case ReceiptPrinterKind::none:
            toast(QStringLiteral("Kein Drucker konfiguriert"), CheckoutToastKind::warning);
            break;
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        lcCheckout(QStringLiteral("Error printing receipt: ") + errorText(error));
        if (self)
            toast(QStringLiteral("Fehler beim Drucken: ") + checkoutErrorText(error), CheckoutToastKind::error);
    }
}

QCoro::Task<> CheckoutController::printInvoicePdf(json::Value answer)
{
    const QPointer self(this);
    std::exception_ptr failure;
    try {
        InvoicePdfPrintService service(m_container.read(apiClientProvider), m_container.read(pdfPrintDialogProvider));
        co_await service.printInvoice(checkout::answerText(answer, "invoiceNumber"));
        if (self)
            toast(QStringLiteral("A4 Rechnung wurde an den Systemdruck übergeben"), CheckoutToastKind::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    lcCheckout(QStringLiteral("Error printing A4 invoice PDF: ") + errorText(failure));
    if (self)
        toast(QStringLiteral("Fehler beim A4-Druck: ") + checkoutErrorText(failure), CheckoutToastKind::error);
    std::rethrow_exception(failure);
}

QCoro::Task<> CheckoutController::shareDigitalReceipt(json::Value answer, QString channel)
{
    try {
        const QString invoice = checkout::answerText(answer, "invoiceNumber").isEmpty() ? QStringLiteral("N/A") : checkout::answerText(answer, "invoiceNumber");
        const QString hash = checkout::answerText(answer, "receiptHash");
        if (hash.isEmpty()) {
            lcCheckout(QStringLiteral("Error sharing receipt: Exception: Receipt hash not available"));
            toast(QStringLiteral("Fehler beim Teilen: Für diese Rechnung gibt es keinen digitalen Beleg."), CheckoutToastKind::error);
            co_return;
        }
        const QString text = checkout::receiptShareText(invoice, checkout::buildReceiptUrl(ApiConfig::baseUrl(), invoice, hash));
        // The messaging or mail program takes over; where it cannot, the
        // share sheet does.
        if (const std::optional<QString> link = checkout::channelLink(channel, text, invoice);
            link && platform::urlOpener().open(QUrl(*link))) {
            toast(QStringLiteral("✅ Rechnung wurde geteilt"), CheckoutToastKind::success);
            co_return;
        }
        const std::shared_ptr<ShareSheet> sheet = m_container.read(shareSheetProvider);
        sheet->share(text, QStringLiteral("Rechnung ") + invoice);
        toast(QStringLiteral("✅ Rechnung ") + sheet->doneText(), CheckoutToastKind::success);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        lcCheckout(QStringLiteral("Error sharing receipt: ") + errorText(error));
        toast(QStringLiteral("Fehler beim Teilen: ") + checkoutErrorText(error), CheckoutToastKind::error);
    }
}

}  // namespace vpos
