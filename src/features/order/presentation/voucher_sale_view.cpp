/*
 * Builds the voucher sale page once, in the constructor, and from then on just updates those
 * widgets. Input goes to the VoucherSaleController; its changed() and the seat session's changed()
 * both lead to render(), which reads the whole state anew. Text fields are one-way: they report
 * what is typed and render() does not overwrite it. Notices from the controller, including those a
 * running sale hands to it, arrive in showNotice. Signals are connected and loading is started
 * last, because render() needs every widget in place.
 */
#include "features/order/presentation/voucher_sale_view.h"

#include "core/routing/routes.h"
#include "core/state/provider.h"
#include "core/utils/async.h"
#include "features/order/presentation/order_notice_bar.h"
#include "shared/routing/app_router.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/theme.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/icon_label.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vpos {

namespace {

// In pixels, the widest the column of blocks may grow on a large screen.
constexpr int kMaxWidth = 760;
const QColor kSellGreen(0x2E7D32);

// The object name need not be unique: several captions share voucherSaleLabel, so it serves as a
// name for style rules rather than for finding one widget.
QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QFrame* block(const char* name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

// A choice chip: filled while chosen, outlined otherwise.
MaterialButton* chip(const QString& text, QWidget* parent)
{
    // Sets what stays the same for a chip's whole life. The variant and the tick depend on the
    // choice and are left to setChosen, which render() calls.
    auto* b = new MaterialButton(text, parent);
    b->setColorRole(ColorRole::Accent);
    b->setForegroundRole(ColorRole::OnAccent);
    b->setVerticalPadding(10);
    b->setFontPixelSize(15);
    b->setRadius(20);
    return b;
}

void setChosen(MaterialButton* b, bool chosen)
{
    // Both properties are written in either case, because chips are kept between renders: one that
    // loses the choice must also lose its tick.
    b->setVariant(chosen ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
    b->setIconName(chosen ? QStringLiteral("check") : QString());
}

MaterialTextField* field(const char* name, const QString& hint, QWidget* parent)
{
    auto* f = new MaterialTextField(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setHint(hint);
    f->setRadius(12);
    return f;
}

}  // namespace

VoucherSaleView::VoucherSaleView(QString branchId, SeatSession& cart, QWidget* parent)
    : QWidget(parent), m_branchId(std::move(branchId)), m_cart(cart)
{
    setObjectName(QStringLiteral("voucherSale"));
    // Created before the widgets, since the amount field below takes its first text from the
    // controller's state. As a child of the view it is destroyed with it; a sale already started
    // belongs to the application and goes on.
    m_sale = new VoucherSaleController(m_branchId, cart, state::ProviderContainer::current(), this);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The app bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("voucherSaleBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    barRow->setSpacing(8);
    auto* back = new MaterialButton(QString(), bar);
    back->setObjectName(QStringLiteral("voucherSaleBack"));
    back->setVariant(MaterialButton::Variant::Text);
    back->setIconName(QStringLiteral("arrow_back"));
    back->setColorRole(ColorRole::Text);
    back->setAccessibleName(QStringLiteral("Zurück"));
    // Leaving is possible during a sale, because the run does not depend on this view; its result
    // is then told at window level.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (auto* router = AppRouter::of(this))
            router->go(routes::map(m_branchId));
    });
    barRow->addWidget(back);
    barRow->addWidget(label(QStringLiteral("Gutscheinverkauf"), "voucherSaleTitle", bar), 1);
    page->addWidget(bar);

    // Has no parent yet: the scroll area takes ownership in setWidget further down.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("voucherSaleContent"));
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 16, 16, 16);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kMaxWidth);
    auto* blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(16);
    // The column's stretch of 100 against the 0 of both sides gives it the width first, up to its
    // maximum; what is left goes to the sides and centres it. In 1000 pixels, the margins leave
    // 968, the column takes 760 and about 104 remain on either side.
    centre->addStretch();
    centre->addWidget(column, 100);
    centre->addStretch();

