#pragma once
// The checkout of one seat, or of a split part of it, without widgets: the
// state every part of the checkout screen reads, the three loads that start
// with it (cart or split part, payment methods, seat), the figures, the
// voucher, split payments, the card terminal's part of a card payment, and
// the way out once the checkout is booked.
//
// The booking itself (checkout request, voucher redemption, drawer, kitchen
// tickets, local cart, receipt) is not the controller's: it runs as the
// seat's checkout run (services/checkout_booking.h), which the application
// owns, and reports to the controller while it exists (the booking...
// members). The controller shows the seat's run as busy, also one that a
// checkout closed meanwhile started.
//
// The screen owns one controller, renders its state on changed(), shows its
// toasts and follows its navigation. Every coroutine checks after each await
// that the controller still lives.
//
//   auto* checkout = new CheckoutController(branchId, seat, split, container, this);
//   connect(checkout, &CheckoutController::changed, this, &CheckoutScreen::render);
//   checkout->start();
//   spawn(checkout->processPayment(QStringLiteral("print")), "CheckoutScreen");
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/models/seat.h"
#include "core/services/order_service.h"
#include "core/services/payment/payment_method.h"
#include "core/services/payment/payment_terminal_provider.h"
#include "core/state/provider.h"
#include "features/checkout/models/checkout_money.h"
#include "features/checkout/services/checkout_booking.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vpos {

class PaymentProviderRegistry;

enum class CheckoutToastKind { success, error, info, warning };

struct CheckoutToast {
    QString text;
    CheckoutToastKind kind = CheckoutToastKind::info;
    std::chrono::milliseconds duration{4000};
    // Not empty: the message must be acknowledged (a dialog with this title).
    QString title;
};

// A question to the cashier with two answers; true for the confirming one.
struct CheckoutQuestion {
    QString title;
    QString message;
    QString confirmLabel;
    QString cancelLabel = QStringLiteral("Abbrechen");
};
using CheckoutAsk = std::function<QCoro::Task<bool>(CheckoutQuestion)>;

struct CheckoutState {
    std::optional<PaymentMethod> selectedPaymentMethod;
    std::optional<QString> assignedCustomerId;
    bool processing = false;
    QString statusText;
    bool cartLoading = true;
    bool paymentMethodsLoading = true;
    bool checkoutSuccess = false;
    std::optional<Cart> cart;
    std::optional<QString> errorText;
    std::vector<PaymentMethod> paymentMethods;   // the server's order, disabled ones included
    std::optional<std::vector<CheckoutSplitItem>> splitItems;
    std::optional<QString> sourceCartId;
    std::optional<Seat> seat;
    QString voucherCode;                         // the code field's text
    bool voucherInputShown = false;
    bool voucherValidating = false;
    std::optional<QString> voucherError;
    std::optional<QString> appliedVoucherCode;
    Cents voucherAmount = 0;                     // taken off this bill; 0 when none applies
    std::optional<double> voucherRemainingValue;
    std::optional<QString> voucherType;
    bool splitPayment = false;
    std::vector<PaymentSplitEntry> splitEntries;
    bool kioskMode = false;
    bool specialOrder = false;
    // The last checkout request got no answer in time: the invoice may exist.
    bool invoiceMayExist = false;
    // After such a request the seat's cart is read again; paying waits for it.
    bool cartRecheck = false;
    std::optional<FailedVoucherRedemption> failedRedemption;
    std::optional<ApprovedCardPayment> approvedCardPayment;
};

class CheckoutController : public QObject {
    Q_OBJECT
public:
    // `seat` as the route gives it (a seat key, or a full "/seat/…" id).
    CheckoutController(QString branchId, QString seat, bool split, state::ProviderContainer& container,
                       QObject* parent = nullptr);
    ~CheckoutController() override;

    const QString& branchId() const { return m_branchId; }
    const QString& seat() const { return m_seat; }
    bool isSplit() const { return m_split; }
    QString seatKey() const;
    bool isDepositReturn() const;
    const CheckoutState& state() const { return m_state; }

    // Fixes the special-order flag and a customer seat's customer, then
    // starts the three loads side by side.
    void start();

