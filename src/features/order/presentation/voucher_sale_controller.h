#pragma once
// The voucher seat's sale, without widgets: the payment methods, the form,
// the sale request, the voucher receipt and the reset of lines booked on the
// voucher seat by mistake. The voucher-sale view renders its state on
// changed() and shows its notices.
//
// A sale moves money: the request and its receipt run in a run of the
// application (AppRuns, one per branch's voucher seat), which ends whatever
// the cashier does meanwhile. Its news reaches the screen while it is shown,
// else the window-level notice.
//
//   auto* sale = new VoucherSaleController(branchId, orderController, container, this);
//   connect(sale, &VoucherSaleController::changed, this, &VoucherSaleView::render);
//   sale->loadPaymentMethods();
//   sale->sell(view);
#include "core/services/payment/payment_method.h"
#include "core/utils/app_runs.h"
#include "features/order/models/voucher_sale.h"
#include "features/order/services/seat_session.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {

namespace state {
class ProviderContainer;
}
class VoucherSaleView;

struct VoucherSaleState {
    std::vector<PaymentMethod> paymentMethods;  // the enabled ones, in the server's order
    std::optional<PaymentMethod> selectedPaymentMethod;
    bool loadingPaymentMethods = false;
    bool selling = false;   // a sale of this voucher seat runs (also one begun on an earlier screen)
    bool resetting = false;
    QString type = order::kValueVoucher;
    double amount = 50;
    QString amountText = QStringLiteral("50.00");
    QString customerName;
    QString customerEmail;
    std::optional<QString> soldCode;
};

class VoucherSaleController : public QObject {
    Q_OBJECT
public:
    // `cart`: the order screen's controller of the voucher seat.
    VoucherSaleController(QString branchId, SeatSession& cart, state::ProviderContainer& container,
                          QObject* parent = nullptr);

    const VoucherSaleState& state() const { return m_state; }
    const SeatSession& cart() const { return *m_cart; }

    QCoro::Task<> loadPaymentMethods();
    void setType(const QString& type);
    // The amount field's text; the amount follows it (no number: 0).
    void setAmountText(const QString& text);
    void setCustomerName(const QString& name);
    void setCustomerEmail(const QString& email);
    void selectPaymentMethod(const QString& methodId);
    // Sells one voucher and prints its receipt in a run of the application;
    // `screen` hears how it went while it is shown. A form the rules refuse
    // sends nothing; a tap while a sale runs does nothing.
    void sell(VoucherSaleView* screen);
    // The sale just made on this screen.
    void adoptSoldCode(const QString& code);
    // Hands a notice of the sale's run to the view.
    void showNotice(const OrderNotice& notice) { Q_EMIT this->notice(notice); }
    // The key of the voucher seat's run of `branchId`.
    static QString runKey(const QString& branchId);
    // Empties the voucher seat's cart on the back end and here (the view asks first).
    QCoro::Task<> resetCart();

Q_SIGNALS:
    void changed();
    void notice(const vpos::OrderNotice& notice);

private:
    void tell(const QString& text, OrderNoticeKind kind);

    QString m_branchId;
    QPointer<SeatSession> m_cart;
    state::ProviderContainer& m_container;
    std::shared_ptr<AppRuns> m_runs;
    VoucherSaleState m_state;
};

}  // namespace vpos
