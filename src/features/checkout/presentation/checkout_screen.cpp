/*
 * Shows the till's payment screen and keeps it in step with a CheckoutController, which holds the
 * state of the checkout. The constructor builds the widgets once; taps and typed text go to the
 * controller, its changed signal calls render(), and render() writes the state back into the
 * widgets, so it has to bear being run again at any time. One of five stages stands in the stacked
 * widget, and the choosing stage is refreshed only while it is the one shown. resizeEvent switches
 * that stage between two cards side by side and two cards stacked, then renders again.
 */
#include "features/checkout/presentation/checkout_screen.h"

#include "core/providers/customer_provider.h"
#include "core/state/provider.h"
#include "core/utils/async.h"
#include "features/checkout/models/checkout_rules.h"
#include "features/checkout/presentation/checkout_format.h"
#include "features/checkout/presentation/checkout_widgets.h"
#include "features/checkout/presentation/customer_picker_dialog.h"
#include "features/checkout/presentation/send_options_dialog.h"
#include "shared/routing/app_router.h"
#include "shared/screen/reused_tiles.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/icon_label.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/snackbar_utils.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

namespace {

// Width in pixels from which the two cards stand side by side: 800 is wide, 799 is narrow.
constexpr int kWideFrom = 800;
const QColor kPayGreen(0x2E7D32);

// Without a parent the label belongs to nobody until a layout or a helper such as row() adopts it,
// so a caller that leaves the parent out has to place it.
QLabel* label(const QString& text, const char* objectName, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

// A page whose content stands in the middle: an icon over a text, and what
// the caller adds below them.
QVBoxLayout* iconPage(QWidget* page, const char* name, const char* icon, ColorRole role, int size, QLabel* text)
{
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    // Only the stretch above the content is added here. The caller has to close the page with a
    // second one, or the content sinks to the bottom instead of standing in the middle.
    layout->addStretch();
    layout->addWidget(iconLabel(icon, role, size, page), 0, Qt::AlignCenter);
    // The gap depends on the object name of the text, so the label must be named before it comes
    // here: checkoutSuccessTitle gets 24 pixels, checkoutErrorText gets 16. Renaming the success
    // title would quietly change its spacing.
    layout->addSpacing(text->objectName() == QLatin1String("checkoutSuccessTitle") ? 24 : 16);
    text->setParent(page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    return layout;
}

// The left widget takes the free width and the right one keeps its own at the far edge. Both
// become children of the new row in this order, which renderPreview relies on when it looks up the
// two labels of a tax row.
QWidget* row(QWidget* left, QWidget* right, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 1);
    layout->addWidget(right, 0, Qt::AlignRight);
    return w;
}

// Keeps a box that has just appeared in its scrolling panel in sight: the
// panel scrolls to it once the layouts have placed it, and again whenever the
// box or the panel's content moves or changes size after that (a line that
// appears above it, a text that wraps anew), until the cashier touches the
// screen or scrolls, the box hides, or another box is revealed there.
class PanelReveal : public QObject {
public:
    // The box is the parent, so the reveal goes when the box goes; nobody else has to keep or
    // delete it.
    PanelReveal(QWidget* box, QScrollArea* area) : QObject(box), m_box(box), m_area(area)
    {
        // One box at a time follows in a panel: the newest. The panel holds a
        // mark of the one that follows; an older reveal whose mark has gone
        // stops.
        for (QObject* mark : area->findChildren<QObject*>(markName(), Qt::FindDirectChildrenOnly))
            delete mark;
        // The mark belongs to the scroll area, not to this object, so that the next reveal in the
        // same panel can find and delete it. m_mark then turns null, which is how this object
        // learns that it has been replaced.
        m_mark = new QObject(area);
        m_mark->setObjectName(markName());
        m_content = area->widget();
        // The filters on the box and the content report their geometry; the one on the application
        // reports presses anywhere. An event of the box therefore arrives here twice, which
        // m_queued folds into one round.
        box->installEventFilter(this);
        m_content->installEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);  // the cashier's touches
        // actionTriggered comes from the cashier's handling of the bar and not from setValue, so
        // the scrolling that reveal() does itself does not end the following.
        connect(area->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &QObject::deleteLater);
        queue();
    }
    // The pointer is already null when a newer reveal or the end of the area has deleted the mark,
    // and deleting null does nothing. A newer reveal's mark is left alone.
    ~PanelReveal() override { delete m_mark; }

protected:
    // It only watches: the result is false for each event, so the tap that ends the following
    // still reaches the button under it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // The filter on the application sees the moves and resizes of every widget, so the
            // rest must be sorted out here.
            if (watched == m_box || watched == m_content)
                queue();
            break;
        case QEvent::Hide:
            // Qt also sends this event when a parent is hidden, so leaving the choosing stage ends
            // the following too.
            if (watched == m_box)
                deleteLater();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            // Deleted later, not at once, because this object's own event filter is still running.
            deleteLater();  // the cashier acts now: the panel stays where it is
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The constructor searches by this name and gives it to the new mark; both uses must agree.
    static QString markName() { return QStringLiteral("panelRevealMark"); }

    // False once a newer reveal has taken the mark away, the scroll area has gone, or the area
    // shows another content widget, in which case the box could no longer be mapped into the old
    // one.
    bool stillCurrent() const { return m_mark && m_area && m_area->widget() == m_content; }

    // Folds a burst of moves and resizes into one reveal, run when control is back in the event
    // loop. The timer is bound to this object, so nothing fires after its deletion.
    void queue()
    {
        if (m_queued)
            return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before reveal() runs: layout changes that reveal() itself sets off may then
            // queue another round. The rounds end once nothing moves any more.
            m_queued = false;
            reveal();
        });
    }

    void reveal()
    {
        if (!stillCurrent()) {
            deleteLater();
            return;
        }
        // A box that is not on screen has no settled place to scroll to. The reveal stays alive
        // and tries again at the next move or resize.
        if (!m_box->isVisible())
            return;
        // Nested panels settle over more than one pass (a wrapped text's
        // height follows the width the pass before gave it).
        for (int pass = 0; pass < 8; ++pass) {
            // Measured in the coordinates of the content, so that scrolling alone does not count
            // as a change.
            const QRect before(m_box->mapTo(m_content, QPoint(0, 0)), m_box->size());
            const QSize contentBefore = m_content->size();
            // Delivers the waiting layout requests now, for all receivers. Otherwise the panel
            // would scroll to where the box stood before the layouts ran.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A pass that changes neither the box nor the content means the layouts have settled;
            // the limit of 8 passes stops layouts that keep answering each other.
            if (QRect(m_box->mapTo(m_content, QPoint(0, 0)), m_box->size()) == before && m_content->size() == contentBefore)
                break;
        }
        // Leaves 8 pixels free above or below the box and no margin at the sides.
        m_area->ensureWidgetVisible(m_box, 0, 8);
    }

    // A plain pointer is enough for the box, since it is the parent of this object. The area, the
    // content and the mark can go earlier and are therefore held by QPointer, which turns null.
    QWidget* m_box;
    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_content;
    QPointer<QObject> m_mark;
    bool m_queued = false;
};

// Climbs to the nearest scroll area around the widget; without one nothing happens. The widget
// must already stand in its panel, since the search follows its parents.
void revealInPanel(QWidget* widget)
{
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // The result is not stored: the reveal belongs to the widget and ends itself.
            if (area->widget())
                new PanelReveal(widget, area);
            return;
        }
    }
}

// A hairline (or a thicker rule) between the parts of a card.
QFrame* rule(QWidget* parent, int height = 1)
{
    auto* r = new QFrame(parent);
    r->setObjectName(QStringLiteral("checkoutRule"));
    r->setFixedHeight(height);
    return r;
}

