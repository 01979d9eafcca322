/*
 * Shows the cart of a seat session in two forms, a panel with the full list of lines and a compact
 * bar that opens the list in a sheet, both with buttons to clear, split, transfer, send and pay.
 * Their common base listens to the session, the catalogue, the settings and the branch, and calls
 * render() on a change. render() reads the session afresh and gives the buttons their looks from
 * one snapshot of its state. Taps go the other way as signals carrying an action or a line index;
 * the views do not change the cart themselves. A subclass constructor has to build its widgets
 * before its first render().
 */
#include "features/order/widgets/cart_panel.h"

#include "core/providers/catalog_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/state/provider.h"
#include "core/utils/currency_format.h"
#include "features/order/services/seat_session.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/bottom_sheet.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

using order::CartAction;

namespace {

// The label starts without a parent and gets one from the layout that takes it in. The colour is
// given as a role rather than a fixed value, so render() can later swap the role, as the bar does
// for an empty cart.
QLabel* textLabel(const QString& text, const char* objectName, ColorRole role, int pixelSize, bool bold = false)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(objectName));
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    theme::setTextRole(l, role);
    return l;
}

// The colour is baked into the pixmap, so the icon has to be drawn again on a theme change. The
// lambda keeps the bare `name` pointer for those later calls: pass a string literal or something
// else that outlives the label.
QLabel* iconLabel(const char* name, ColorRole role, int size)
{
    auto* icon = new QLabel;
    const auto paint = [icon, name, role, size] { icon->setPixmap(icons::pixmap(name, theme::color(role), size)); };
    paint();
    theme::onChange(icon, paint);
    return icon;
}

// A small rounded badge in a fixed colour.
QLabel* badge(const char* objectName, const QColor& color)
{
    auto* b = new QLabel;
    b->setObjectName(QLatin1String(objectName));
    QFont f = b->font();
    f.setPixelSize(11);
    f.setBold(true);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 1px 7px;").arg(color.name()));
    return b;
}

// The texts are pointers to string literals, so copying a look is cheap and nothing needs freeing.
// addAction() decodes `label` as UTF-8, which the "ß" in one of them needs, and the icon and
// object names as Latin-1.
struct ActionLook {
    const char* label;
    const char* icon;
    QColor color;
    const char* objectName;
};

// Paying leaves the switch because its look depends on the booking; the object name is "cartPay"
// either way. There is no default case: an action added without its own case would end up looking
// like the pay button.
ActionLook lookOf(CartAction action, bool specialBooking)
{
    switch (action) {
    case CartAction::clear: return {"Stornieren", "delete_forever", material::red(), "cartClear"};
    case CartAction::split: return {"Splitten", "call_split", material::orange(), "cartSplit"};
    case CartAction::transfer: return {"Umbuchen", "swap_horiz", material::blue(), "cartTransfer"};
    case CartAction::send: return {"Absenden", "send", material::blue(), "cartSend"};
    case CartAction::pay: break;
    }
    return specialBooking ? ActionLook{"Abschließen", "check_circle", material::purple(), "cartPay"}
                          : ActionLook{"Bezahlen", "payment", material::green(), "cartPay"};
}

}  // namespace

// Card i belongs to line i of cartItems(), with no line skipped or reordered, so the index a card
// view reports can be used as a cart index. `catalog` may be null and is used only when
// `panelNames` asks for the panel's names; otherwise the card carries the line's own name.
std::vector<CartCardData> cartCards(const SeatSession& controller, const CatalogData* catalog, bool monitorMode,
                                    bool panelNames)
{
    std::vector<CartCardData> cards;
    // A card's key: its product and the lines of that product above it.
    QHash<QString, int> linesOf;
    for (const OrderScreenCartItem& line : controller.cartItems()) {
        CartCardData card;
        // The counter starts at 0 for a product not seen yet and is raised after use: lines of
        // products A, B, A get "A#0", "B#0", "A#1". Two lines of one product therefore never share
        // a key.
        card.key = line.productId + QLatin1Char('#') + QString::number(linesOf[line.productId]++);
        card.name = panelNames ? order::panelLineName(line, catalog) : line.name;
        card.unitPrice = line.price;
        card.quantity = line.quantity;
        card.newUnits = order::newItemsCount(line, monitorMode, controller.isAcceptedByKitchen());
        card.cancelledUnits = order::pendingCancellationCount(controller.pendingCancellations(), line.productId);
        card.sideGroups = order::groupSides(line.selectedSides);
        card.notes = line.notes.value_or(QString());
        cards.push_back(std::move(card));
    }
    return cards;
}