    // --- figures (afresh from the state) ---
    CheckoutTotals totals() const;
    Cents amountDue() const;
    Cents splitTotal() const;
    Cents splitRemaining() const;
    bool splitPaymentsValid() const;
    // The payment buttons may be used: split payment valid, or a method chosen.
    bool canPay() const;
    // The special booking buttons may be used: a cart with lines.
    bool canBookSpecialOrder() const;

    // --- choices ---
    // Chooses a method; ends split payment.
    void selectPaymentMethod(const PaymentMethod& method);
    // On: one entry with the first method and the whole amount due; off: no
    // entries. Either way no method stays selected.
    void setSplitPayment(bool on);
    void addSplitEntry();
    void removeSplitEntry(int index);          // never the last one
    void setSplitEntryMethod(int index, std::optional<PaymentMethod> method);
    void setSplitEntryAmount(int index, Cents amount);
    void setSplitEntryToHalf(int index);
    void setAssignedCustomer(std::optional<QString> customerId);
    void showVoucherInput();
    void setVoucherCode(const QString& code);
    // Checks the entered code with the back end and applies it.
    QCoro::Task<> validateVoucher();
    void clearVoucher();

    // --- flows (never throw) ---
    // receiptChoice: "print", "a4-print", "qr", or a sending channel.
    QCoro::Task<> processPayment(QString receiptChoice);
    QCoro::Task<> processSpecialOrder(bool printReceipt = false);
    // Tries the failed redemption again for the same invoice.
    QCoro::Task<> retryVoucherRedemption();
    // The cashier leaves the voucher unredeemed (logged) and goes on.
    QCoro::Task<> continueWithoutVoucherRedemption();
    // The header's back button and the error view's "Zurück". An approved
    // card payment without its invoice holds it: it is sent or discarded first.
    void handleBack();

    // --- an approved card payment without invoice ---
    // Sends the checkout for it again (the pay buttons do the same), with
    // the receipt choice given or the one of the payment; refused while the
    // amount due differs from the approved amount.
    QCoro::Task<> resendApprovedCardPayment(std::optional<QString> receiptChoice = std::nullopt);
    // The cashier reversed it on the terminal: forgotten (logged).
    void discardApprovedCardPayment();

    // The key of this seat's checkout run; whether one runs (this
    // checkout's, or one that a checkout of the seat closed meanwhile started).
    QString runKey() const;
    bool isBookingRunning() const;

    // --- what the seat's checkout run reports (while the controller exists) ---
    void bookingStatus(const QString& text);
    // The checkout request failed: processing ends, the cashier is told.
    void bookingFailed(const std::exception_ptr& error, const QString& prefix);
    void bookingCardBooked();
    void bookingRedemptionFailed(const FailedVoucherRedemption& redemption);
    void bookingRedeemed();
    void bookingVoucherLeftOut();
    void bookingReceiptHeld(const HeldReceipt& receipt);
    // Processing ends and the way out becomes the QR receipt screen, with
    // the answer's amount (else `fallbackAmount`).
    void bookingQrReceipt(const json::Value& answer, Cents fallbackAmount);
    // The invoice exists: the checkout succeeded and leaves by `exit` (unless
    // a failed redemption holds it, or a QR receipt chose the way already).
    void bookingDone(const CheckoutExit& exit);
    void bookingSettled();
    // A message of the run, as a toast (a dialog when it has a title).
    void notice(const Notice& notice);

    // The terminal sale last started here has this order id (a late
    // approval of it is taken over here).
    bool ownsTerminalSale(const QString& orderId) const { return m_terminalSale && m_terminalSale->orderId == orderId; }

    // Who answers the controller's questions (the screen: a dialog). Without
    // one every question is answered no.
    void setAsk(CheckoutAsk ask);

Q_SIGNALS:
    void changed();
    void toastRequested(const CheckoutToast& toast);
    // Replace the screen by the screen of this location.
    void navigationRequested(const QString& location);

protected:
    // The card-terminal and SumUp flows take the payment over when they can;
    // false means the payment is booked by hand.
    virtual QCoro::Task<bool> processTerminalPayment(QString provider, QString receiptChoice);
    virtual QCoro::Task<bool> processSumUpPayment(QString receiptChoice);
    QCoro::Task<> redirectAfterCheckout(bool backToOrder);
    QCoro::Task<bool> ask(CheckoutQuestion question);