// A label whose text wraps between words.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// A label whose text stands in the middle.
QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("checkoutScroll"));
    area->setWidget(content);
    // The content follows the width of the panel, so its texts wrap and only its height scrolls.
    // This is why the horizontal bar can be switched off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// The button is made without a parent and has to be put into a layout by the caller. A null icon
// leaves it with text alone.
MaterialButton* button(const QString& text, const char* objectName, MaterialButton::Variant variant,
                       const char* icon = nullptr)
{
    auto* b = new MaterialButton(text);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setVariant(variant);
    if (variant != MaterialButton::Variant::Filled)
        b->setColorRole(ColorRole::Accent);  // readable on the dark theme's cards too
    if (icon)
        b->setIconName(QString::fromLatin1(icon));
    return b;
}

// A filled button in a colour of its own that means the same in both themes, with white text.
MaterialButton* colouredButton(const QString& text, const char* objectName, const char* icon, const QColor& color)
{
    MaterialButton* b = button(text, objectName, MaterialButton::Variant::Filled, icon);
    b->setColor(color);
    b->setForeground(Qt::white);
    return b;
}

// A card of the choosing stage, made in `page`: `content`, still empty,
// scrolls in it; `below` takes what stays in sight below it. The content is
// filled in its place: a subtree made apart and put in place afterwards is
// walked whole by the style sheet's style, for every level it goes into.
QFrame* scrollingCard(QWidget* page, QWidget* content, QVBoxLayout*& below)
{
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("checkoutCard"));
    below = new QVBoxLayout(card);
    below->setContentsMargins(1, 1, 1, 1);
    below->setSpacing(0);
    // The scroll area goes in first and takes the free height, so whatever the caller appends to
    // `below` keeps its own height underneath it.
    below->addWidget(scrolling(content, card), 1);
    return card;
}

// A strip across the screen: an icon in the warning colour beside a text.
QWidget* warningBanner(QWidget* parent, const char* name, const char* icon, QLabel* text)
{
    auto* banner = new QWidget(parent);
    banner->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(iconLabel(icon, ColorRole::Warning, 22));
    row->addWidget(wrapped(text), 1);
    return banner;
}

// A question of the checkout as a dialog over the screen's window; no when
// the screen goes meanwhile.
QCoro::Task<bool> askInDialog(QPointer<QWidget> screen, CheckoutQuestion question)
{
    // The screen may already be gone when the question arrives; the dialog then has no window to
    // stand over and the answer is no.
    if (!screen)
        co_return false;
    auto* dialog = new AlertDialog(screen, question.title, question.message);
    dialog->addAction(question.cancelLabel, 0)->setObjectName(QStringLiteral("checkoutQuestionCancel"));
    dialog->addAction(question.confirmLabel, 1, true)->setObjectName(QStringLiteral("checkoutQuestionConfirm"));
    const int answer = co_await dialog->exec();
    // The screen can also go while the dialog is open, so the pointer is checked again after the
    // wait. Only code 1, the confirm button, counts as yes; cancel gives 0.
    co_return screen && answer == 1;
}

// Info leaves the switch and takes the blue at the end, as would a value outside the enumeration.
QColor toastColor(CheckoutToastKind kind)
{
    switch (kind) {
    case CheckoutToastKind::success: return QColor(0x4CAF50);
    case CheckoutToastKind::error: return QColor(0xF44336);
    case CheckoutToastKind::warning: return QColor(0xFF9800);
    case CheckoutToastKind::info: break;
    }
    return QColor(0x2196F3);
}

}  // namespace

