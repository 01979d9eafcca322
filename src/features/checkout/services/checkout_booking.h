#pragma once
// The checkout's booking once the cashier has confirmed it: the checkout
// request, the voucher redemption, the cash drawer, the kitchen and bar
// tickets of units not yet printed, the removal of the till's copy of the
// cart and the receipt. It runs as one run the application owns
// (core/utils/app_runs.h), keyed per seat (checkoutRunKey), so it ends the
// same whatever happens to the checkout screen meanwhile: only the screen's
// own state and its navigation are skipped once it has gone. What the
// cashier must know (an approved card payment that was not booked, a kitchen
// ticket that did not print, a redemption refused) reaches the checkout
// while it is shown, else the window-level notice.
//
//     runs->start(checkoutRunKey(branchId, seat),
//                 [=] { return bookCheckout(booking, ScreenLink<CheckoutController>(controller, runs)); },
//                 "CheckoutScreen");
//
// No widget here: the checkout controller renders what the run reports
// through its link (the booking... members of CheckoutController).
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/models/seat.h"
#include "core/services/order_service.h"
#include "core/state/provider.h"
#include "core/utils/app_runs.h"
#include "features/checkout/models/checkout_money.h"
#include "features/checkout/services/checkout_receipt.h"
#include "shared/screen/screen_link.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vpos {

class CheckoutController;

// A voucher redemption that failed after its invoice was created. It is
// shown and tried again for the same invoice until it succeeds or the
// cashier explicitly goes on without it.
struct FailedVoucherRedemption {
    QString code;
    QString invoiceId;
    Cents amountUsed = 0;
    Cents orderTotal = 0;
    QString staffId;    // "/staff/<key>"
    QString staffName;
    QString error;      // German, for the screen
    bool retrying = false;
};

// A card payment taken on a terminal or through SumUp whose invoice does not
// exist yet: the checkout request failed after the approval, or the terminal
// approved a sale after the till had given up on it. Sending the checkout
// again books it with the same transaction; no new card payment is started
// for money already taken.
struct ApprovedCardPayment {
    QString providerId;            // "zvt", "sumup", ...
    QString displayName;           // "ZVT Terminal", "SumUp"
    QString paymentMethodId;
    QString paymentMethodName;
    Cents amount = 0;
    std::optional<QString> transactionCode;
    std::optional<double> tipAmount;
    std::optional<QString> receiptNumber;  // the terminal's, of a late approval
    QString receiptChoice;         // of the payment that was approved
    bool late = false;             // approved after the till had given up
};

// Approved card payments whose booking failed after their checkout had
// gone, by seat (checkoutRunKey): the next checkout opened on the seat takes
// the payment over and sends its invoice, never a new card payment.
class UnbookedCardPayments {
public:
    void keep(const QString& key, ApprovedCardPayment payment) { m_payments.insert(key, std::move(payment)); }
    std::optional<ApprovedCardPayment> take(const QString& key);

private:
    QHash<QString, ApprovedCardPayment> m_payments;
};
extern const state::Provider<std::shared_ptr<UnbookedCardPayments>> unbookedCardPaymentsProvider;

// The guest's receipt in the form the cashier chose. Messages (printed,
// printer failed) go to `tell`; a failure of the output itself is raised.
class CheckoutReceiptOutputs {
public:
    using Tell = std::function<void(const Notice&)>;
    explicit CheckoutReceiptOutputs(state::ProviderContainer& container) : m_container(&container) {}
    virtual ~CheckoutReceiptOutputs() = default;

    virtual QCoro::Task<> printReceipt(json::Value answer, checkout::ReceiptContext context, bool isDepositReturn, Tell tell);
    virtual QCoro::Task<> printInvoicePdf(json::Value answer, Tell tell);
    virtual QCoro::Task<> shareDigitalReceipt(json::Value answer, QString channel, Tell tell);

protected:
    state::ProviderContainer& container() const;

private:
    QPointer<state::ProviderContainer> m_container;
};
extern const state::Provider<std::shared_ptr<CheckoutReceiptOutputs>> checkoutReceiptOutputsProvider;

// The German text a cashier reads for a failure: the back end's own message
// where it sent one, the error mapping's otherwise; the technical text goes
// to the log.
QString checkoutErrorText(const std::exception_ptr& error);
// The checkout request failed in a way that may have booked it on the back
// end (no answer in time, or an answer that could not be read).
bool invoiceMayExistAfter(const std::exception_ptr& error);
// The line that asks to check the orders first, where the failure's own
// text does not say it already.
QString mayExistHint(const std::exception_ptr& error);

// The window's notice of a redemption that nobody settles on the checkout
// any more: which voucher, which invoice, why; the receipt was not printed.
Notice unsettledVoucherNotice(const FailedVoucherRedemption& redemption, const QString& invoiceNumber);

// The key of a seat's checkout run: one booking per seat at a time, also
// across a checkout closed and opened again.
QString checkoutRunKey(const QString& branchId, const QString& seatKey);

// A receipt waiting for its voucher to be settled.
struct HeldReceipt {
    json::Value answer;
    QString choice;
    Cents fallbackAmount = 0;
};

// Where the checkout goes once the booking is done.
struct CheckoutExit {
    std::optional<QString> location;   // straight there (the QR receipt screen, the map)
    bool backToOrder = false;          // else the redirect, back to the order screen or not
};

enum class CheckoutBookingKind {
    payment,    // by hand (cash, split payments, a card method without terminal)
    card,       // an approved card payment (terminal or SumUp)
    special,    // a special booking (own use, breakage, deposit return, ...)
};

// Everything a booking needs, taken when the cashier confirmed it.
struct CheckoutBooking {
    CheckoutBookingKind kind = CheckoutBookingKind::payment;
    QPointer<state::ProviderContainer> container;
    QString branchId;
    QString routeSeat;                  // as the route gives it
    QString seatKey;
    QString tableName;                  // for the kitchen tickets and notices
    bool split = false;                 // a split part of the seat's cart
    bool kioskMode = false;
    bool depositReturn = false;
    Cart paid;                          // the split part, or the seat's cart as loaded
    CheckoutRequest request;            // the staff member is filled in by the run
    QString receiptChoice;              // "print", "a4-print", "qr", "none" or a sending channel
    bool cash = false;                  // the drawer opens
    std::optional<ApprovedCardPayment> card;
    // The voucher applied on the screen (none when nothing is taken off).
    std::optional<QString> voucherCode;
    Cents voucherAmount = 0;
    Cents orderTotal = 0;
    std::optional<QString> paymentMethodName;   // for the receipt
    bool printSpecialReceipt = false;           // a deposit return's receipt and drawer
};

// The booking as a run (see the top of this file).
QCoro::Task<> bookCheckout(CheckoutBooking booking, ScreenLink<CheckoutController> screen);

// What a failed redemption leaves to settle: tried again, or left out by the
// cashier; the held receipt follows either way.
struct RedemptionSettlement {
    CheckoutBooking booking;            // the receipt's part of it
    FailedVoucherRedemption redemption;
    std::optional<HeldReceipt> receipt;
    bool retry = true;                  // false: "Ohne Einlösung weiter"
};
QCoro::Task<> settleRedemption(RedemptionSettlement settlement, ScreenLink<CheckoutController> screen);

}  // namespace vpos