    // 1. Lines booked on the voucher seat by mistake.
    m_warning = block("voucherSaleWarning", column);
    auto* warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(16, 14, 16, 14);
    warning->setSpacing(12);
    warning->addWidget(iconLabel("warning", ColorRole::Warning, 26, m_warning), 0, Qt::AlignTop);
    auto* warningTexts = new QVBoxLayout;
    warningTexts->setSpacing(4);
    warningTexts->addWidget(label(QStringLiteral("Fehlerhafter Warenkorb erkannt"), "voucherSaleWarningTitle", m_warning));
    m_warningText = label(QString(), "voucherSaleWarningText", m_warning);
    m_warningText->setWordWrap(true);
    warningTexts->addWidget(m_warningText);
    warning->addLayout(warningTexts, 1);
    m_reset = new MaterialButton(QStringLiteral("Zurücksetzen"), m_warning);
    m_reset->setObjectName(QStringLiteral("voucherSaleReset"));
    m_reset->setVariant(MaterialButton::Variant::Outlined);
    m_reset->setColorRole(ColorRole::Warning);
    m_reset->setIconName(QStringLiteral("delete_sweep"));
    // Goes through the question dialog, as the controller's resetCart() itself does not ask.
    connect(m_reset, &QAbstractButton::clicked, this, [this] { confirmReset(); });
    warning->addWidget(m_reset, 0, Qt::AlignVCenter);
    blocks->addWidget(m_warning);

