/*
 * Builds and fills the detail of one invoice. The constructor lays out either the wide or the
 * narrow form once and keeps pointers to the parts that change; setOrder() then pushes an
 * invoice's texts, rows, lines and status into them without rebuilding the layout. Rows, lines and
 * badge are painted by small views that skip equal data and otherwise ask for a repaint. Their
 * size calculations and paint code use the same heights and have to change together. Clicks leave
 * the view as signals, so it carries out no action itself.
 */
#include "features/orders/presentation/order_detail_view.h"

#include "features/orders/presentation/order_list_view.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/icon_label.h"
#include "shared/widgets/material_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vpos {

namespace {

// Height of one label and value row, used by both sizeHint() and paintEvent() of DetailRowsView.
constexpr int kRowHeight = 30;
// Height of an invoice line without its note; kNoteHeight is added only for lines that have one.
constexpr int kLineHeight = 44;
constexpr int kNoteHeight = 20;

// Works on a copy of the base font, so the family stays that of the widget while size, weight and
// slant are replaced.
QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// The label is made without a parent; the layout it is added to gives it one. The name must be
// plain Latin-1.
QLabel* textLabel(const QString& text, int px, QFont::Weight weight, ColorRole role, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(pixelFont(l->font(), px, weight));
    theme::setTextRole(l, role);
    return l;
}

QLabel* heading(const QString& text, const char* name)
{
    return textLabel(text, 16, QFont::Bold, ColorRole::Text, name);
}

QFrame* divider(int thickness = 1)
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("orderDetailDivider"));
    line->setFixedHeight(thickness);
    // The line has no frame shape and no colour of its own here; it shows through the background a
    // style sheet gives it, which this attribute lets the widget paint.
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

// A rounded card in the theme's card colour.
class DetailCard : public QWidget {
public:
    explicit DetailCard(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The border pen is 1 pixel wide and centred on the path, so half of it falls outside.
        // Moving the path in by 0.5 keeps it whole: in a 200 pixel wide card the path runs from
        // 0.5 to 199.5 and the pen covers 0 to 200.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, theme::color(ColorRole::Card));
        p.setPen(QPen(theme::color(ColorRole::CardBorder), 1));
        p.drawPath(path);
    }
};