// Answers false whenever the settings cannot tell: no branch chosen, an error, or no value yet.
// The branch is checked first, so without one the settings are not read at all.
bool isMonitorEnabled(state::ProviderContainer& container)
{
    const std::optional<QString> branch = container.read(currentBranchIdProvider);
    if (!branch)
        return false;
    const state::AsyncValue<POSSettings> settings = container.read(posSettingsProvider);
    if (settings.hasError() || !settings.valueOrNull())
        return false;
    return settings.valueOrNull()->usesMonitor();
}

// --- the action button ------------------------------------------------------------

CartActionButton::CartActionButton(const QString& label, const QString& icon, const QColor& color, bool compact,
                                   QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color), m_compact(compact)
{
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    // A compact button is fixed at 64 x 74. A wide one fixes only its height, 70, and stretches
    // sideways, so the buttons of a row share its width.
    setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(compact ? 74 : 70);
    if (compact)
        setFixedWidth(64);
}

// Showing and enabling repaint through Qt itself. The strength is known only to paintEvent(), so
// it needs its own update(), and only when it really changes, since this runs for each button on
// every render().
void CartActionButton::setLook(const order::CartButtonLook& look)
{
    setVisible(look.shown);
    setEnabled(look.enabled);
    if (m_fullStrength != look.fullStrength) {
        m_fullStrength = look.fullStrength;
        update();
    }
}

// No update() here: QAbstractButton repaints when its text is set. The tooltip has to follow by
// hand.
void CartActionButton::setLabel(const QString& label)
{
    if (text() == label)
        return;
    setText(label);
    setToolTip(label);
}

void CartActionButton::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

// Has to agree with the fixed sizes set in the constructor. The 100 of the wide form is only a
// starting width, as the layout may stretch it.
QSize CartActionButton::sizeHint() const
{
    return m_compact ? QSize(64, 74) : QSize(100, 70);
}

// Both forms paint a rounded box with a white icon. The compact one puts its caption below the box
// on the view's own background, the wide one puts it inside the box under the icon.
void CartActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isEnabled() ? m_color : theme::color(ColorRole::TextFaint);
    // Three cases result: enabled at full strength is opaque, enabled without it is drawn at 0.5,
    // and disabled is the faint colour at 0.55, whatever the strength. The next check has the last
    // word for a disabled button.
    p.setOpacity(m_fullStrength || !isEnabled() ? 1.0 : 0.5);
    if (!isEnabled())
        p.setOpacity(0.55);
    // In the compact form the box covers x 6 to 58 of the 64 pixels and y 2 to 54 of the 74, which
    // leaves y 56 to 74 for the caption.
    const QRectF box = m_compact ? QRectF(6, 2, 52, 52) : QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path, isDown() ? fill.darker(115) : fill);
    const int iconSize = m_compact ? 26 : 24;
    // Rendered for the screen's pixel ratio so that it stays sharp on a scaled display; the
    // positions below still count in logical pixels.
    const QPixmap icon = icons::pixmap(m_icon.toStdString(), Qt::white, iconSize, devicePixelRatioF());
    QFont f = font();
    if (m_compact) {
        p.drawPixmap(QPointF(box.center().x() - iconSize / 2.0, box.center().y() - iconSize / 2.0), icon);
        f.setPixelSize(11);
        p.setFont(f);
        // The fading applies to the box and icon only. The caption is drawn opaque to stay
        // readable, and a disabled button shows in its fainter text colour instead.
        p.setOpacity(1.0);
        p.setPen(theme::color(isEnabled() ? ColorRole::TextSecondary : ColorRole::TextFaint));
        p.drawText(QRectF(0, box.bottom() + 2, width(), height() - box.bottom() - 2), Qt::AlignHCenter | Qt::AlignTop, text());
        return;
    }
    // Centres icon and label as one block. At a height of 70 the box runs from 2 to 68 with its
    // centre at 35, so the icon starts at 35 - 21 = 14 and the label at 14 + 24 + 2 = 40.
    const qreal top = box.center().y() - (iconSize + 18) / 2.0;
    p.drawPixmap(QPointF(box.center().x() - iconSize / 2.0, top), icon);
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.left(), top + iconSize + 2, box.width(), 18), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