// The order of the steps matters: the controller comes before the widgets that connect to it, the
// stack before the pages that take it as parent, and the widgets before the first render().
CheckoutScreen::CheckoutScreen(const QString& branchId, const QString& seatId, bool split, QWidget* parent)
    : QWidget(parent), m_branchId(branchId), m_seatId(seatId), m_split(split)
{
    setObjectName(QStringLiteral("CheckoutScreen"));
    // Made first because the builders below connect buttons straight to it.
    m_checkout = new CheckoutController(branchId, seatId, split, state::ProviderContainer::current(), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    m_mayExistBanner = warningBanner(this, "checkoutInvoiceMayExist", "warning",
                                     label(QStringLiteral("Der Server hat auf die letzte Buchung nicht geantwortet. Die "
                                                          "Rechnung wurde möglicherweise trotzdem erstellt - bitte zuerst in "
                                                          "den Bestellungen prüfen, bevor Sie erneut kassieren."),
                                           "checkoutInvoiceMayExistText"));
    column->addWidget(m_mayExistBanner);

    // A card payment taken whose invoice does not exist yet.
    m_approvalText = label(QString(), "checkoutCardApprovalText");
    // The text stays empty here; render() writes it from the approved payment.
    m_approvalBanner = warningBanner(this, "checkoutCardApproval", "credit_card", m_approvalText);
    // The cast holds because warningBanner() lays its strip out with a QHBoxLayout. The two
    // buttons are appended after the text, which takes the free width.
    auto* approval = static_cast<QHBoxLayout*>(m_approvalBanner->layout());
    auto* resend = button(QStringLiteral("Rechnung erneut senden"), "checkoutCardResend", MaterialButton::Variant::Filled, "refresh");
    auto* discard = button(QStringLiteral("Verwerfen"), "checkoutCardDiscard", MaterialButton::Variant::Outlined);
    connect(resend, &QAbstractButton::clicked, this, [this] { spawn(m_checkout->resendApprovedCardPayment(), "CheckoutScreen"); });
    connect(discard, &QAbstractButton::clicked, this, [this] { discardCardApproval(); });
    approval->addWidget(resend, 0, Qt::AlignVCenter);
    approval->addWidget(discard, 0, Qt::AlignVCenter);
    column->addWidget(m_approvalBanner);
    // The controller keeps this callback, so it carries a QPointer instead of a bare screen
    // pointer; a question asked after the screen has closed is answered with no.
    m_checkout->setAsk([screen = QPointer<QWidget>(this)](CheckoutQuestion question) {
        return askInDialog(screen, std::move(question));
    });

    m_stages = new QStackedWidget(this);
    m_stages->setObjectName(QStringLiteral("checkoutStages"));
    // The order of the pages has no meaning, because render() picks a stage by its widget and not
    // by its index.
    m_stages->addWidget(m_loading = buildLoading());
    m_stages->addWidget(m_error = buildError());
    m_stages->addWidget(m_processing = buildProcessing());
    m_stages->addWidget(m_success = buildSuccess());
    m_stages->addWidget(m_choosing = buildChoosing());
    column->addWidget(m_stages, 1);

    // Connected only now that the pages exist, since render() writes to widgets of several of
    // them.
    connect(m_checkout, &CheckoutController::changed, this, &CheckoutScreen::render);
    connect(m_checkout, &CheckoutController::toastRequested, this, &CheckoutScreen::showToast);
    connect(m_checkout, &CheckoutController::navigationRequested, this, &CheckoutScreen::navigate);
    // The state holds just the id of the assigned customer. When the customer store changes, the
    // name shown for that id has to be looked up again.
    state::ProviderContainer::current().watch(customerProvider, this, [this](const auto&) { render(); });

    // Renders the initial state before start(), and start() comes last so that whatever it signals
    // finds its receivers connected.
    render();
    m_checkout->start();
}

CheckoutScreen::~CheckoutScreen() = default;

// --- building ---------------------------------------------------------------------------

QWidget* CheckoutScreen::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("checkoutHeader"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    m_back = button(QString(), "checkoutBack", MaterialButton::Variant::Text, "arrow_back");
    // Replaces the accent colour that button() gives to text buttons.
    m_back->setColorRole(ColorRole::Text);
    // The button carries an icon and no text, so a screen reader needs this name.
    m_back->setAccessibleName(QStringLiteral("Zurück"));
    m_back->setVerticalPadding(10);
    // The screen does not decide where back leads; the controller does, both here and for the
    // button of the error page.
    connect(m_back, &QAbstractButton::clicked, m_checkout, &CheckoutController::handleBack);
    layout->addWidget(m_back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(label(QStringLiteral("Kasse"), "checkoutTitle"));
    m_subtitle = label(QStringLiteral("Kasse"), "checkoutSubtitle");
    titles->addWidget(m_subtitle);
    layout->addLayout(titles, 1);
    return header;
}

QWidget* CheckoutScreen::buildLoading()
{
    auto* page = new QWidget(m_stages);
    page->setObjectName(QStringLiteral("checkoutLoading"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new LoadingIndicator(page, 40), 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QWidget* CheckoutScreen::buildError()
{
    auto* page = new QWidget(m_stages);
    // Empty until render() fills in the error; iconPage() needs the label and its name beforehand.
    m_errorText = label(QString(), "checkoutErrorText");
    QVBoxLayout* layout = iconPage(page, "checkoutError", "error_outline", ColorRole::Danger, 64, m_errorText);
    layout->addSpacing(24);
    auto* back = button(QStringLiteral("Zurück"), "checkoutErrorBack", MaterialButton::Variant::Outlined);
    connect(back, &QAbstractButton::clicked, m_checkout, &CheckoutController::handleBack);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QWidget* CheckoutScreen::buildProcessing()
{
    auto* page = new QWidget(m_stages);
    page->setObjectName(QStringLiteral("checkoutProcessing"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("checkoutProcessingCard"));
    card->setMaximumWidth(460);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    layout->addWidget(new LoadingIndicator(card, 40), 0, Qt::AlignCenter);
    layout->addSpacing(24);
    layout->addWidget(centred(label(QStringLiteral("Zahlung wird verarbeitet"), "checkoutProcessingTitle", card)));
    // render() writes the current step here and hides the label while there is none, leaving the
    // title and the request to wait.
    m_statusText = wrapped(centred(label(QString(), "checkoutStatusText", card)));
    layout->addSpacing(16);
    layout->addWidget(m_statusText);
    layout->addSpacing(16);
    layout->addWidget(centred(label(QStringLiteral("Bitte warten Sie..."), "checkoutProcessingWait", card)));
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignCenter);
    outer->addStretch();
    return page;
}

QWidget* CheckoutScreen::buildSuccess()
{
    auto* page = new QWidget(m_stages);
    QVBoxLayout* layout = iconPage(page, "checkoutSuccess", "check_circle", ColorRole::Accent, 80,
                                   label(QStringLiteral("Zahlung erfolgreich!"), "checkoutSuccessTitle"));

    // A voucher that could not be redeemed for the new invoice waits here.
    m_redemption = new QFrame(page);
    m_redemption->setObjectName(QStringLiteral("checkoutRedemption"));
    // With a fixed width the height of the wrapped message is settled as well; the message names
    // the code, the amount and the error and can run over several lines.
    m_redemption->setFixedWidth(520);
    auto* box = new QVBoxLayout(m_redemption);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(12);
    m_redemptionText = wrapped(label(QString(), "checkoutRedemptionText", m_redemption));
    box->addWidget(m_redemptionText);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_redeemRetry = button(QStringLiteral("Erneut einlösen"), "checkoutRedeemRetry", MaterialButton::Variant::Filled, "refresh");
    m_redeemSkip = button(QStringLiteral("Ohne Einlösung weiter"), "checkoutRedeemSkip", MaterialButton::Variant::Outlined);
    connect(m_redeemRetry, &QAbstractButton::clicked, this, [this] { spawn(m_checkout->retryVoucherRedemption(), "CheckoutScreen"); });
    connect(m_redeemSkip, &QAbstractButton::clicked, this,
            [this] { spawn(m_checkout->continueWithoutVoucherRedemption(), "CheckoutScreen"); });
    actions->addWidget(m_redeemRetry, 1);
    actions->addWidget(m_redeemSkip, 1);
    box->addLayout(actions);
    layout->addSpacing(24);
    // Centred between stretches: an aligned item would lose the height its
    // wrapped text needs.
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(m_redemption);
    centred->addStretch();
    layout->addLayout(centred);

    layout->addSpacing(48);
    // Hidden while a failed redemption waits, so that the cashier first decides about the voucher
    // and does not leave through this button.
    m_successHome = button(QStringLiteral("Zurück zur Übersicht"), "checkoutSuccessHome", MaterialButton::Variant::Filled);
    connect(m_successHome, &QAbstractButton::clicked, this, [this] { navigate(routes::map(m_branchId)); });
    layout->addWidget(m_successHome, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QWidget* CheckoutScreen::buildChoosing()
{
    auto* page = new QWidget(m_stages);
    page->setObjectName(QStringLiteral("checkoutChoosing"));
    // The preview is added first and the direction runs from right to left, so it stands on the
    // right with the choices on its left. The builders lay out the wide form; arrange() does
    // nothing while m_wide is unchanged, so the initial value of m_wide has to agree with this.
    m_arrangement = new QBoxLayout(QBoxLayout::RightToLeft, page);
    m_arrangement->setContentsMargins(16, 16, 16, 16);
    m_arrangement->setSpacing(16);
    m_previewCard = buildPreview(page);
    m_actionsCard = buildActions(page);
    m_arrangement->addWidget(m_previewCard, 6);
    m_arrangement->addWidget(m_actionsCard, 4);
    return page;
}

QWidget* CheckoutScreen::buildPreview(QWidget* page)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkoutPreviewContent"));
    QVBoxLayout* cardLayout = nullptr;
    QFrame* card = scrollingCard(page, content, cardLayout);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // The seat's name over a rule; the compact preview goes without.
    m_seatHeader = new QWidget(content);
    auto* seatHeader = new QVBoxLayout(m_seatHeader);
    seatHeader->setContentsMargins(0, 0, 0, 12);
    seatHeader->setSpacing(16);
    m_seatName = label(QStringLiteral("Tisch"), "checkoutSeatName", m_seatHeader);
    seatHeader->addWidget(m_seatName);
    seatHeader->addWidget(rule(m_seatHeader));
    layout->addWidget(m_seatHeader);
    // Left empty here; renderPreview() adds a tile per cart line. The list of tax rows below is
    // filled the same way.
    m_lineList = new QVBoxLayout;
    m_lineList->setSpacing(10);
    layout->addLayout(m_lineList);
    layout->addSpacing(12);
    layout->addWidget(rule(content));
    layout->addSpacing(12);
    m_subtotal = label(QString(), "checkoutSubtotal", content);
    m_subtotalLabel = label(QStringLiteral("Zwischensumme:"), "checkoutSumLabel", content);
    layout->addWidget(row(m_subtotalLabel, m_subtotal, content));
    m_taxList = new QVBoxLayout;
    m_taxList->setContentsMargins(0, 6, 0, 6);
    m_taxList->setSpacing(2);
    layout->addLayout(m_taxList);
    m_voucherRowLabel = label(QString(), "checkoutSumLabel", content);
    m_voucherRowAmount = label(QString(), "checkoutVoucherAmount", content);
    // The row is kept and hidden rather than removed, so render() can show it as soon as a voucher
    // amount is set.
    m_voucherRow = row(m_voucherRowLabel, m_voucherRowAmount, content);
    m_voucherRow->setObjectName(QStringLiteral("checkoutVoucherRow"));
    layout->addWidget(m_voucherRow);
    layout->addSpacing(6);
    layout->addWidget(rule(content, 2));
    layout->addSpacing(12);
    m_totalBox = new QFrame(content);
    m_totalBox->setObjectName(QStringLiteral("checkoutTotalBox"));
    auto* totalLayout = new QHBoxLayout(m_totalBox);
    totalLayout->setContentsMargins(16, 16, 16, 16);
    totalLayout->addWidget(label(QStringLiteral("GESAMT"), "checkoutTotalLabel", m_totalBox), 1);
    m_total = label(QString(), "checkoutTotal", m_totalBox);
    totalLayout->addWidget(m_total);
    // One total box moves between this slot and the narrow one, so there is a single total label
    // to fill. It starts here, in the scrolling content.
    m_totalSlotWide = new QVBoxLayout;
    m_totalSlotWide->setContentsMargins(0, 0, 0, 0);
    m_totalSlotWide->addWidget(m_totalBox);
    layout->addLayout(m_totalSlotWide);
    m_methodBox = new QFrame(content);
    m_methodBox->setObjectName(QStringLiteral("checkoutMethodBox"));
    auto* methodLayout = new QHBoxLayout(m_methodBox);
    methodLayout->setContentsMargins(10, 10, 10, 10);
    methodLayout->setSpacing(8);
    m_methodIcon = new QLabel(m_methodBox);
    // The same 20 pixels at which renderPreview() draws the icon.
    m_methodIcon->setFixedSize(20, 20);
    methodLayout->addWidget(m_methodIcon);
    // The pixmap holds the colour it was drawn with, so a change of theme has to draw it again.
    theme::onChange(m_methodIcon, [this] { render(); });
    m_methodText = label(QString(), "checkoutMethodText", m_methodBox);
    methodLayout->addWidget(m_methodText, 1);
    layout->addSpacing(12);
    layout->addWidget(m_methodBox);
    layout->addStretch();

    // Narrow, the total stays in sight under the lines.
    m_totalSlotNarrow = new QVBoxLayout;
    // This slot lies in the card's own layout, outside the scroll area. arrange() puts the total
    // box into it on a narrow screen.
    m_totalSlotNarrow->setContentsMargins(24, 8, 24, 16);
    cardLayout->addLayout(m_totalSlotNarrow);
    return card;
}

QWidget* CheckoutScreen::buildActions(QWidget* page)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkoutActionsContent"));
    QVBoxLayout* cardLayout = nullptr;
    QFrame* card = scrollingCard(page, content, cardLayout);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    m_specialBanner = new QFrame(content);
    m_specialBanner->setObjectName(QStringLiteral("checkoutSpecialBanner"));
    auto* banner = new QHBoxLayout(m_specialBanner);
    banner->setContentsMargins(16, 16, 16, 16);
    banner->setSpacing(12);
    banner->addWidget(iconLabel("card_giftcard", ColorRole::Text, 28, m_specialBanner));
    auto* bannerText = new QVBoxLayout;
    bannerText->addWidget(label(QStringLiteral("Sonderbuchung"), "checkoutSpecialTitle", m_specialBanner));
    bannerText->addWidget(wrapped(label(QStringLiteral("Wird nicht abgerechnet — nur als Warenausgang erfasst."),
                                        "checkoutSpecialNote", m_specialBanner)));
    banner->addLayout(bannerText, 1);
    layout->addWidget(m_specialBanner);

    // Groups the title, the chips, the split, the voucher and the customer, so that one call in
    // renderChips() hides them together for a special order.
    m_paymentChoice = new QWidget(content);
    auto* choice = new QVBoxLayout(m_paymentChoice);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(0);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    m_methodTitle = label(QStringLiteral("Zahlungsart"), "checkoutSectionTitle", m_paymentChoice);
    title->addWidget(m_methodTitle);
    m_methodRequired = label(QStringLiteral("*"), "checkoutRequired", m_paymentChoice);
    title->addWidget(m_methodRequired);
    title->addStretch();
    choice->addLayout(title);
    // A widget and not a plain spacing, because a spacing in the layout could not be hidden
    // together with the title.
    m_methodTitleGap = new QWidget(m_paymentChoice);
    m_methodTitleGap->setFixedHeight(16);
    choice->addWidget(m_methodTitleGap);
    m_chipBox = new QWidget(m_paymentChoice);
    m_chipBox->setObjectName(QStringLiteral("checkoutChips"));
    // As many chips in a row as the width takes, further rows below.
    auto* chips = new FlowLayout(m_chipBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(10);
    chips->setFillRows(true);
    // This chip stands apart from m_chips, as it is no payment method. It is not laid out here;
    // renderChips() puts it behind the others.
    m_voucherChip = new PaymentChip(m_chipBox);
    m_voucherChip->setObjectName(QStringLiteral("voucherChip"));
    m_voucherChip->setFace(QStringLiteral("redeem"), QStringLiteral("Gutschein"), false);
    // The chip works as a toggle: an open code field or an applied amount is cleared, otherwise
    // the field opens. The state is read at the tap, not captured, so it is the current one.
    connect(m_voucherChip, &QAbstractButton::clicked, this, [this] {
        const CheckoutState& s = m_checkout->state();
        if (s.voucherInputShown || s.voucherAmount > 0)
            m_checkout->clearVoucher();
        else
            m_checkout->showVoucherInput();
    });
    choice->addWidget(m_chipBox);
    m_methodHint = label(QStringLiteral("Bitte wählen Sie eine Zahlungsart"), "checkoutMethodHint", m_paymentChoice);
    choice->addSpacing(8);
    choice->addWidget(m_methodHint);
    choice->addWidget(buildSplitSection());
    choice->addWidget(buildVoucherSection());
    choice->addSpacing(20);
    choice->addWidget(rule(m_paymentChoice));
    choice->addSpacing(20);

    // The customer of the bill.
    auto* customer = new TapFrame(m_paymentChoice);
    customer->setObjectName(QStringLiteral("customerRow"));
    connect(customer, &TapFrame::tapped, this, [this] { showCustomerSelection(); });
    customer->setCursor(Qt::PointingHandCursor);
    auto* customerLayout = new QHBoxLayout(customer);
    customerLayout->setContentsMargins(16, 12, 8, 12);
    customerLayout->setSpacing(12);
    customerLayout->addWidget(iconLabel("person", ColorRole::Icon, 20, customer));
    m_customerName = label(QStringLiteral("Kunde auswählen"), "customerName", customer);
    customerLayout->addWidget(m_customerName, 1);
    m_customerClear = button(QString(), "customerClear", MaterialButton::Variant::Text, "close");
    m_customerClear->setAccessibleName(QStringLiteral("Kunde entfernen"));
    m_customerClear->setVerticalPadding(6);
    m_customerClear->setColorRole(ColorRole::Icon);
    connect(m_customerClear, &QAbstractButton::clicked, this, [this] { m_checkout->setAssignedCustomer(std::nullopt); });
    customerLayout->addWidget(m_customerClear);
    // Kept as a member because renderButtons() controls the visibility of this row.
    m_customerRow = customer;
    choice->addWidget(customer);
    choice->addSpacing(20);
    layout->addWidget(m_paymentChoice);
    layout->addStretch();

    // The buttons stay in sight under the choices, however long they get.
    auto* buttons = buildButtons();
    buttons->setObjectName(QStringLiteral("checkoutButtons"));
    // buildButtons() sets no margins of its own; the distance to the edges of the card is given
    // here.
    buttons->layout()->setContentsMargins(24, 12, 24, 24);
    cardLayout->addWidget(buttons);
    return card;
}

QWidget* CheckoutScreen::buildSplitSection()
{
    // Made without a parent; the layout that receives the section adopts it.
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(0);
    m_splitSwitch = new ToggleSwitch(QStringLiteral("Split-Zahlung"), section);
    m_splitSwitch->setObjectName(QStringLiteral("splitSwitch"));
    // Uses clicked, which follows a tap but not setChecked(). renderSplit() can therefore set the
    // switch from the state without sending the value back to the controller.
    connect(m_splitSwitch, &QAbstractButton::clicked, this, [this](bool on) { m_checkout->setSplitPayment(on); });
    layout->addWidget(m_splitSwitch);

    m_splitEditor = new QFrame(section);
    m_splitEditor->setObjectName(QStringLiteral("splitEditor"));
    auto* editor = new QVBoxLayout(m_splitEditor);
    editor->setContentsMargins(12, 12, 12, 12);
    editor->setSpacing(12);
    // Holds one row per split entry, made and reused by renderSplit().
    m_splitList = new QVBoxLayout;
    m_splitList->setSpacing(12);
    editor->addLayout(m_splitList);
    auto* add = button(QStringLiteral("Zahlung hinzufügen"), "splitAdd", MaterialButton::Variant::Outlined, "add");
    add->setVerticalPadding(10);
    connect(add, &QAbstractButton::clicked, m_checkout, &CheckoutController::addSplitEntry);
    m_splitRest = label(QString(), "splitRest", m_splitEditor);
    editor->addWidget(row(add, m_splitRest, m_splitEditor));
    m_splitTotal = label(QString(), "splitTotal", m_splitEditor);
    editor->addWidget(m_splitTotal);
    layout->addSpacing(8);
    layout->addWidget(m_splitEditor);
    return section;
}

QWidget* CheckoutScreen::buildVoucherSection()
{
    m_voucherSection = new QWidget;
    auto* layout = new QVBoxLayout(m_voucherSection);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label(QStringLiteral("Gutschein"), "checkoutSubsectionTitle", m_voucherSection));
    auto* entry = new QHBoxLayout;
    entry->setSpacing(12);
    m_voucherCode = new MaterialTextField(m_voucherSection);
    m_voucherCode->setObjectName(QStringLiteral("voucherCode"));
    m_voucherCode->setLabel(QStringLiteral("Code eingeben"));
    m_voucherCode->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    // Sends each edit to the controller. renderVoucher() writes the code back with signals
    // blocked, which keeps the two from calling each other in a circle.
    connect(m_voucherCode, &MaterialTextField::textChanged, m_checkout, &CheckoutController::setVoucherCode);
    // Submitting the field and pressing the button below start the same check.
    connect(m_voucherCode, &MaterialTextField::submitted, this, [this] { spawn(m_checkout->validateVoucher(), "CheckoutScreen"); });
    m_voucherValidate = button(QStringLiteral("Prüfen"), "voucherValidate", MaterialButton::Variant::Filled);
    m_voucherValidate->setSpinnerDiameter(18);
    connect(m_voucherValidate, &QAbstractButton::clicked, this, [this] { spawn(m_checkout->validateVoucher(), "CheckoutScreen"); });
    entry->addWidget(m_voucherCode, 1);
    // Keeps the button at the upper edge of the field, whatever height the field takes.
    entry->addWidget(m_voucherValidate, 0, Qt::AlignTop);
    layout->addLayout(entry);

    m_voucherApplied = new QFrame(m_voucherSection);
    m_voucherApplied->setObjectName(QStringLiteral("voucherApplied"));
    auto* applied = new QVBoxLayout(m_voucherApplied);
    applied->setContentsMargins(12, 12, 12, 12);
    applied->setSpacing(6);
    m_voucherAppliedCode = label(QString(), "voucherAppliedCode", m_voucherApplied);
    // On a narrow panel the code wraps; the button keeps its whole label.
    m_voucherAppliedCode->setWordWrap(true);
    auto* remove = button(QStringLiteral("Entfernen"), "voucherRemove", MaterialButton::Variant::Text);
    remove->setVerticalPadding(6);
    remove->setSizePolicy(QSizePolicy::Fixed, remove->sizePolicy().verticalPolicy());
    connect(remove, &QAbstractButton::clicked, m_checkout, &CheckoutController::clearVoucher);
    applied->addWidget(row(m_voucherAppliedCode, remove, m_voucherApplied));
    m_voucherAppliedDetails = label(QString(), "voucherAppliedDetails", m_voucherApplied);
    // Set explicitly because renderVoucher() joins the details with line breaks, small print and
    // bold tags.
    m_voucherAppliedDetails->setTextFormat(Qt::RichText);
    applied->addWidget(m_voucherAppliedDetails);
    layout->addSpacing(4);
    layout->addWidget(m_voucherApplied);
    return m_voucherSection;
}

QWidget* CheckoutScreen::buildButtons()
{
    // Three groups share this box: the ways to pay, the two buttons of a deposit return, and the
    // one button of any other special order. renderButtons() shows exactly one of them.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_payButtons = new QWidget(box);
    auto* pay = new QVBoxLayout(m_payButtons);
    pay->setContentsMargins(0, 0, 0, 0);
    pay->setSpacing(10);
    // Dark green in both themes: white text stays readable on it.
    m_payPrint = colouredButton(QStringLiteral("Bon drucken"), "payPrint", "print", kPayGreen);
    pay->addWidget(m_payPrint);
    // The smaller ways to pay share a row while the panel is wide enough for
    // their whole labels and wrap into further rows on a narrow one.
    auto* moreBox = new QWidget(m_payButtons);
    moreBox->setObjectName(QStringLiteral("payMore"));
    auto* more = new FlowLayout(moreBox);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(8);
    more->setFillRows(true);
    m_payQr = button(QStringLiteral("QR Code"), "payQr", MaterialButton::Variant::Outlined, "qr_code");
    m_payA4 = button(QStringLiteral("A4"), "payA4", MaterialButton::Variant::Outlined, "description");
    m_paySend = button(QStringLiteral("Senden"), "paySend", MaterialButton::Variant::Outlined, "send");
    for (MaterialButton* b : {m_payQr, m_payA4, m_paySend})
        more->addWidget(b);
    pay->addWidget(moreBox);
    // Makes a click handler for one receipt choice. The handler stores only the pointer, so the
    // choice has to be a string literal, which lives as long as the program.
    const auto payWith = [this](const char* choice) {
        return [this, choice] { spawn(m_checkout->processPayment(QString::fromLatin1(choice)), "CheckoutScreen"); };
    };
    connect(m_payPrint, &QAbstractButton::clicked, this, payWith("print"));
    connect(m_payQr, &QAbstractButton::clicked, this, payWith("qr"));
    connect(m_payA4, &QAbstractButton::clicked, this, payWith("a4-print"));
    // Unlike the other three, this button does not pay at once: the dialog first asks for the
    // channel, which then takes the place of the receipt choice.
    connect(m_paySend, &QAbstractButton::clicked, this, [this] { showSendOptions(); });
    layout->addWidget(m_payButtons);

    m_depositButtons = new QWidget(box);
    auto* deposit = new QVBoxLayout(m_depositButtons);
    deposit->setContentsMargins(0, 0, 0, 0);
    deposit->setSpacing(10);
    m_specialPrint = colouredButton(QStringLiteral("Bon drucken"), "specialPrint", "print", kPayGreen);
    m_specialFinish = button(QStringLiteral("Nur abschließen"), "specialFinish", MaterialButton::Variant::Outlined, "check");
    deposit->addWidget(m_specialPrint);
    deposit->addWidget(m_specialFinish);
    // Printing passes true; the other two special order buttons pass false and differ in label and
    // in when they are shown.
    connect(m_specialPrint, &QAbstractButton::clicked, this, [this] { spawn(m_checkout->processSpecialOrder(true), "CheckoutScreen"); });
    connect(m_specialFinish, &QAbstractButton::clicked, this, [this] { spawn(m_checkout->processSpecialOrder(false), "CheckoutScreen"); });
    layout->addWidget(m_depositButtons);

    m_specialSend = colouredButton(QStringLiteral("Absenden"), "specialSend", "send", QColor(0x673AB7));
    connect(m_specialSend, &QAbstractButton::clicked, this, [this] { spawn(m_checkout->processSpecialOrder(false), "CheckoutScreen"); });
    layout->addWidget(m_specialSend);
    return box;
}

// --- rendering --------------------------------------------------------------------------

void CheckoutScreen::render()
{
    const CheckoutState& s = m_checkout->state();
    // Cart and payment methods load separately, and the choices wait until both are there.
    const bool loading = s.cartLoading || s.paymentMethodsLoading;

    // While a payment runs, and after it has succeeded, the header offers no way back.
    m_back->setVisible(!s.processing && !s.checkoutSuccess);
    m_subtitle->setText(s.processing ? QStringLiteral("Wird verarbeitet...") : QStringLiteral("Kasse"));
    m_subtitle->setVisible(!s.checkoutSuccess);
    m_mayExistBanner->setVisible(s.invoiceMayExist && !s.processing);
    // Hidden during a running payment, which includes a resend started from this banner if the
    // controller marks it as processing, and after success.
    m_approvalBanner->setVisible(s.approvedCardPayment && !s.processing && !s.checkoutSuccess);
    if (s.approvedCardPayment) {
        const ApprovedCardPayment& paid = *s.approvedCardPayment;
        // The late text has three places and the other one two, so the arguments differ; a missing
        // receipt number shows as "-". The values go into arg() in one call, so a percent sign
        // with a digit inside the display name is not taken for a further place.
        m_approvalText->setText(
            paid.late ? QStringLiteral("%1: Die Zahlung über %2 wurde nachträglich am Terminal genehmigt (Beleg %3), eine "
                                       "Rechnung gibt es noch nicht. „Rechnung erneut senden“ bucht sie ohne neue "
                                       "Kartenzahlung; sonst bitte am Terminal stornieren.")
                            .arg(paid.displayName, checkout::moneyText(paid.amount), paid.receiptNumber.value_or(QStringLiteral("-")))
                      : QStringLiteral("%1: Die Kartenzahlung über %2 ist genehmigt, die Rechnung wurde aber nicht erstellt. "
                                       "„Rechnung erneut senden“ bucht sie ohne neue Kartenzahlung.")
                            .arg(paid.displayName, checkout::moneyText(paid.amount)));
    }

    // The first match wins, so the order is a ranking: success, loading, error, processing, and
    // choosing when none applies. If an error is set while processing is still true, the error
    // page shows.
    QWidget* stage = m_choosing;
    if (s.checkoutSuccess)
        stage = m_success;
    else if (loading)
        stage = m_loading;
    else if (s.errorText)
        stage = m_error;
    else if (s.processing)
        stage = m_processing;
    m_stages->setCurrentWidget(stage);

    // Written whatever the stage is, so the page already holds its text when it comes up.
    m_errorText->setText(s.errorText.value_or(QString()));
    m_statusText->setText(s.statusText);
    m_statusText->setVisible(!s.statusText.isEmpty());

    m_redemption->setVisible(s.failedRedemption.has_value());
    if (s.failedRedemption) {
        const FailedVoucherRedemption& r = *s.failedRedemption;
        m_redemptionText->setText(QStringLiteral("Der Gutschein %1 (%2) konnte nicht eingelöst werden: %3\nDie Rechnung ist "
                                                 "erstellt. Bitte die Einlösung erneut versuchen.")
                                      .arg(r.code, checkout::moneyText(r.amountUsed), r.error));
        // While a retry runs, its button shows the spinner and both buttons are locked, so neither
        // a second retry nor a skip can be started from here meanwhile.
        m_redeemRetry->setLoading(r.retrying);
        m_redeemRetry->setEnabled(!r.retrying);
        m_redeemSkip->setEnabled(!r.retrying);
    }
    m_successHome->setVisible(!s.failedRedemption);

    // The other stages skip this work. Nothing stale can show later, because the call that
    // switches to the choosing stage also fills it.
    if (stage == m_choosing) {
        renderPreview(s);
        renderChips(s);
        renderSplit(s);
        renderVoucher(s);
        renderButtons(s);
    }
}

void CheckoutScreen::renderPreview(const CheckoutState& s)
{
    m_seatName->setText(s.seat ? s.seat->name : QStringLiteral("Tisch"));
    m_seatHeader->setVisible(m_wide);
    // Without a cart the list is empty and the preview shows no lines.
    const std::vector<CartItem> lines = s.cart ? s.cart->items : std::vector<CartItem>{};
    // The first function makes a tile and the second fills it. Tiles are reused for other lines,
    // so whatever differs between lines has to be set in the second.
    syncTiles(m_lineTiles, lines,
              [this] {
                  auto* tile = new ReceiptLineTile;
                  m_lineList->addWidget(tile);
                  return tile;
              },
              [this](ReceiptLineTile* tile, const CartItem& line, size_t i) {
                  tile->setProperty("line", int(i));
                  // The second argument asks for the compact form on a narrow screen.
                  tile->setLine(line, !m_wide);
              });

    const CheckoutTotals totals = m_checkout->totals();
    m_subtotal->setText(checkout::moneyText(totals.net));
    m_subtotalLabel->setText(m_wide ? QStringLiteral("Zwischensumme:") : QStringLiteral("Zwischensumme"));
    // A row for every rate that carries tax; rates in ascending order.
    std::vector<TaxRateTotal> rates;
    // A rate of 0 and a rate whose tax comes to 0 get no row, while a negative tax does. With 190
    // cents at 19, 0 cents at 7 and a rate of 0, one row remains, "MwSt. 19%".
    for (const TaxRateTotal& rate : totals.taxByRate) {
        if (rate.rate > 0 && rate.tax != 0)
            rates.push_back(rate);
    }
    // Works on the copied list, so the controller's totals keep their own order.
    std::sort(rates.begin(), rates.end(), [](const TaxRateTotal& a, const TaxRateTotal& b) { return a.rate < b.rate; });
    syncTiles(m_taxRows, rates,
              [this] {
                  auto* name = new QLabel;
                  name->setObjectName(QStringLiteral("checkoutSumLabel"));
                  auto* amount = new QLabel;
                  amount->setObjectName(QStringLiteral("checkoutTaxAmount"));
                  QWidget* r = row(name, amount);
                  m_taxList->addWidget(r);
                  return r;
              },
              [this](QWidget* r, const TaxRateTotal& rate, size_t) {
                  // The labels come in the order in which row() adopted them: 0 is the name, 1 the
                  // amount.
                  const QList<QLabel*> labels = r->findChildren<QLabel*>();
                  // The name follows the rate because a reused row may stand for another rate now.
                  // A rate of 5.5 gives "checkoutTax-5,5".
                  r->setObjectName(QStringLiteral("checkoutTax-") + checkout::formatTaxRate(rate.rate));
                  labels.at(0)->setText(QStringLiteral("MwSt. ") + checkout::formatTaxRate(rate.rate) +
                                        (m_wide ? QStringLiteral("%:") : QStringLiteral("%")));
                  labels.at(1)->setText(checkout::moneyText(rate.tax));
              });

    m_voucherRow->setVisible(s.voucherAmount > 0);
    m_voucherRowLabel->setText(s.appliedVoucherCode ? QStringLiteral("Gutschein (%1)").arg(*s.appliedVoucherCode)
                                                    : QStringLiteral("Gutschein"));
    // The minus is put in front of the finished text, so 500 cents read "-€5,00"; a negative
    // amount given to moneyText would read "€-5,00".
    m_voucherRowAmount->setText(QStringLiteral("-") + checkout::moneyText(s.voucherAmount));
    // Takes the amount due from the controller instead of adding up the rows above, so it matches
    // the amounts shown in the split and voucher sections.
    m_total->setText(checkout::moneyText(m_checkout->amountDue()));
    // The narrow form leaves this box out, chosen method or not.
    m_methodBox->setVisible(m_wide && s.selectedPaymentMethod.has_value());
    if (s.selectedPaymentMethod) {
        m_methodText->setText(QStringLiteral("Zahlungsart: ") + s.selectedPaymentMethod->name);
        m_methodIcon->setPixmap(icons::pixmap(checkout::paymentIconName(*s.selectedPaymentMethod),
                                              theme::color(ColorRole::OnInfoContainer), 20));
    }
}

void CheckoutScreen::renderChips(const CheckoutState& s)
{
    const bool special = s.specialOrder;
    // On a wide screen a special order shows the banner in place of the payment choice. On a
    // narrow one the banner stays away and the payment choice remains.
    m_specialBanner->setVisible(special && m_wide);
    m_paymentChoice->setVisible(!special || !m_wide);
    // A split counts as a choice made, so neither the star nor the hint asks for a method then.
    const bool noChoice = !s.selectedPaymentMethod && !s.splitPayment;
    m_methodTitle->setVisible(m_wide);
    m_methodTitleGap->setVisible(m_wide);
    m_methodRequired->setVisible(noChoice && m_wide);
    m_methodHint->setVisible(noChoice && m_wide);

    QLayout* flow = m_chipBox->layout();
    const bool changed = syncTiles(m_chips, s.paymentMethods,
                                   [this] {
                                       auto* chip = new PaymentChip(m_chipBox);
                                       // The chip is reused for other methods, so the handler
                                       // reads the id from it at the tap instead of capturing a
                                       // method. An id that is no longer offered finds nothing and
                                       // the tap has no effect.
                                       connect(chip, &QAbstractButton::clicked, this, [this, chip] {
                                           if (const PaymentMethod* method = methodById(chip->property("methodId").toString()))
                                               m_checkout->selectPaymentMethod(*method);
                                       });
                                       // A child made after its parent is on screen stays hidden
                                       // until it is shown explicitly.
                                       chip->show();
                                       return chip;
                                   },
                                   [&s](PaymentChip* chip, const PaymentMethod& method, size_t) {
                                       chip->setObjectName(QStringLiteral("paymentChip-") + method.id);
                                       chip->setProperty("methodId", method.id);
                                       chip->setFace(QString::fromLatin1(checkout::paymentIconName(method)), method.name,
                                                     method.isDefault);
                                       // Compared by id, since the selected method in the state is
                                       // a copy of its own and not an entry of this list.
                                       chip->setSelected(s.selectedPaymentMethod && s.selectedPaymentMethod->id == method.id);
                                   });
    m_voucherChip->setSelected(s.voucherInputShown || s.voucherAmount > 0);
    // The additional one is the voucher chip: three methods make four items.
    const int count = int(m_chips.size()) + 1;
    // The count also catches the first run, when the voucher chip exists but has not been laid
    // out.
    if (changed || flow->count() != count) {
        // New chips would otherwise land behind the voucher chip, so the row is emptied and laid
        // out again in order.
        while (flow->count() > 0)
            delete flow->takeAt(0);  // the item, not its chip
        auto add = [flow](QWidget* chip) {
            chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // grows to fill its row
            flow->addWidget(chip);
        };
        for (PaymentChip* chip : m_chips)
            add(chip);
        add(m_voucherChip);  // the voucher comes last
    }
}

void CheckoutScreen::renderSplit(const CheckoutState& s)
{
    m_splitSwitch->setChecked(s.splitPayment);
    m_splitEditor->setVisible(s.splitPayment);
    // SumUp methods can be chosen as a single payment but are not offered in the rows of a split.
    std::vector<PaymentMethod> offered;
    for (const PaymentMethod& method : s.paymentMethods) {
        if (!method.isSumUp)
            offered.push_back(method);
    }
    // The last remaining entry cannot be removed, so a split keeps at least one row.
    const bool removable = s.splitEntries.size() > 1;
    syncTiles(m_splitRows, s.splitEntries,
              [this] {
                  auto* r = new SplitEntryRow;
                  // The row reports its index and a method id; the id is looked up again because
                  // the offered methods may have changed since the row was filled.
                  connect(r, &SplitEntryRow::methodChosen, this, [this](int index, const QString& id) {
                      if (const PaymentMethod* method = methodById(id))
                          m_checkout->setSplitEntryMethod(index, *method);
                  });
                  connect(r, &SplitEntryRow::amountTyped, m_checkout, &CheckoutController::setSplitEntryAmount);
                  connect(r, &SplitEntryRow::halfPressed, m_checkout, &CheckoutController::setSplitEntryToHalf);
                  connect(r, &SplitEntryRow::removePressed, m_checkout, &CheckoutController::removeSplitEntry);
                  m_splitList->addWidget(r);
                  return r;
              },
              [&](SplitEntryRow* r, const PaymentSplitEntry& entry, size_t i) { r->setEntry(int(i), entry, offered, removable); });
    // Exactly 0 shows in the accent colour. Any other rest, above or below zero, shows in the
    // danger colour.
    const Cents rest = m_checkout->splitRemaining();
    m_splitRest->setText(QStringLiteral("Rest: ") + checkout::moneyText(rest));
    theme::setTextRole(m_splitRest, rest == 0 ? ColorRole::Accent : ColorRole::Danger);
    m_splitTotal->setText(QStringLiteral("Gesamt: ") + checkout::moneyText(m_checkout->amountDue()));
}

void CheckoutScreen::renderVoucher(const CheckoutState& s)
{
    m_voucherSection->setVisible(s.voucherInputShown || s.voucherAmount > 0);
    // Written only when the texts differ: setting the same text again while the cashier types
    // could move the cursor. The blocker keeps the new text from returning to the controller as if
    // it had been typed.
    if (m_voucherCode->text() != s.voucherCode) {
        const QSignalBlocker quiet(m_voucherCode);
        m_voucherCode->setText(s.voucherCode);
    }
    m_voucherCode->setErrorText(s.voucherError.value_or(QString()));
    // The spinner and the lock belong together, so the button cannot start a second check while
    // one runs.
    m_voucherValidate->setLoading(s.voucherValidating);
    m_voucherValidate->setEnabled(!s.voucherValidating);
    // Has to be read before the next line changes it. It is true just for the render in which the
    // box goes from hidden to shown, so later renders do not scroll the panel again.
    const bool appearing = s.voucherAmount > 0 && m_voucherApplied->isHidden();
    m_voucherApplied->setVisible(s.voucherAmount > 0);
    m_voucherAppliedCode->setText(s.appliedVoucherCode ? QStringLiteral("Code: ") + *s.appliedVoucherCode
                                                       : QStringLiteral("Gutschein"));
    QStringList details{QStringLiteral("Einlösbar: ") + checkout::moneyText(s.voucherAmount)};
    // The remaining value is in euros while the other amounts here are in cents, so it is
    // converted first: 12.5 euros become 1250 cents and show as "€12,50".
    if (s.voucherRemainingValue)
        details << QStringLiteral("<small>Restguthaben: %1</small>").arg(checkout::moneyText(centsFromEuros(*s.voucherRemainingValue)));
    // Any type other than "percentage" is shown as "Wert"; without a type the line is left out.
    if (s.voucherType)
        details << QStringLiteral("<small>Typ: %1</small>")
                       .arg(*s.voucherType == QLatin1String("percentage") ? QStringLiteral("Prozent") : QStringLiteral("Wert"));
    details << QStringLiteral("<b>Restbetrag: %1</b>").arg(checkout::moneyText(m_checkout->amountDue()));
    m_voucherAppliedDetails->setText(details.join(QStringLiteral("<br>")));
    // Its lines never squeeze: the panel scrolls instead of cutting "Restbetrag".
    m_voucherAppliedDetails->ensurePolished();
    // Read after the new text is set and the style applied, since both determine the height. It is
    // set again at each render because the number of lines varies between two and four.
    m_voucherAppliedDetails->setMinimumHeight(m_voucherAppliedDetails->sizeHint().height());
    if (appearing)
        revealInPanel(m_voucherApplied);
}

void CheckoutScreen::renderButtons(const CheckoutState& s)
{
    std::optional<Customer> customer;
    // The store may not know the id yet; the row then shows its placeholder until a change of the
    // store renders the screen again.
    if (s.assignedCustomerId)
        customer = state::ProviderContainer::current().notifier(customerProvider)->getCustomerById(*s.assignedCustomerId);
    m_customerName->setText(customer ? customer->displayName() : QStringLiteral("Kunde auswählen"));
    theme::setTextRole(m_customerName, customer ? ColorRole::Text : ColorRole::TextMuted);
    m_customerClear->setVisible(customer.has_value());
    m_customerRow->setVisible(!s.specialOrder || !m_wide);

    const bool special = s.specialOrder;
    const bool depositReturn = m_checkout->isDepositReturn();
    // The three conditions exclude each other, so one group is visible: no special order, a
    // deposit return, or another special order.
    m_payButtons->setVisible(!special);
    m_depositButtons->setVisible(special && depositReturn);
    m_specialSend->setVisible(special && !depositReturn);
    // The four ways to pay are enabled by one rule and the three special order buttons by another,
    // whether or not their group is visible.
    const bool canPay = m_checkout->canPay();
    for (MaterialButton* b : {m_payPrint, m_payQr, m_payA4, m_paySend})
        b->setEnabled(canPay);
    const bool canBook = m_checkout->canBookSpecialOrder();
    for (MaterialButton* b : {m_specialPrint, m_specialFinish, m_specialSend})
        b->setEnabled(canBook);
}

ScreenTask CheckoutScreen::discardCardApproval()
{
    // The copy supplies the amount for the message. If the approval has gone by the time of the
    // tap, no question is asked.
    const std::optional<ApprovedCardPayment> paid = m_checkout->state().approvedCardPayment;
    if (!paid)
        co_return;
    auto* dialog = new AlertDialog(this, QStringLiteral("Kartenzahlung verwerfen?"),
                                   QStringLiteral("Nur verwerfen, wenn die Zahlung über %1 am Terminal storniert wurde. Sonst "
                                                  "ist der Betrag abgebucht, ohne dass eine Rechnung existiert.")
                                       .arg(checkout::moneyText(paid->amount)));
    dialog->addAction(QStringLiteral("Abbrechen"), 0)->setObjectName(QStringLiteral("checkoutQuestionCancel"));
    dialog->addAction(QStringLiteral("Verwerfen"), 1, true)->setObjectName(QStringLiteral("checkoutQuestionConfirm"));
    // Any answer other than the confirm code keeps the approval and with it the banner.
    if (co_await dialog->exec() == 1)
        m_checkout->discardApprovedCardPayment();
}

ScreenTask CheckoutScreen::showSendOptions()
{
    // An empty channel means that none was chosen, and then no payment starts.
    const QString channel = co_await SendOptionsDialog::choose(this);
    if (!channel.isEmpty())
        spawn(m_checkout->processPayment(channel), "CheckoutScreen");
}

ScreenTask CheckoutScreen::showCustomerSelection()
{
    // The store keeps its list and filter between pickers; it loads only
    // when there is nothing to show.
    const std::shared_ptr<CustomerNotifier> customers = state::ProviderContainer::current().notifier(customerProvider);
    // A filter that matches nobody leaves the list empty too and leads to a reload. If a load is
    // already running, the picker opens without waiting for it.
    if (customers->state().filteredCustomers.empty() && !customers->state().isLoading)
        co_await customers->loadCustomers();
    // The assigned customer is read after the wait, so the picker starts from the current one.
    auto* picker = new CustomerPickerDialog(this, m_checkout->state().assignedCustomerId);
    // An empty selection takes the customer off the bill, just as the clear button of the row
    // does.
    connect(picker, &CustomerPickerDialog::customerSelected, this, [this](const std::optional<Customer>& customer) {
        m_checkout->setAssignedCustomer(customer ? std::optional<QString>(customer->id) : std::nullopt);
    });
    co_await picker->exec();
}

// --- arrangement, toasts, navigation -----------------------------------------------------

void CheckoutScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= kWideFrom);
}

void CheckoutScreen::arrange(bool wide)
{
    // A window dragged wider sends many resize events; the work below is done only when the limit
    // of kWideFrom is crossed.
    if (wide == m_wide)
        return;
    // Set before render(), which reads it for the labels, the compact tiles and the parts hidden
    // on a narrow screen.
    m_wide = wide;
    // Wide: the choices beside the preview. Narrow: the preview above a
    // panel of the choices.
    m_arrangement->setDirection(wide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    // Wide, the preview gets 6 of 10 parts of the free width; narrow, 2 of 5 parts of the free
    // height, so the choices have more room there.
    m_arrangement->setStretchFactor(m_previewCard, wide ? 6 : 2);
    m_arrangement->setStretchFactor(m_actionsCard, wide ? 4 : 3);
    (wide ? m_totalSlotWide : m_totalSlotNarrow)->addWidget(m_totalBox);
    // Direction and sizes are not enough: some texts, such as "MwSt. 19%:" and "MwSt. 19%", also
    // differ between the forms.
    render();
}

void CheckoutScreen::showToast(const CheckoutToast& toast)
{
    // A title is what separates the two ways of showing a message: with one it becomes a notice,
    // without one a passing snack bar in the colour of its kind.
    if (!toast.title.isEmpty()) {
        // Something the cashier must acknowledge.
        const NoticeKind kind = toast.kind == CheckoutToastKind::error     ? NoticeKind::error
                                : toast.kind == CheckoutToastKind::warning ? NoticeKind::warning
                                : toast.kind == CheckoutToastKind::success ? NoticeKind::success
                                                                           : NoticeKind::info;
        showNotice(this, Notice{.text = toast.text, .kind = kind, .duration = toast.duration, .title = toast.title});
        return;
    }
    SnackBar bar;
    bar.text = toast.text;
    bar.background = toastColor(toast.kind);
    bar.duration = toast.duration;
    showAppToastFromSnackBar(this, bar);
}

void CheckoutScreen::navigate(const QString& location)
{
    // Without a router above the screen the request is dropped.
    if (AppRouter* router = AppRouter::of(this))
        router->go(location);
}

// The pointer leads into the controller's own list, so it is to be used at once and not kept
// beyond the next change of state. An unknown id gives null, which the callers have to check.
const PaymentMethod* CheckoutScreen::methodById(const QString& id) const
{
    for (const PaymentMethod& method : m_checkout->state().paymentMethods) {
        if (method.id == id)
            return &method;
    }
    return nullptr;
}

}  // namespace vpos