// The content must already have its layout when it is passed in, because a scroll area expects
// that of the widget it is given.
QScrollArea* scrollOf(QWidget* content, const char* name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    // Lets the content follow the viewport's width, which the hidden horizontal bar relies on:
    // what doesn't fit is elided by the painted views instead of scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which switches the content's background filling on. Left on, it
    // would cover the card painted behind the scroll area.
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

// --- rows -----------------------------------------------------------------------

DetailRowsView::DetailRowsView(QWidget* parent) : QWidget(parent)
{
    // With a fixed vertical policy the height from sizeHint() is the height the widget gets, so
    // the rows are neither squeezed nor spread.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DetailRowsView::setRows(std::vector<Row> rows)
{
    if (rows == m_rows)
        return;
    // True for a shorter list as well as a longer one; both need the layout to ask for the size
    // again.
    const bool taller = rows.size() != m_rows.size();
    m_rows = std::move(rows);
    if (taller)
        updateGeometry();
    update();
}

QString DetailRowsView::value(const QString& label) const
{
    // With two rows of the same label the upper one answers.
    for (const Row& row : m_rows)
        if (row.label == label)
            return row.value;
    return {};
}

QSize DetailRowsView::sizeHint() const
{
    int h = 0;
    for (const Row& row : m_rows)
        h += kRowHeight + (row.before == Row::Divider::none ? 0 : 9);
    return {320, h};
}

void DetailRowsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    int y = 0;
    for (const Row& row : m_rows) {
        if (row.before != Row::Divider::none) {
            const int thickness = row.before == Row::Divider::thick ? 2 : 1;
            // Inside the 9 pixels the line starts after 4, which leaves 4 below a thin line and 3
            // below a thick one. The block stays equally high either way, so sizeHint() needn't
            // know the thickness.
            p.fillRect(QRect(0, y + 4, width(), thickness), theme::color(ColorRole::Outline));
            y += 9;
        }
        const QFont font = pixelFont(this->font(), row.bold ? 17 : 15, row.bold ? QFont::Bold : QFont::Normal);
        p.setFont(font);
        const QFontMetrics fm(font);
        const int valueWidth = fm.horizontalAdvance(row.value);
        const QRect line(0, y, width(), kRowHeight);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, row.value);
        p.setPen(theme::color(row.bold ? ColorRole::Text : ColorRole::TextSecondary));
        // The value is drawn in full and the label gets the rest less a gap of 16: at width 320
        // and a value of 70 that is 234. A value wider than the row would make this negative,
        // hence the lower bound of 0.
        const int labelWidth = qMax(0, width() - valueWidth - 16);
        p.drawText(QRect(0, y, labelWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(row.label, Qt::ElideRight, labelWidth));
        y += kRowHeight;
    }
}

// --- lines ----------------------------------------------------------------------

OrderLinesView::OrderLinesView(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Announces in the size policy what hasHeightForWidth() says too, so both give layouts the
    // same answer.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setObjectName(QStringLiteral("orderLines"));
}

void OrderLinesView::setItems(std::vector<OrderItem> items)
{
    if (items == m_items)
        return;
    m_items = std::move(items);
    // Asked for on every change, not just when the number of lines differs, because a note added
    // to or removed from a line changes the height as well.
    updateGeometry();
    update();
}

// The width plays no part, since names and notes are elided to one line and never wrap. Two lines,
// one of them with a note, give 44 + 44 + 20 = 108.
int OrderLinesView::heightForWidth(int) const
{
    int h = 0;
    for (const OrderItem& item : m_items)
        h += kLineHeight + (item.notes && !item.notes->isEmpty() ? kNoteHeight : 0);
    return h;
}

void OrderLinesView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont badgeFont = pixelFont(font(), 13, QFont::Bold);
    const QFont nameFont = pixelFont(font(), 15);
    const QFont totalFont = pixelFont(font(), 15, QFont::DemiBold);
    const QFont noteFont = pixelFont(font(), 13, QFont::Normal, true);
    int y = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const OrderItem& item = m_items[i];
        // The same test as in heightForWidth(): a missing and an empty note both count as none. If
        // the two tests differed, the last lines would be cut off or leave a gap.
        const bool hasNote = item.notes && !item.notes->isEmpty();
        const int rowHeight = kLineHeight + (hasNote ? kNoteHeight : 0);
        // The separator belongs to the top edge of a line, so the first line has none and the last
        // is followed by none.
        if (i > 0)
            p.fillRect(QRect(0, y, width(), 1), theme::color(ColorRole::Outline));

        // The quantity badge.
        const QString quantity = QString::number(item.quantity) + QStringLiteral("×");
        const QFontMetrics bm(badgeFont);
        // The badge is centred in the 44 pixels of the line, 9 from the top. It is at least 36
        // wide so that short quantities line up, and grows with the text plus 14 for longer ones.
        const QRect badge(0, y + (kLineHeight - 26) / 2, qMax(36, bm.horizontalAdvance(quantity) + 14), 26);
        // Without this the rounded rectangle would be outlined with the pen of the line before.
        // The pen is set again before the quantity is written.
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::AccentSoft));
        p.drawRoundedRect(QRectF(badge), 7, 7);
        p.setFont(badgeFont);
        p.setPen(theme::color(ColorRole::OnAccentSoft));
        p.drawText(badge, Qt::AlignCenter, quantity);

        // The line total, then the name in what is left.
        const QString total = orders::money(item.total);
        const QFontMetrics tm(totalFont);
        // The total is measured before the name is placed, because it is shown in full and the
        // name has to give way.
        const int totalWidth = tm.horizontalAdvance(total);
        p.setFont(totalFont);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(QRect(width() - totalWidth, y, totalWidth, kLineHeight), Qt::AlignRight | Qt::AlignVCenter, total);
        // QRect::right() is the last pixel inside, so a 36 wide badge ends at 35 and the name
        // starts at 47.
        const int nameLeft = badge.right() + 12;
        // At width 320 with a total of 60 the name has 320 - 60 - 12 - 47 = 201 pixels. In a very
        // narrow view the result is held at 0.
        const int nameWidth = qMax(0, width() - totalWidth - 12 - nameLeft);
        // Only the font changes here; the name is drawn with the pen already set for the total.
        p.setFont(nameFont);
        p.drawText(QRect(nameLeft, y, nameWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(item.productName, Qt::ElideRight, nameWidth));

        if (hasNote) {
            // The note moves up 8 pixels into the line's empty lower edge to sit close to the
            // name. It covers 36 to 56 of a row 64 high, which leaves 8 pixels free before the
            // next separator.
            const int noteTop = y + kLineHeight - 8;
            p.setPen(theme::color(ColorRole::TextMuted));
            // The symbol comes from the icon font, so the note's own font has to be set again
            // before its text is drawn.
            p.setFont(icons::font(15));
            p.drawText(QRect(nameLeft, noteTop, 18, kNoteHeight), Qt::AlignLeft | Qt::AlignVCenter, icons::glyph("edit_note"));
            p.setFont(noteFont);
            // The text starts 22 pixels after the symbol's left edge and may run to the right end,
            // as the total stands higher up: 320 - 47 - 22 = 251.
            const int noteWidth = qMax(0, width() - nameLeft - 22);
            p.drawText(QRect(nameLeft + 22, noteTop, noteWidth, kNoteHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(noteFont).elidedText(*item.notes, Qt::ElideRight, noteWidth));
        }
        y += rowHeight;
    }
}