// --- the shared part of panel and bar ---------------------------------------------

CartView::CartView(SeatSession& controller, state::ProviderContainer& container, QWidget* parent)
    : QFrame(parent), m_controller(&controller), m_container(container)
{
    // Only subscribes and does not render: during this constructor the subclass part does not
    // exist yet, so a call would not reach its render(). Each subclass makes the first call at the
    // end of its own constructor.
    connect(&controller, &SeatSession::changed, this, [this] { render(); });
    // The names on the cards and the "neu" badges follow the catalogue and the settings.
    container.watch(catalogDataProvider, this, [this](const auto&) { render(); }, false);
    container.watch(posSettingsProvider, this, [this](const auto&) { render(); }, false);
    container.watch(currentBranchIdProvider, this, [this](const auto&) { render(); }, false);
}

// The object name decides where the rule goes: along the top for the bar, down the left side for
// anything else. Renaming the bar would move its rule.
void CartView::paintEvent(QPaintEvent*)
{
    // The cart on the surface colour, parted from the catalogue by a rule.
    QPainter p(this);
    p.fillRect(rect(), theme::color(ColorRole::Surface));
    p.setPen(theme::color(ColorRole::Divider));
    if (objectName() == QLatin1String("orderActionBar"))
        p.drawLine(rect().topLeft(), rect().topRight());
    else
        p.drawLine(rect().topLeft(), rect().bottomLeft());
}

// Takes what the button rules need in one go, so that all buttons of a render are judged by the
// same state. Without a controller the defaults are returned.
order::CartActionState CartView::actionState() const
{
    order::CartActionState s;
    if (!m_controller)
        return s;
    const SeatSession& c = *m_controller;
    s.hasLines = !c.cartItems().empty();
    s.hasUnprinted = order::hasUnprintedUnits(c.cartItems());
    s.isSending = c.isSending();
    s.isSaving = c.isSaving();
    s.isCheckingOut = c.isCheckingOut();
    s.kioskMode = c.isKioskMode();
    s.specialBooking = c.isSpecialBooking();
    return s;
}

// Null while the catalogue provider does not exist or has no value. Callers fetch the pointer anew
// for each render and do not keep it.
const CatalogData* CartView::catalog() const
{
    if (!m_container.exists(catalogDataProvider))
        return nullptr;
    return m_container.read(catalogDataProvider).valueOrNull();
}

bool CartView::monitorMode() const
{
    return isMonitorEnabled(m_container);
}

// Creates the button and enters it in m_actions, through which renderActions() finds it later; the
// caller still has to put it in a layout. "Bar" is appended to the compact object names, so the
// pay button is "cartPay" in the panel and "cartPayBar" in the bar.
CartActionButton* CartView::addAction(CartAction action, bool compact)
{
    const ActionLook look = lookOf(action, m_controller && m_controller->isSpecialBooking());
    auto* button = new CartActionButton(QString::fromUtf8(look.label), QString::fromLatin1(look.icon), look.color, compact);
    button->setObjectName(QLatin1String(look.objectName) + QLatin1String(compact ? "Bar" : ""));
    // The action is captured by value, so one signal serves all buttons and the receiver can tell
    // them apart.
    connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT actionRequested(action); });
    m_actions.emplace_back(action, button);
    return button;
}

void CartView::renderActions(bool inBar)
{
    const order::CartActionState state = actionState();
    for (auto& [action, button] : m_actions)
        button->setLook(order::cartButtonLook(action, state, inBar));
}

