#pragma once
// The voucher seat's screen: the warning about lines booked on the voucher
// seat by mistake with its reset, the form (type, amount, recipient, e-mail,
// payment method) with the sell button, and the code of the voucher sold
// last with its copy button. Built once; render() sets what the state says.
#include "features/order/presentation/voucher_sale_controller.h"
#include "shared/screen/screen_task.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

namespace vpos {

class LoadingIndicator;
class MaterialButton;
class MaterialTextField;

class VoucherSaleView : public QWidget {
    Q_OBJECT
public:
    VoucherSaleView(QString branchId, SeatSession& cart, QWidget* parent = nullptr);

    VoucherSaleController& sale() const { return *m_sale; }

    // "Zurücksetzen": asks, then empties the voucher seat's cart.
    ScreenTask confirmReset();

private:
    void render();
    void showNotice(const OrderNotice& notice);

    QString m_branchId;
    SeatSession& m_cart;
    VoucherSaleController* m_sale;

    QWidget* m_warning = nullptr;
    QLabel* m_warningText = nullptr;
    MaterialButton* m_reset = nullptr;
    MaterialButton* m_valueChip = nullptr;
    MaterialButton* m_percentChip = nullptr;
    QLabel* m_amountLabel = nullptr;
    MaterialTextField* m_amount = nullptr;
    MaterialTextField* m_name = nullptr;
    MaterialTextField* m_email = nullptr;
    LoadingIndicator* m_methodsLoading = nullptr;
    QWidget* m_methodBox = nullptr;
    QGridLayout* m_methodGrid = nullptr;
    std::vector<MaterialButton*> m_methodChips;
    MaterialButton* m_sell = nullptr;
    QWidget* m_codeBlock = nullptr;
    QLabel* m_code = nullptr;
};

}  // namespace vpos
