// The card payments of the checkout: a sale on a card terminal through the
// provider registry, a SumUp payment, and the invoice for an approved card
// payment, also when it has to be sent again. The money taken on a terminal
// is kept in the state (approvedCardPayment) until its invoice exists, so a
// failed checkout request never leads to a second card payment.
#include "features/checkout/presentation/checkout_controller.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/map_provider.h"
#include "core/providers/payment_provider.h"
#include "core/routing/routes.h"
#include "core/services/payment/payment_provider_registry.h"
#include "core/services/payment/sumup_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/checkout/models/checkout_rules.h"
#include "features/checkout/presentation/checkout_format.h"

#include <QPointer>

namespace vpos {

namespace {

constexpr LogCategory lcCheckout("CheckoutScreen");
constexpr LogCategory lcCheckoutFlow("Checkout");

constexpr std::chrono::milliseconds kLateApprovalToast{10000};

}  // namespace

void CheckoutController::setAsk(CheckoutAsk ask) { m_ask = std::move(ask); }

// Puts a question to the installed asker. With none installed the answer is no, so nothing that
// needs a confirmation happens unasked.
QCoro::Task<bool> CheckoutController::ask(CheckoutQuestion question)
{
    if (!m_ask) {
        lcCheckout(QStringLiteral("No one to ask: ") + question.title);
        co_return false;
    }
    // The copy lives in the coroutine frame, so the function stays alive while its answer is
    // awaited, even if setAsk replaces m_ask or the controller is destroyed.
    const CheckoutAsk asker = m_ask;
    co_return co_await asker(std::move(question));
}

// Returns true only when the cashier agrees and the controller still exists. On a no it also ends
// the running payment, so callers have nothing left to reset.
QCoro::Task<bool> CheckoutController::confirmWithoutTerminal(QString reason)
{
    // QPointer turns null when the controller is destroyed during a co_await; after a resumption
    // it must be checked before a member is touched.
    const QPointer self(this);
    // A named question: an aggregate built in the call would be destroyed
    // twice by GCC 12's coroutines.
    CheckoutQuestion question{.title = QStringLiteral("Ohne Kartenterminal buchen?"),
                              .message = reason + QStringLiteral("\n\nDie Zahlung wird ohne Terminal gebucht. Bitte den Betrag "
                                                                 "zuerst separat kassieren, sonst fehlt er in der Kasse."),
                              .confirmLabel = QStringLiteral("Ohne Terminal buchen")};
    const bool confirmed = co_await ask(std::move(question));
    if (!self)
        co_return false;
    if (!confirmed) {
        lcCheckoutFlow(QStringLiteral("Booking without a terminal not confirmed - nothing booked"));
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
    }
    co_return confirmed;
}

QString CheckoutController::seatTitle() const
{
    return m_state.seat ? m_state.seat->name : m_seat;
}

// Runs one sale on the terminal registered for providerId. It returns false only when the cashier
// has agreed to book without a terminal; true means the payment was dealt with here: it was
// approved and handed to the booking, failed or was stopped, or the controller is gone.
// selectedPaymentMethod must be set before the call, and processing must be true for progress
// texts to appear.
QCoro::Task<bool> CheckoutController::processTerminalPayment(QString providerId, QString receiptChoice)
{
    const QPointer self(this);
    // Method and amount are copied before the first suspension, so what the terminal charges and
    // what is recorded as approved agree even if the state changes meanwhile.
    const PaymentMethod method = *m_state.selectedPaymentMethod;
    const Cents due = amountDue();
    const std::shared_ptr<PaymentProviderRegistry> registry = m_container.read(paymentProviderRegistryProvider);
    m_registry = registry;
    const std::shared_ptr<PaymentTerminalProvider> terminal = registry->get(providerId);
    if (!terminal) {
        lcCheckoutFlow(QStringLiteral("Unknown terminal provider \"") + providerId + QStringLiteral("\" - falling back to manual flow"));
        // The negation turns the cashier's yes into false, "not handled here". A no, after which
        // the state is already reset, or a destroyed controller gives true.
        co_return !co_await confirmWithoutTerminal(
            QStringLiteral("Für die Zahlungsart „%1“ (%2) ist an dieser Kasse kein Kartenterminal eingerichtet.")
                .arg(method.name, checkout::moneyText(due)));
    }
    const QString name = terminal->displayName();
    const bool supported = co_await terminal->isSupported();
    if (!self)
        co_return true;
    if (!supported) {
        lcCheckoutFlow(QStringLiteral("Provider \"") + providerId + QStringLiteral("\" not supported on this platform - manual fallback"));
        co_return !co_await confirmWithoutTerminal(QStringLiteral("%1 ist an dieser Kasse nicht verfügbar (Zahlungsart „%2“, %3).")
                                                       .arg(name, method.name, checkout::moneyText(due)));
    }
    const bool configured = co_await terminal->isConfigured();
    if (!self)
        co_return true;
    // A terminal that exists but isn't set up ends the payment with a warning; unlike the two
    // cases above, it offers no booking without a terminal.
    if (!configured) {
        toast(name + QStringLiteral(" ist nicht konfiguriert. Bitte im Backoffice einrichten."), CheckoutToastKind::warning);
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
        co_return true;
    }

    setStatus(name + QStringLiteral(" Zahlung wird gestartet..."));
    const PaymentRequest request = checkout::cardSaleRequest(due, providerId, seatTitle(),
                                                             m_state.cart ? m_state.cart->items : std::vector<CartItem>{},
                                                             platform::clock().now());
    // Recorded before startSale, so that onLateApproval can match an approval that arrives after
    // the sale has ended as cancelled or failed. A new sale overwrites it: only the latest order
    // id is recognised.
    m_terminalSale = TerminalSale{.providerId = providerId,
                                  .displayName = name,
                                  .paymentMethodId = method.id,
                                  .paymentMethodName = method.name,
                                  .orderId = request.orderId,
                                  .receiptChoice = receiptChoice};
    // The connection outlives the sale, so the flag allows it once per controller; a second
    // connection would run the slot twice for one approval.
    if (!m_watchingLateApprovals) {
        m_watchingLateApprovals = true;
        QObject::connect(registry.get(), &PaymentProviderRegistry::lateApproval, this, &CheckoutController::onLateApproval);
    }
    // Bound to this one sale. The processing test drops texts that arrive once the payment is
    // over, which would otherwise bring back a status line already cleared.
    const QMetaObject::Connection progress =
        QObject::connect(terminal.get(), &PaymentTerminalProvider::progress, this, [this, name](const QString& text) {
            if (m_state.processing)
                setStatus(name + QStringLiteral(": ") + text);
        });
    const PaymentTerminalResult result = co_await terminal->startSale(request);
    // Touches only a local handle, so it may come before the check of self. Left connected, a
    // further sale on the same terminal would set each status twice.
    QObject::disconnect(progress);
    if (!self) {
        // The checkout closed while the terminal took the money: nobody
        // books it here, so it goes to whoever shows unbooked approvals.
        if (result.isSuccess())
            reportUnbookedApproval(*registry, *terminal, request, result);
        co_return true;
    }
    // m_terminalSale stays set on this path, so an approval that arrives later still finds its
    // order.
    if (!result.isSuccess()) {
        const bool cancelled = result.status() == PaymentTerminalStatus::cancelled;
        lcCheckoutFlow(name + QStringLiteral(" sale not successful: ") + toText(result.status()) + QStringLiteral(" ") +
                       result.message().value_or(QString()));
        toast(result.message().value_or(name + QStringLiteral(" Zahlung fehlgeschlagen")),
              cancelled ? CheckoutToastKind::warning : CheckoutToastKind::error);
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
        co_return true;
    }
    // Stored before the checkout request: if that fails, resendApprovedCardPayment works from this
    // record. The amount is the one charged, not amountDue() read anew.
    m_state.approvedCardPayment = ApprovedCardPayment{.providerId = providerId,
                                                      .displayName = name,
                                                      .paymentMethodId = method.id,
                                                      .paymentMethodName = method.name,
                                                      .amount = due,
                                                      .transactionCode = result.transactionCode(),
                                                      .tipAmount = result.tipAmount(),
                                                      .receiptChoice = receiptChoice};
    co_await completeCardCheckout(receiptChoice);
    co_return true;
}

// Works from its arguments alone, because it is called when the controller no longer exists. The
// amount is the request's euro amount, and the transaction code takes the place of the receipt
// number.
void CheckoutController::reportUnbookedApproval(PaymentProviderRegistry& registry, const PaymentTerminalProvider& terminal,
                                                const PaymentRequest& request, const PaymentTerminalResult& result)
{
    LateTerminalApproval approval;
    approval.providerId = terminal.id();
    approval.displayName = terminal.displayName();
    approval.orderId = request.orderId;
    approval.title = request.title;
    approval.amount = request.amount;
    approval.receiptNumber = result.transactionCode();
    approval.cardSlips = result.cardSlips();
    lcCheckoutFlow(QStringLiteral("⚠️ %1 approved %2 EUR for %3 after the checkout was closed - not booked")
                       .arg(approval.displayName, QString::number(approval.amount, 'f', 2), approval.orderId));
    Q_EMIT registry.lateApproval(approval);
}

// For a checkout that closes while it holds an approved card payment, which must be set. With a
// request under way it only logs; otherwise the payment is stored under runKey() first and then
// announced through the registry.
void CheckoutController::reportApprovalLeftUnbooked()
{
    const ApprovedCardPayment& paid = *m_state.approvedCardPayment;
    const QString amount = QString::number(eurosFromCents(paid.amount), 'f', 2);
    if (m_state.processing) {
        // Its checkout request is on the way: the back end may book it yet.
        lcCheckoutFlow(QStringLiteral("⚠️ Checkout closed while the invoice for the approved %1 payment of %2 EUR was "
                                      "being sent - check the orders")
                           .arg(paid.displayName, amount));
        return;
    }
    LateTerminalApproval approval;
    approval.providerId = paid.providerId;
    approval.displayName = paid.displayName;
    approval.orderId = m_terminalSale ? m_terminalSale->orderId : QString();
    approval.title = QStringLiteral("Bestellung ") + seatTitle();
    approval.amount = eurosFromCents(paid.amount);
    // Late approvals carry a receipt number, payments approved in the normal course a transaction
    // code; the first one present is passed on.
    approval.receiptNumber = paid.receiptNumber ? paid.receiptNumber : paid.transactionCode;
    lcCheckoutFlow(QStringLiteral("⚠️ Checkout closed with the approved %1 payment of %2 EUR not booked (transaction %3)")
                       .arg(paid.displayName, amount, paid.transactionCode.value_or(QStringLiteral("-"))));
    // No longer this checkout's: whoever shows unbooked approvals takes it,
    // and the next checkout of the seat can still send its invoice.
    m_container.read(unbookedCardPaymentsProvider)->keep(runKey(), paid);
    // Cleared before the signal: this controller may be connected to lateApproval itself, and with
    // the sale still set its own slot would take the report for a second payment and warn the
    // cashier.
    m_terminalSale.reset();
    if (const std::shared_ptr<PaymentProviderRegistry> registry = m_registry.lock())
        Q_EMIT registry->lateApproval(approval);
}

// The SumUp counterpart of processTerminalPayment. Every path returns true: when SumUp is
// unavailable or fails, the payment ends with a toast and no booking without a terminal is
// offered.
QCoro::Task<bool> CheckoutController::processSumUpPayment(QString receiptChoice)
{
    const QPointer self(this);
    const PaymentMethod method = *m_state.selectedPaymentMethod;
    const Cents due = amountDue();
    const std::shared_ptr<SumUpService> sumUp = m_container.read(sumupServiceProvider);
    // The sale itself doesn't go through the registry; the reference is kept so that
    // reportApprovalLeftUnbooked can emit its signal.
    m_registry = m_container.read(paymentProviderRegistryProvider);
    const SumUpAvailability availability = co_await sumUp->availability();
    if (!self)
        co_return true;
    if (!availability.available) {
        toast(availability.message, CheckoutToastKind::warning);
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
        co_return true;
    }
    const PaymentRequest request = checkout::cardSaleRequest(due, QStringLiteral("sumup"), seatTitle(), {},
                                                             platform::clock().now());
    const SumUpPaymentResult result = co_await sumUp->processPayment(request.orderId, request.title, request.amount);
    if (!self)
        co_return true;
    if (!result.success) {
        toast(result.message.value_or(QStringLiteral("SumUp Zahlung fehlgeschlagen")), CheckoutToastKind::error);
        m_state.processing = false;
        m_state.statusText.clear();
        notify();
        co_return true;
    }
    m_state.approvedCardPayment = ApprovedCardPayment{.providerId = QStringLiteral("sumup"),
                                                      .displayName = QStringLiteral("SumUp"),
                                                      .paymentMethodId = method.id,
                                                      .paymentMethodName = method.name,
                                                      .amount = due,
                                                      .transactionCode = result.transactionCode,
                                                      .receiptChoice = receiptChoice};
    co_await completeCardCheckout(receiptChoice);
    co_return true;
}

// Sends the invoice for a payment already approved, without charging the card again. It does
// nothing while a payment or booking runs, after a successful checkout, during a cart recheck or
// without an approval.
QCoro::Task<> CheckoutController::resendApprovedCardPayment(std::optional<QString> receiptChoice)
{
    if (m_state.processing || m_state.checkoutSuccess || m_state.cartRecheck || !m_state.approvedCardPayment ||
        isBookingRunning())
        co_return;
    const ApprovedCardPayment& paid = *m_state.approvedCardPayment;
    // The invoice must match the money taken to the cent: with 4200 approved, a bill that has
    // since become 4700 is refused, and the approval stays stored.
    if (amountDue() != paid.amount) {
        toast(QStringLiteral("Der offene Betrag (%1) weicht von der genehmigten Kartenzahlung (%2) ab. Bitte den Betrag "
                             "prüfen, oder die Zahlung am Terminal stornieren und verwerfen.")
                  .arg(checkout::moneyText(amountDue()), checkout::moneyText(paid.amount)),
              CheckoutToastKind::error);
        co_return;
    }
    lcCheckoutFlow(QStringLiteral("Sending the checkout again for the approved ") + paid.displayName +
                   QStringLiteral(" payment (") + QString::number(eurosFromCents(paid.amount), 'f', 2) + QStringLiteral(" EUR)"));
    // Set before the first suspension, so a second call meanwhile stops at the guard above.
    m_state.processing = true;
    m_state.invoiceMayExist = false;
    co_await completeCardCheckout(receiptChoice.value_or(paid.receiptChoice));
}

// Drops the record only; the card isn't refunded here. Refused while processing, when the
// payment's invoice may be on its way.
void CheckoutController::discardApprovedCardPayment()
{
    if (m_state.processing || !m_state.approvedCardPayment)
        return;
    const ApprovedCardPayment paid = *std::exchange(m_state.approvedCardPayment, std::nullopt);
    lcCheckoutFlow(QStringLiteral("⚠️ Approved %1 payment of %2 EUR discarded by the cashier without an invoice "
                                  "(transaction %3, receipt %4)")
                       .arg(paid.displayName, QString::number(eurosFromCents(paid.amount), 'f', 2),
                            paid.transactionCode.value_or(QStringLiteral("-")), paid.receiptNumber.value_or(QStringLiteral("-"))));
    notify();
}

// Receives approvals announced by the registry. It books nothing by itself: an approval for this
// checkout's open bill is stored as approvedCardPayment, for resendApprovedCardPayment or
// discardApprovedCardPayment to settle.
void CheckoutController::onLateApproval(const LateTerminalApproval& approval)
{
    // Other checkouts and older sales are ignored: after order-1000 and then order-2000, an
    // approval for order-1000 returns here.
    if (!m_terminalSale || approval.orderId != m_terminalSale->orderId || approval.providerId != m_terminalSale->providerId)
        return;
    // Converts through the decimal text, so the 12.35 sent for 1235 cents returns as 1235 and can
    // equal amountDue() when the invoice is sent.
    const Cents amount = centsFromEuros(approval.amount);
    const QString receipt = approval.receiptNumber.value_or(QStringLiteral("-"));
    if (m_state.checkoutSuccess || m_state.approvedCardPayment || m_state.processing) {
        // Paid some other way meanwhile, or a booking is on its way: the
        // guest has paid twice.
        toast(QStringLiteral("%1: Die abgebrochene Zahlung über %2 wurde nachträglich genehmigt (Beleg %3). Die Rechnung "
                             "ist bereits bezahlt - bitte die Zahlung am Terminal stornieren.")
                  .arg(approval.displayName, checkout::moneyText(amount), receipt),
              CheckoutToastKind::error, kLateApprovalToast);
        return;
    }
    // The amount comes from the approval, not from the bill; if the two differ, resending is
    // refused. Method and receipt choice come from the sale recorded at its start.
    m_state.approvedCardPayment = ApprovedCardPayment{.providerId = approval.providerId,
                                                      .displayName = approval.displayName,
                                                      .paymentMethodId = m_terminalSale->paymentMethodId,
                                                      .paymentMethodName = m_terminalSale->paymentMethodName,
                                                      .amount = amount,
                                                      .receiptNumber = approval.receiptNumber,
                                                      .receiptChoice = m_terminalSale->receiptChoice,
                                                      .late = true};
    toast(QStringLiteral("%1: Die Zahlung über %2 wurde nachträglich am Terminal genehmigt (Beleg %3). Bitte die Rechnung "
                         "senden oder die Zahlung am Terminal stornieren.")
              .arg(approval.displayName, checkout::moneyText(amount), receipt),
          CheckoutToastKind::warning, kLateApprovalToast);
    notify();
}

// The last step shared by terminal, SumUp and resent payments. Each of these callers makes sure
// that approvedCardPayment is set first.
QCoro::Task<> CheckoutController::completeCardCheckout(QString receiptChoice)
{
    // From the approval on the booking is the seat's run: it goes on when
    // the checkout closes, and an approval it cannot book reaches the
    // window. On failure the approval stays here: the cashier sends the
    // checkout again.
    CheckoutBooking booking = bookingOf(CheckoutBookingKind::card, receiptChoice);
    co_await book(std::move(booking));
}

}  // namespace vpos
