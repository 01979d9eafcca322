#pragma once
// The checkout of one seat, or of a split part of it: the header, and a page
// for each stage (loading, error, choosing, processing, success). Choosing
// shows the payment choice beside a receipt-like preview of the bill, or,
// narrower than 800 px, the preview above a panel of the choices. The state
// and the flows are the CheckoutController's; this screen builds its
// widgets once and renders the controller's state on every change.
#include "features/checkout/presentation/checkout_controller.h"
#include "shared/screen/screen_task.h"

#include <QWidget>

#include <vector>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vpos {

class LoadingIndicator;
class MaterialButton;
class MaterialTextField;
class PaymentChip;
class ReceiptLineTile;
class SplitEntryRow;
class ToggleSwitch;

class CheckoutScreen : public QWidget {
    Q_OBJECT
public:
    // The route's branch, seat (a seat key, or "/seat/…") and split flag.
    CheckoutScreen(const QString& branchId, const QString& seatId, bool split, QWidget* parent = nullptr);
    ~CheckoutScreen() override;

    const QString& branchId() const { return m_branchId; }
    const QString& seatId() const { return m_seatId; }
    bool split() const { return m_split; }
    CheckoutController* controller() const { return m_checkout; }
    // The arrangement chosen for the width: wide from 800 px on.
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildLoading();
    QWidget* buildError();
    QWidget* buildProcessing();
    QWidget* buildSuccess();
    QWidget* buildChoosing();
    // The two cards of the choosing stage, made in its page.
    QWidget* buildPreview(QWidget* page);
    QWidget* buildActions(QWidget* page);
    QWidget* buildSplitSection();
    QWidget* buildVoucherSection();
    QWidget* buildButtons();

    void render();
    void renderPreview(const CheckoutState& state);
    void renderChips(const CheckoutState& state);
    void renderSplit(const CheckoutState& state);
    void renderVoucher(const CheckoutState& state);
    void renderButtons(const CheckoutState& state);
    void arrange(bool wide);
    void showToast(const CheckoutToast& toast);
    void navigate(const QString& location);
    const PaymentMethod* methodById(const QString& id) const;
    ScreenTask showCustomerSelection();
    ScreenTask showSendOptions();
    ScreenTask discardCardApproval();

    QString m_branchId;
    QString m_seatId;
    bool m_split;
    bool m_wide = true;
    CheckoutController* m_checkout = nullptr;

    // header
    MaterialButton* m_back = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_mayExistBanner = nullptr;
    QWidget* m_approvalBanner = nullptr;
    QLabel* m_approvalText = nullptr;

    // stages
    QStackedWidget* m_stages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_processing = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_success = nullptr;
    QWidget* m_redemption = nullptr;
    QLabel* m_redemptionText = nullptr;
    MaterialButton* m_redeemRetry = nullptr;
    MaterialButton* m_redeemSkip = nullptr;
    MaterialButton* m_successHome = nullptr;
    QWidget* m_choosing = nullptr;
    QBoxLayout* m_arrangement = nullptr;

    // the preview
    QWidget* m_previewCard = nullptr;
    QWidget* m_seatHeader = nullptr;
    QLabel* m_seatName = nullptr;
    QVBoxLayout* m_lineList = nullptr;
    std::vector<ReceiptLineTile*> m_lineTiles;
    QLabel* m_subtotal = nullptr;
    QLabel* m_subtotalLabel = nullptr;
    QVBoxLayout* m_taxList = nullptr;
    std::vector<QWidget*> m_taxRows;
    QWidget* m_voucherRow = nullptr;
    QLabel* m_voucherRowLabel = nullptr;
    QLabel* m_voucherRowAmount = nullptr;
    QWidget* m_totalBox = nullptr;
    QVBoxLayout* m_totalSlotWide = nullptr;
    QVBoxLayout* m_totalSlotNarrow = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_methodBox = nullptr;
    QLabel* m_methodText = nullptr;
    QLabel* m_methodIcon = nullptr;

    // the choices
    QWidget* m_actionsCard = nullptr;
    QWidget* m_specialBanner = nullptr;
    QWidget* m_paymentChoice = nullptr;
    QLabel* m_methodTitle = nullptr;
    QWidget* m_methodTitleGap = nullptr;
    QLabel* m_methodRequired = nullptr;
    QLabel* m_methodHint = nullptr;
    QWidget* m_chipBox = nullptr;
    std::vector<PaymentChip*> m_chips;
    PaymentChip* m_voucherChip = nullptr;
    ToggleSwitch* m_splitSwitch = nullptr;
    QWidget* m_splitEditor = nullptr;
    QVBoxLayout* m_splitList = nullptr;
    std::vector<SplitEntryRow*> m_splitRows;
    QLabel* m_splitRest = nullptr;
    QLabel* m_splitTotal = nullptr;
    QWidget* m_voucherSection = nullptr;
    MaterialTextField* m_voucherCode = nullptr;
    MaterialButton* m_voucherValidate = nullptr;
    QWidget* m_voucherApplied = nullptr;
    QLabel* m_voucherAppliedCode = nullptr;
    QLabel* m_voucherAppliedDetails = nullptr;
    QWidget* m_customerRow = nullptr;
    QLabel* m_customerName = nullptr;
    MaterialButton* m_customerClear = nullptr;
    QWidget* m_payButtons = nullptr;
    MaterialButton* m_payPrint = nullptr;
    MaterialButton* m_payQr = nullptr;
    MaterialButton* m_payA4 = nullptr;
    MaterialButton* m_paySend = nullptr;
    QWidget* m_depositButtons = nullptr;
    MaterialButton* m_specialPrint = nullptr;
    MaterialButton* m_specialFinish = nullptr;
    MaterialButton* m_specialSend = nullptr;
};

}  // namespace vpos