// --- the panel ----------------------------------------------------------------------

CartPanel::CartPanel(SeatSession& controller, state::ProviderContainer& container, QWidget* parent)
    : CartView(controller, container, parent)
{
    setObjectName(QStringLiteral("orderCartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("cartHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(8);
    headerRow->addWidget(iconLabel("shopping_cart", ColorRole::Icon, 24));
    headerRow->addWidget(textLabel(QStringLiteral("Warenkorb"), "cartTitle", ColorRole::Text, 20, true));
    headerRow->addStretch(1);
    m_total = textLabel(QString(), "cartTotal", ColorRole::Text, 20, true);
    headerRow->addWidget(m_total);
    column->addWidget(header);
    auto* rule = new QFrame;
    rule->setObjectName(QStringLiteral("cartRule"));
    rule->setFixedHeight(1);
    column->addWidget(rule);

    m_lines = new CartLinesView;
    // The taps are passed on as the panel's own signals with the index unchanged. The new quantity
    // appears once the session reports its change and render() runs.
    connect(m_lines, &CartLinesView::increase, this, &CartView::increase);
    connect(m_lines, &CartLinesView::remove, this, &CartView::remove);
    // The only stretch in the column: the lines take all the spare height, while header and
    // buttons keep theirs.
    column->addWidget(m_lines, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 0);
    buttons->setSpacing(6);
    // A button hidden by its look takes no room in the row, and the others of that row widen to
    // fill it.
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(addAction(CartAction::clear, false));
    first->addWidget(addAction(CartAction::split, false));
    first->addWidget(addAction(CartAction::transfer, false));
    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(addAction(CartAction::send, false));
    second->addWidget(addAction(CartAction::pay, false));
    buttons->addLayout(first);
    buttons->addLayout(second);
    column->addLayout(buttons);
    // Must stay last, because render() uses the total, the lines and the registered buttons.
    render();
}

// Hands over the complete list each time; the card keys let the view work out what changed. The
// panel asks for panel names, unlike the sheet opened from the bar.
void CartPanel::render()
{
    if (!m_controller)
        return;
    m_total->setText(formatCurrency(m_controller->cartTotal()));
    m_lines->setCards(cartCards(*m_controller, catalog(), monitorMode(), true));
    renderActions(false);
}

// --- the bar ------------------------------------------------------------------------

CartActionBar::CartActionBar(SeatSession& controller, state::ProviderContainer& container, QWidget* parent)
    : CartView(controller, container, parent)
{
    setObjectName(QStringLiteral("orderActionBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);

    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("cartSummary"));
    m_summary->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(m_summary);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_summaryIcon = iconLabel("shopping_cart", ColorRole::Icon, 22);
    row->addWidget(m_summaryIcon);
    m_summaryTitle = textLabel(QStringLiteral("Warenkorb"), "cartSummaryTitle", ColorRole::Text, 16, true);
    row->addWidget(m_summaryTitle);
    m_count = badge("cartSummaryCount", material::blue());
    row->addWidget(m_count);
    row->addStretch(1);
    m_total = textLabel(QString(), "cartSummaryTotal", ColorRole::Text, 17, true);
    // Starts from the label's own font, so the size of 17 and the bold weight survive the change
    // of family. Digits of equal width keep the total from jittering as it changes.
    QFont mono = m_total->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    m_total->setFont(mono);
    row->addWidget(m_total);
    row->addWidget(iconLabel("expand_less", ColorRole::Icon, 22));
    column->addWidget(m_summary);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // With the stretch after the buttons this keeps the fixed-width buttons centred, however many
    // of them are shown.
    buttons->addStretch(1);
    for (CartAction action : {CartAction::split, CartAction::transfer, CartAction::clear, CartAction::send, CartAction::pay})
        buttons->addWidget(addAction(action, true));
    buttons->addStretch(1);
    column->addLayout(buttons);
    render();
}

// Visibility hangs on two flags, this one and m_offered, and render() alone combines them: an
// offered bar hides while the search has the focus and returns afterwards.
void CartActionBar::setSearchFocused(bool focused)
{
    if (focused == m_searchFocused)
        return;
    m_searchFocused = focused;
    render();
}

void CartActionBar::setOffered(bool offered)
{
    if (offered == m_offered)
        return;
    m_offered = offered;
    render();
}

// Sets the bar's visibility on every run, so a show() or hide() from outside lasts only until the
// next change. Use setOffered() instead.
void CartActionBar::render()
{
    if (!m_controller)
        return;
    const bool hasLines = !m_controller->cartItems().empty();
    // (not before it has a parent: a visible widget without one is a window)
    if (parentWidget())
        setVisible(m_offered && !m_searchFocused);
    m_count->setVisible(hasLines);
    m_count->setText(QString::number(m_controller->cartItemCount()));
    m_total->setText(formatCurrency(m_controller->cartTotal()));
    // An empty cart fades the title and total and, below, takes away the hand cursor, in step with
    // mouseReleaseEvent(), which does not open the sheet for an empty cart.
    theme::setTextRole(m_summaryTitle, hasLines ? ColorRole::Text : ColorRole::TextFaint);
    theme::setTextRole(m_total, hasLines ? ColorRole::Text : ColorRole::TextFaint);
    m_summary->setCursor(hasLines ? Qt::PointingHandCursor : Qt::ArrowCursor);
    renderActions(true);
}

// The summary is a plain frame with labels that leave mouse events unhandled, so they travel up to
// the bar. The position then counts in the bar's coordinates, as does the frame's geometry().
// Releases elsewhere, or with an empty cart, go on to the base class.
void CartActionBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_summary->geometry().contains(event->position().toPoint()) && m_controller && !m_controller->cartItems().empty()) {
        Q_EMIT summaryTapped();
        showCartSheet();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// Builds a new sheet on each call, with its own list and total that are separate from the bar's.
// The bar's render() does not reach them; they are filled by the refresh below.
void CartActionBar::showCartSheet()
{
    if (!m_controller)
        return;
    auto* sheet = new BottomSheet(this, 720);
    sheet->setObjectName(QStringLiteral("cartSheet"));
    // Dragged between half and nearly all of the window, opening at 70 %.
    sheet->setDragRange(0.5, 0.7, 0.95);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cartSheetContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 6);
    header->addWidget(iconLabel("shopping_cart", ColorRole::Icon, 22));
    header->addWidget(textLabel(QStringLiteral("Warenkorb"), "cartSheetTitle", ColorRole::Text, 18, true));
    header->addStretch(1);
    QLabel* total = textLabel(QString(), "cartSheetTotal", ColorRole::Text, 18, true);
    header->addWidget(total);
    column->addLayout(header);
    auto* rule = new QFrame;
    rule->setObjectName(QStringLiteral("cartRule"));
    rule->setFixedHeight(1);
    column->addWidget(rule);
    auto* lines = new CartLinesView;
    column->addWidget(lines, 1);
    sheet->body()->addWidget(content);

    // The sheet shows the cart as of its last "+" or "-" (and stays open
    // when the last line goes).
    QPointer<SeatSession> controller = m_controller;
    // Captured by value because the connections below keep the lambda after this function has
    // returned. The session is held through a QPointer, so once it is gone a refresh leaves the
    // last shown cart in place.
    const auto refresh = [this, controller, lines, total] {
        if (!controller)
            return;
        total->setText(formatCurrency(controller->cartTotal()));
        lines->setCards(cartCards(*controller, catalog(), monitorMode(), false));
    };
    // Fills the list and total before the sheet opens.
    refresh();
    // The order matters: a directly connected receiver has changed the cart by the time the emit
    // returns, so the refresh reads, say, 3 instead of the old 2. A queued receiver would leave
    // the sheet one tap behind. With the sheet as context the connection ends with it, and the
    // label and list pointers are not used after that.
    connect(lines, &CartLinesView::increase, sheet, [this, refresh](int index) {
        Q_EMIT increase(index);
        refresh();
    });
    connect(lines, &CartLinesView::remove, sheet, [this, refresh](int index) {
        Q_EMIT remove(index);
        refresh();
    });
    sheet->open();
}

}  // namespace vpos