    // 2. The header.
    auto* header = block("voucherSaleHeader", column);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 18, 20, 18);
    headerRow->setSpacing(14);
    headerRow->addWidget(iconLabel("card_giftcard", ColorRole::Accent, 36, header));
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    headerTexts->addWidget(label(QStringLiteral("Gutschein ausstellen"), "voucherSaleHeading", header));
    auto* sub = label(QStringLiteral("Verkaufe Wert- oder Prozentgutscheine direkt mit Belegdruck."), "voucherSaleSubheading", header);
    sub->setWordWrap(true);
    headerTexts->addWidget(sub);
    headerRow->addLayout(headerTexts, 1);
    blocks->addWidget(header);

    // 3. The form.
    auto* form = block("voucherSaleForm", column);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 20, 20, 20);
    formLayout->setSpacing(8);
    formLayout->addWidget(label(QStringLiteral("Typ"), "voucherSaleLabel", form));
    auto* types = new QHBoxLayout;
    types->setSpacing(8);
    m_valueChip = chip(QStringLiteral("Wertgutschein"), form);
    m_valueChip->setObjectName(QStringLiteral("voucherTypeValue"));
    m_percentChip = chip(QStringLiteral("Prozent"), form);
    m_percentChip->setObjectName(QStringLiteral("voucherTypePercentage"));
    // A click changes just the controller. The chips are redrawn through changed(), and a click on
    // the type already chosen emits nothing.
    connect(m_valueChip, &QAbstractButton::clicked, this, [this] { m_sale->setType(order::kValueVoucher); });
    connect(m_percentChip, &QAbstractButton::clicked, this, [this] { m_sale->setType(order::kPercentageVoucher); });
    types->addWidget(m_valueChip);
    types->addWidget(m_percentChip);
    types->addStretch();
    formLayout->addLayout(types);
    formLayout->addSpacing(8);

    m_amountLabel = label(QStringLiteral("Betrag (€)"), "voucherSaleLabel", form);
    formLayout->addWidget(m_amountLabel);
    m_amount = field("voucherAmount", QStringLiteral("50.00"), form);
    // This hint picks the on-screen keyboard. A hardware keyboard can still enter other text,
    // which the controller's parser then has to judge.
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Set before the signal is connected, so the starting text is not reported back as if the
    // cashier had typed it.
    m_amount->setText(m_sale->state().amountText);
    connect(m_amount, &MaterialTextField::textChanged, this, [this](const QString& text) { m_sale->setAmountText(text); });
    formLayout->addWidget(m_amount);

    formLayout->addWidget(label(QStringLiteral("Empfänger (optional)"), "voucherSaleLabel", form));
    m_name = field("voucherCustomerName", QStringLiteral("Max Mustermann"), form);
    // The controller does not emit changed() for this, so typing a name causes no render.
    connect(m_name, &MaterialTextField::textChanged, this, [this](const QString& text) { m_sale->setCustomerName(text); });
    formLayout->addWidget(m_name);

    formLayout->addWidget(label(QStringLiteral("E-Mail (optional)"), "voucherSaleLabel", form));
    m_email = field("voucherCustomerEmail", QStringLiteral("max.mustermann@example.at"), form);
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_email, &MaterialTextField::textChanged, this, [this](const QString& text) { m_sale->setCustomerEmail(text); });
    formLayout->addWidget(m_email);

    formLayout->addSpacing(4);
    formLayout->addWidget(label(QStringLiteral("Zahlungsart"), "voucherSaleLabel", form));
    // The indicator and the box below share one place in the form; render() shows one of them at a
    // time.
    m_methodsLoading = new LoadingIndicator(form, 24);
    formLayout->addWidget(m_methodsLoading, 0, Qt::AlignLeft);
    // A widget around the grid lets render() hide all chips with a single call.
    m_methodBox = new QWidget(form);
    m_methodGrid = new QGridLayout(m_methodBox);
    m_methodGrid->setContentsMargins(0, 0, 0, 0);
    m_methodGrid->setSpacing(8);
    formLayout->addWidget(m_methodBox);
    formLayout->addSpacing(12);

    m_sell = new MaterialButton(QStringLiteral("Gutschein verkaufen"), form);
    m_sell->setObjectName(QStringLiteral("voucherSell"));
    m_sell->setIconName(QStringLiteral("card_giftcard"));
    m_sell->setColor(kSellGreen);
    m_sell->setForeground(Qt::white);
    m_sell->setFixedHeight(54);
    m_sell->setSpinnerDiameter(20);
    // The view passes itself so that the run can report to it. Whether a sale may start is decided
    // in the controller, not by this button's state.
    connect(m_sell, &QAbstractButton::clicked, this, [this] { m_sale->sell(this); });
    formLayout->addWidget(m_sell);
    blocks->addWidget(form);

    // 4. The code of the voucher sold last.
    m_codeBlock = block("voucherSaleCode", column);
    auto* code = new QVBoxLayout(m_codeBlock);
    code->setContentsMargins(20, 18, 20, 18);
    code->setSpacing(10);
    code->addWidget(label(QStringLiteral("Gutschein-Code"), "voucherSaleLabel", m_codeBlock));
    auto* codeRow = new QHBoxLayout;
    m_code = label(QString(), "voucherSoldCode", m_codeBlock);
    // The code can also be marked and copied by hand, beside the button.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeRow->addWidget(m_code, 1);
    auto* copy = new MaterialButton(QStringLiteral("Kopieren"), m_codeBlock);
    copy->setObjectName(QStringLiteral("voucherCodeCopy"));
    copy->setVariant(MaterialButton::Variant::Outlined);
    copy->setColorRole(ColorRole::Accent);
    copy->setIconName(QStringLiteral("content_copy"));
    connect(copy, &QAbstractButton::clicked, this, [this] {
        // The code is read from the state at the moment of the click, so after a second sale the
        // button copies the newer one.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_sale->state().soldCode.value_or(QString()));
        showNotice({.text = QStringLiteral("Code kopiert"), .kind = OrderNoticeKind::info});
    });
    codeRow->addWidget(copy);
    code->addLayout(codeRow);
    blocks->addWidget(m_codeBlock);
    blocks->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("voucherSaleScroll"));
    // Set after the content has its layout, which Qt requires here for the content to be shown
    // properly.
    scroll->setWidget(content);
    // Lets the content follow the viewport's width. Together with the horizontal bar switched off,
    // long texts have to wrap, which is why the labels with sentences have word wrap on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->addWidget(scroll, 1);

    // Connected before loading starts: loadPaymentMethods() emits changed() ahead of its first
    // wait, and that signal shows the loading indicator.
    connect(m_sale, &VoucherSaleController::changed, this, &VoucherSaleView::render);
    connect(m_sale, &VoucherSaleController::notice, this, &VoucherSaleView::showNotice);
    // Lines can be added to or removed from the seat without the sale's state changing, and the
    // warning has to follow them.
    connect(&m_cart, &SeatSession::changed, this, &VoucherSaleView::render);
    // The first render sets what the constructor left open: visibility, chip variants, and the
    // busy button if a sale of this branch is already running.
    render();
    spawn(m_sale->loadPaymentMethods(), "VoucherSale");
}

// A running sale reaches this through the controller's notice signal; the copy button calls it
// directly.
void VoucherSaleView::showNotice(const OrderNotice& notice) { showOrderNotice(this, notice); }