// --- badge ----------------------------------------------------------------------

StatusBadge::StatusBadge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(orders::OrderStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    // The badge's size is worked out from the status, so a new status can need another width.
    updateGeometry();
    update();
}

// Adds 2 pixels on each side; paintEvent() centres the badge in the widget, so the margin is even.
QSize StatusBadge::sizeHint() const { return statusBadgeSize(m_status) + QSize(4, 4); }

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect badge(QPoint(0, 0), statusBadgeSize(m_status));
    badge.moveCenter(rect().center());
    paintStatusBadge(p, badge, m_status);
}

// --- rows of an invoice ---------------------------------------------------------

std::vector<DetailRowsView::Row> informationRows(const Order& order)
{
    // Each row names label and value only; bold and divider keep their defaults. Section "Saal"
    // and seat "5" give "Saal - 5".
    return {{QStringLiteral("Tisch"), order.sectionName + QStringLiteral(" - ") + order.seatName},
            {QStringLiteral("Mitarbeiter"), order.staffName},
            {QStringLiteral("Zahlungsmethode"), order.paymentMethod}};
}

std::vector<DetailRowsView::Row> sumRows(const Order& order, DetailRowsView::Row::Divider beforeTotal)
{
    std::vector<DetailRowsView::Row> rows;
    rows.push_back({QStringLiteral("Zwischensumme"), orders::money(order.subtotal)});
    // These rows are worked out from the lines, while "MwSt gesamt" below shows the tax stored
    // with the order. Nothing here makes the two agree, so the rows needn't add up to it.
    for (const orders::TaxRow& tax : orders::buildTaxBreakdownRows(order))
        rows.push_back({tax.label(), orders::money(tax.amount)});
    rows.push_back({QStringLiteral("MwSt gesamt"), orders::money(order.tax)});
    if (order.tip > 0)
        rows.push_back({QStringLiteral("Trinkgeld"), orders::money(order.tip)});
    // The two last values are bold and the divider. With two VAT rates and a tip this is the sixth
    // row, with one rate and no tip the fourth.
    rows.push_back({QStringLiteral("Gesamt"), orders::money(order.total), true, beforeTotal});
    return rows;
}

// --- the detail -----------------------------------------------------------------

MaterialButton* OrderDetailView::makeActionButton(orders::OrderAction action)
{
    // The button comes back without a parent and with no click handler; whoever asks for it adds
    // it to a layout and connects it.
    auto* button = new MaterialButton(orders::actionLabel(action));
    button->setObjectName(QStringLiteral("action-") + orders::actionKey(action));
    button->setVariant(MaterialButton::Variant::Outlined);
    button->setVerticalPadding(12);
    button->setFontPixelSize(15);
    if (action == orders::OrderAction::cancel)
        button->setColorRole(ColorRole::Danger);
    else
        button->setColorRole(ColorRole::Accent);
    // A fallback for a value outside the enum: the switch gives each of the six actions its own
    // icon. A new action needs a case there, or it shows this one.
    const char* icon = "receipt";
    switch (action) {
    case orders::OrderAction::changePayment:
        icon = "payments";
        break;
    case orders::OrderAction::cancel:
        icon = "cancel";
        break;
    case orders::OrderAction::restore:
        icon = "restore";
        break;
    case orders::OrderAction::reprint:
        icon = "print";
        break;
    case orders::OrderAction::printA4:
        icon = "description";
        break;
    case orders::OrderAction::shareReceipt:
        icon = "share";
        break;
    }
    button->setIconName(QString::fromLatin1(icon));
    return button;
}