    void setStatus(const QString& text);
    void toast(const QString& text, CheckoutToastKind kind, std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
    // Removes the till's copy of the seat's cart; logged as `component`.
    void removeLocalCart(const char* component = "CheckoutScreen");
    state::ProviderContainer& container() const { return m_container; }
    void notify() { Q_EMIT changed(); }
    CheckoutState& mutableState() { return m_state; }

private:
    using Exit = CheckoutExit;

    QCoro::Task<> loadCart();
    // Reads the seat's cart after a checkout without answer: a closed cart
    // goes the success way, an open one lets the cashier pay again.
    QCoro::Task<> recheckCartAfterUnansweredCheckout(QString paidCartId);
    QCoro::Task<> loadSplitCart();
    QCoro::Task<> loadPaymentMethods();
    QCoro::Task<> loadSeatInfo();
    // Waits on the platform clock, ending early when the controller goes;
    // false when it went meanwhile.
    QCoro::Task<bool> pause(std::chrono::milliseconds duration);
    // The wait after a failed read; false when the controller went meanwhile.
    QCoro::Task<bool> waitBeforeRetry(int attempt, QString logPrefix);
    // Leaves by m_exit, unless a failed redemption holds it.
    QCoro::Task<> finish();
    QCoro::Task<> runExit();
    void saveLastPaymentMethod();
    // The seat's order page, built afresh with what stayed at the table.
    QString orderPageAfresh() const;
    // The checkout request failed: processing ends, the cashier is told.
    void failRequest(const std::exception_ptr& error, const QString& prefix);
    // What a booking of this checkout takes along (see checkout_booking.h).
    CheckoutBooking bookingOf(CheckoutBookingKind kind, const QString& receiptChoice) const;
    // Starts the seat's checkout run with `booking` and waits for its end,
    // then leaves as it reported (finish()).
    QCoro::Task<> book(CheckoutBooking booking);
    // Starts a run of the seat's key made by `make` and waits for its end;
    // false when one ran already (nothing started) or the controller went.
    QCoro::Task<bool> runAndWait(std::function<QCoro::Task<>(ScreenLink<CheckoutController>)> make);
    // Settles the failed redemption (tried again, or left out) as a run.
    QCoro::Task<> settle(bool retry);
    void onRunningChanged(const QString& key, bool running);
    void failSplitCart(const std::exception_ptr& error, const QString& shown);
    CheckoutRequest checkoutRequest(const QString& paymentId, std::optional<QString> staffId) const;

    // The terminal sale last started here, which a late approval belongs to.
    struct TerminalSale {
        QString providerId;
        QString displayName;
        QString paymentMethodId;
        QString paymentMethodName;
        QString orderId;
        QString receiptChoice;
    };

    // Asks whether a card method is booked without its terminal; a no ends the flow.
    QCoro::Task<bool> confirmWithoutTerminal(QString reason);
    // The invoice for state().approvedCardPayment, and what follows it.
    QCoro::Task<> completeCardCheckout(QString receiptChoice);
    void onLateApproval(const LateTerminalApproval& approval);
    // A sale approved after its checkout closed, reported as an approval no
    // one booked.
    static void reportUnbookedApproval(PaymentProviderRegistry& registry, const PaymentTerminalProvider& terminal,
                                       const PaymentRequest& request, const PaymentTerminalResult& result);
    // The loaded seat's name, else the route's seat.
    QString seatTitle() const;
    // The checkout goes while it holds an approved card payment without
    // invoice: reported like an approval nobody booked.
    void reportApprovalLeftUnbooked();

    QString m_branchId;
    QString m_seat;
    bool m_split;
    state::ProviderContainer& m_container;
    CheckoutState m_state;
    std::optional<Exit> m_exit;       // set once the invoice exists
    std::optional<HeldReceipt> m_heldReceipt;
    // The last booking started here (its receipt part, for a held receipt).
    std::optional<CheckoutBooking> m_lastBooking;
    // This checkout's own run is on its way (else a running run of the seat is another checkout's).
    bool m_ownRun = false;
    // "Ohne Einlösung weiter": the voucher is on no receipt, the amount is the invoice's.
    bool m_voucherLeftOut = false;
    std::optional<TerminalSale> m_terminalSale;
    std::weak_ptr<PaymentProviderRegistry> m_registry;   // of the last card payment
    bool m_watchingLateApprovals = false;
    CheckoutAsk m_ask;
};

}  // namespace vpos