ScreenTask VoucherSaleView::confirmReset()
{
    // Counted when the question opens. The text keeps this number even if the cart changes while
    // the dialog is shown.
    const int lines = int(m_cart.cartItems().size());
    auto* dialog = new AlertDialog(this, QStringLiteral("Warenkorb zurücksetzen?"),
                                   QStringLiteral("Es werden %1 Artikel auf dem Gutscheinverkauf gelöscht. Diese Aktion kann "
                                                  "nicht rückgängig gemacht werden.")
                                       .arg(lines));
    dialog->setObjectName(QStringLiteral("voucherResetDialog"));
    dialog->addAction(QStringLiteral("Abbrechen"), Overlay::Rejected)->setObjectName(QStringLiteral("voucherResetCancel"));
    MaterialButton* yes = dialog->addAction(QStringLiteral("Zurücksetzen"), Overlay::Accepted, true);
    yes->setObjectName(QStringLiteral("voucherResetConfirm"));
    yes->setColorRole(ColorRole::Danger);
    // Any other way out of the dialog counts as a no, so the cart is emptied on an explicit
    // confirmation alone.
    if (co_await dialog->exec() != Overlay::Accepted)
        co_return;
    co_await m_sale->resetCart();
}

// May run any number of times, since it sets each property from the state instead of toggling it.
// It leaves the text of the amount field alone, because rewriting it would disturb the cashier's
// typing.
void VoucherSaleView::render()
{
    const VoucherSaleState& s = m_sale->state();
    const int lines = int(m_cart.cartItems().size());
    // One line is enough, because the voucher seat is not meant to hold any.
    m_warning->setVisible(lines > 0);
    m_warningText->setText(QString::number(lines) +
                           QStringLiteral(" Artikel wurden versehentlich auf den Gutscheinverkauf gebucht. Bitte zurücksetzen."));
    // Prevents a second tap during a reset; the controller refuses one as well.
    m_reset->setEnabled(!s.resetting);

    // Any type other than the percentage one is shown as a value voucher, so exactly one of the
    // two chips is filled.
    const bool percentage = s.type == order::kPercentageVoucher;
    setChosen(m_valueChip, !percentage);
    setChosen(m_percentChip, percentage);
    // Just the caption and the hint change with the type. The typed amount is kept: 50.00 entered
    // as euros stands as 50 percent after the switch.
    m_amountLabel->setText(percentage ? QStringLiteral("Rabatt (%)") : QStringLiteral("Betrag (€)"));
    m_amount->setHint(percentage ? QStringLiteral("10") : QStringLiteral("50.00"));

    m_methodsLoading->setVisible(s.loadingPaymentMethods);
    m_methodBox->setVisible(!s.loadingPaymentMethods);
    // The first function makes a chip and the second fills one for its method, so chips can be
    // kept when the list changes instead of being rebuilt.
    syncTiles(m_methodChips, s.paymentMethods,
              [this] {
                  auto* b = chip(QString(), m_methodBox);
                  // The id is read from the property at the click and not captured here, because
                  // the same chip may stand for another method after a later render.
                  connect(b, &QAbstractButton::clicked, this,
                          [this, b] { m_sale->selectPaymentMethod(b->property("methodId").toString()); });
                  // The new chip is not in the list yet, so the list's size is its index. With
                  // four chips present the fifth gets index 4, which is row 1, column 1 in a grid
                  // of three columns.
                  const int i = int(m_methodChips.size());
                  m_methodGrid->addWidget(b, i / 3, i % 3);
                  return b;
              },
              [&s](MaterialButton* b, const PaymentMethod& method, size_t) {
                  b->setObjectName(QStringLiteral("voucherMethod-") + method.id);
                  // Must be renewed on every fill, as the click handler above takes its method
                  // from it.
                  b->setProperty("methodId", method.id);
                  b->setText(method.name);
                  // Compared by id, since the state holds the chosen method as its own copy.
                  // Without a choice all chips stay outlined.
                  setChosen(b, s.selectedPaymentMethod && s.selectedPaymentMethod->id == method.id);
              });

    // The three settings follow the branch's run and not a click on this button, so a sale begun
    // on an earlier screen also blocks it until printing has ended.
    m_sell->setEnabled(!s.selling);
    m_sell->setLoading(s.selling);
    m_sell->setText(s.selling ? QStringLiteral("Verkauf läuft...") : QStringLiteral("Gutschein verkaufen"));

    // Depends on whether a code was adopted, not on its text. The label is emptied while there is
    // none.
    m_codeBlock->setVisible(s.soldCode.has_value());
    m_code->setText(s.soldCode.value_or(QString()));
}

}  // namespace vpos