// Only the chosen form is built. In the narrow form m_linesFaces, m_noLines and m_actions
// therefore stay empty, which setOrder() has to allow for.
OrderDetailView::OrderDetailView(Form form, QWidget* parent) : QWidget(parent), m_form(form)
{
    setObjectName(form == Form::wide ? QStringLiteral("orderDetailWide") : QStringLiteral("orderDetailNarrow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(form == Form::wide ? buildWide() : buildNarrow());
}

// Serves both forms and sets m_number, m_time and m_badge. Each form calls it once; a second call
// would leave the first header without updates. The texts stay empty until setOrder().
QWidget* OrderDetailView::buildHeader()
{
    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_number = textLabel({}, 24, QFont::Bold, ColorRole::Text, "orderDetailNumber");
    m_time = textLabel({}, 14, QFont::Normal, ColorRole::TextMuted, "orderDetailTime");
    titles->addWidget(m_number);
    titles->addWidget(m_time);
    // The titles take all spare width, which pushes the badge to the right edge.
    h->addLayout(titles, 1);
    m_badge = new StatusBadge;
    m_badge->setObjectName(QStringLiteral("orderDetailStatus"));
    h->addWidget(m_badge, 0, Qt::AlignTop);
    return header;
}

QWidget* OrderDetailView::buildProductsCard()
{
    auto* card = new DetailCard;
    card->setObjectName(QStringLiteral("orderProductsCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 8, 0);
    head->setSpacing(8);
    QToolButton* back = appBarButton("arrow_back", QStringLiteral("Zurück zur Liste"), "orderDetailBack");
    connect(back, &QToolButton::clicked, this, &OrderDetailView::backRequested);
    head->addWidget(back);
    head->addWidget(iconLabel("receipt_long", ColorRole::Accent, 22));
    head->addWidget(heading(QStringLiteral("Produkte"), "orderProductsTitle"), 1);
    v->addLayout(head);
    v->addSpacing(6);
    v->addWidget(divider());

    // The order of the pages matters: the lines are added first and become index 0, the empty
    // notice index 1, and setOrder() switches by these numbers.
    m_linesFaces = new QStackedWidget;
    auto* linesBox = new QWidget;
    auto* lv = new QVBoxLayout(linesBox);
    lv->setContentsMargins(12, 8, 12, 8);
    m_lines = new OrderLinesView;
    lv->addWidget(m_lines);
    // Takes up the space below a short list so that the lines stay at the top.
    lv->addStretch(1);
    m_linesFaces->addWidget(scrollOf(linesBox, "orderProductsScroll"));

    m_noLines = new QWidget;
    m_noLines->setObjectName(QStringLiteral("orderNoProducts"));
    auto* ev = new QVBoxLayout(m_noLines);
    ev->setAlignment(Qt::AlignCenter);
    ev->addWidget(iconLabel("remove_shopping_cart", ColorRole::TextFaint, 64), 0, Qt::AlignHCenter);
    auto* none = textLabel(QStringLiteral("Keine Produkte"), 16, QFont::Normal, ColorRole::TextMuted, "orderNoProductsText");
    none->setAlignment(Qt::AlignCenter);
    ev->addWidget(none);
    m_linesFaces->addWidget(m_noLines);
    v->addWidget(m_linesFaces, 1);
    return card;
}

QWidget* OrderDetailView::buildSummaryCard()
{
    auto* card = new DetailCard;
    card->setObjectName(QStringLiteral("orderSummaryCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 18, 20, 8);
    v->setSpacing(10);
    // The header is added outside the scroll area below, so number, time and status stay in view
    // while the rest scrolls.
    v->addWidget(buildHeader());
    v->addWidget(divider());

    auto* content = new QWidget;
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(0, 4, 4, 12);
    c->setSpacing(8);
    c->addWidget(heading(QStringLiteral("Information"), "orderInformationTitle"));
    m_information = new DetailRowsView;
    m_information->setObjectName(QStringLiteral("orderInformation"));
    c->addWidget(m_information);
    c->addSpacing(4);
    c->addWidget(divider());
    c->addWidget(heading(QStringLiteral("Summen"), "orderSumsTitle"));
    m_sums = new DetailRowsView;
    m_sums->setObjectName(QStringLiteral("orderSums"));
    c->addWidget(m_sums);
    c->addSpacing(4);
    c->addWidget(divider());
    c->addWidget(heading(QStringLiteral("Aktionen"), "orderActionsTitle"));
    // Makes a button for every action once, in the order shown; setOrder() later only shows or
    // hides them. An action left out of this list could not appear in the wide form even when it
    // is offered.
    for (const orders::OrderAction action :
         {orders::OrderAction::changePayment, orders::OrderAction::cancel, orders::OrderAction::restore,
          orders::OrderAction::reprint, orders::OrderAction::printA4, orders::OrderAction::shareReceipt}) {
        MaterialButton* button = makeActionButton(action);
        // The action is captured by value because the loop variable is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT actionRequested(action); });
        m_actions[action] = button;
        c->addWidget(button);
    }
    c->addStretch(1);
    v->addWidget(scrollOf(content, "orderSummaryScroll"), 1);
    return card;
}

QWidget* OrderDetailView::buildWide()
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(16, 16, 16, 16);
    h->setSpacing(16);
    // Width is shared 2 to 3. Of 1048 pixels, 32 go to the margins and 16 to the gap, which leaves
    // 400 for the products and 600 for the summary, as long as their minimum sizes allow it.
    h->addWidget(buildProductsCard(), 2);
    h->addWidget(buildSummaryCard(), 3);
    return box;
}

QWidget* OrderDetailView::buildNarrow()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QWidget;
    auto* hv = new QVBoxLayout(head);
    hv->setContentsMargins(16, 14, 16, 10);
    // As in the wide form, the header sits above the scroll area and doesn't scroll away.
    hv->addWidget(buildHeader());
    v->addWidget(head);
    v->addWidget(divider());

    auto* content = new QWidget;
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(12);
    // Puts a titled card around a view and appends it to the column, so the order of the calls
    // below is the order on screen. Capturing by reference is fine as the lambda is used only
    // within this method.
    auto card = [&](const QString& title, const char* name, QWidget* body) {
        auto* frame = new DetailCard;
        frame->setObjectName(QString::fromLatin1(name));
        auto* fv = new QVBoxLayout(frame);
        fv->setContentsMargins(16, 14, 16, 10);
        fv->setSpacing(8);
        fv->addWidget(heading(title, "orderCardTitle"));
        fv->addWidget(body);
        c->addWidget(frame);
    };
    m_information = new DetailRowsView;
    m_information->setObjectName(QStringLiteral("orderInformation"));
    card(QStringLiteral("Information"), "orderInformationCard", m_information);
    // The lines stand in the card directly, without the stacked pages of the wide form; with no
    // lines the view's height is 0 and the card shows its title alone.
    m_lines = new OrderLinesView;
    card(QStringLiteral("Positionen"), "orderLinesCard", m_lines);
    m_sums = new DetailRowsView;
    m_sums->setObjectName(QStringLiteral("orderSums"));
    card(QStringLiteral("Summen"), "orderSumsCard", m_sums);

    auto* actions = new MaterialButton(QStringLiteral("Aktionen"));
    actions->setObjectName(QStringLiteral("orderActionsButton"));
    actions->setIconName(QStringLiteral("more_horiz"));
    actions->setColorRole(ColorRole::Action);
    actions->setForegroundRole(ColorRole::OnAction);
    actions->setVerticalPadding(14);
    // The view only reports the click. Opening the actions is left to the receiver, as this form
    // keeps no action buttons.
    connect(actions, &QAbstractButton::clicked, this, &OrderDetailView::actionsRequested);
    c->addWidget(actions);
    c->addStretch(1);
    v->addWidget(scrollOf(content, "orderDetailScroll"), 1);
    return box;
}

MaterialButton* OrderDetailView::actionButton(orders::OrderAction action) const
{
    // Gives null for each action in the narrow form, so callers have to check the result.
    const auto it = m_actions.find(action);
    return it == m_actions.end() ? nullptr : it->second;
}

void OrderDetailView::setOrder(const Order& order)
{
    // Keeps a copy, so order() stays valid when the list the invoice came from is replaced by a
    // reload.
    m_order = order;
    m_number->setText(order.fullInvoiceNumber());
    m_time->setText(orders::createdAtText(order));
    m_badge->setStatus(orders::statusOf(order));
    m_information->setRows(informationRows(order));
    // Both forms show the same sums; only the line above "Gesamt" is thicker in the wide one.
    m_sums->setRows(sumRows(order, m_form == Form::wide ? DetailRowsView::Row::Divider::thick
                                                         : DetailRowsView::Row::Divider::thin));
    m_lines->setItems(order.items);
    // Null in the narrow form, which has no page to switch.
    if (m_linesFaces)
        m_linesFaces->setCurrentIndex(order.items.empty() ? 1 : 0);
    // The narrow form has no buttons, so the offered actions aren't worked out for it.
    if (!m_actions.empty()) {
        const std::vector<orders::OrderAction> offered = orders::offeredActions(order);
        for (const auto& [action, button] : m_actions)
            button->setVisible(std::find(offered.begin(), offered.end(), action) != offered.end());
    }
}

}  // namespace vpos
