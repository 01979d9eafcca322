/*
 * Paints invoices as cards and turns raw mouse events into taps, drags and pulls. The delegate
 * reads the order from the model and asks a callback for the selected id while it paints, so a
 * change of selection needs a repaint but no change of the model. In the view a left press stores
 * the position and the scroll value, moves decide whether it is a drag, and the release emits
 * cardTapped(), pulled() or nothing. Painting and hit test share kMargin and kGap, so they have to
 * change together.
 */
#include "features/orders/presentation/order_list_view.h"

#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace vpos {

namespace {

constexpr int kPad = 16;
// A press that moves further than this is a drag, not a tap.
constexpr int kDragSlop = 10;

QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// No default label, so a compiler can warn when a new status is not handled here. Open leaves the
// switch and gets the warning colour.
ColorRole statusRole(orders::OrderStatus status)
{
    switch (status) {
    case orders::OrderStatus::canceled:
        return ColorRole::Danger;
    case orders::OrderStatus::paid:
        return ColorRole::Success;
    case orders::OrderStatus::open:
        break;
    }
    return ColorRole::Warning;
}

// Based on the application's font and not on the painter's, because statusBadgeSize() has no
// painter and must measure with the very font that paintStatusBadge() draws with.
QFont badgeFont()
{
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

// An icon and a text after it, the text cut with "…" to fit `width`; the
// width used.
int drawIconText(QPainter& p, const QFont& textFont, int x, int y, int width, int height, const char* icon, const QString& text)
{
    p.setFont(icons::font(16));
    p.drawText(QRect(x, y, 18, height), Qt::AlignLeft | Qt::AlignVCenter, icons::glyph(icon));
    p.setFont(textFont);
    const QFontMetrics fm(textFont);
    // The icon takes 18 pixels and a gap of 4 follows, 22 in all: a width of 200 leaves 178 for
    // the text. qMax keeps a very narrow card from giving a negative width.
    const int textWidth = qMax(0, width - 22);
    const QString shown = fm.elidedText(text, Qt::ElideRight, textWidth);
    p.drawText(QRect(x + 22, y, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
    return 22 + fm.horizontalAdvance(shown);
}

}  // namespace

QSize statusBadgeSize(orders::OrderStatus status)
{
    const QFontMetrics fm(badgeFont());
    // 8 pixels of room on both sides of the text.
    return {fm.horizontalAdvance(orders::statusLabel(status)) + 16, 22};
}

void paintStatusBadge(QPainter& p, const QRect& rect, orders::OrderStatus status)
{
    const QColor accent = theme::color(statusRole(status));
    // Pen, brush, font and render hint are put back at the end, so the caller goes on painting
    // with its own.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::tint(ColorRole::Card, accent, 16));
    p.drawRoundedRect(QRectF(rect), 8, 8);
    p.setPen(accent);
    p.setFont(badgeFont());
    p.drawText(rect, Qt::AlignCenter, orders::statusLabel(status));
    p.restore();
}

OrderCardDelegate::OrderCardDelegate(const OrderListModel* model, std::function<QString()> selectedId, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_selectedId(std::move(selectedId))
{
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row is 114 pixels high, card and gap together. The view relies on equal heights
    // through setUniformItemSizes().
    return {option.rect.width(), kCardHeight + kGap};
}

void OrderCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    // The row holds a bare pointer, so the list it points into must be alive whenever the view
    // repaints.
    const Order& order = *m_model->item(index.row()).order;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Half the gap goes above the card and the rest below: of 114 pixels 5 and 5 are left out, and
    // 104 remain. Subtracting the half instead of halving twice keeps the sum right for an odd
    // gap, 5 and 6 for 11.
    const QRect card = option.rect.adjusted(kMargin, kGap / 2, -kMargin, -(kGap - kGap / 2));
    const bool selected = m_selectedId && m_selectedId() == order.id;
    QPainterPath path;
    // A stroke is centred on its path, so the path moves in by half the pen's width, 1 for the pen
    // of 2 and 0.5 for the pen of 1; the border then stays inside the card.
    const qreal inset = selected ? 1.0 : 0.5;
    path.addRoundedRect(QRectF(card).adjusted(inset, inset, -inset, -inset), 12, 12);
    p.fillPath(path, theme::color(selected ? ColorRole::InfoContainer : ColorRole::Card));
    p.setPen(QPen(theme::color(selected ? ColorRole::Accent : ColorRole::CardBorder), selected ? 2 : 1));
    p.drawPath(path);

    const int left = card.left() + kPad;
    const int width = card.width() - 2 * kPad;
    const QFont base = option.font;

    // 1: invoice number and status badge.
    const orders::OrderStatus status = orders::statusOf(order);
    const QSize badge = statusBadgeSize(status);
    // QRect::right() is the last pixel inside, hence the + 1. For a card at 0 with width 300 and a
    // badge of 60, x is 299 - 16 - 60 + 1 = 224, and the badge ends where the text area ends, at
    // 284.
    const QRect badgeRect(card.right() - kPad - badge.width() + 1, card.top() + 15, badge.width(), badge.height());
    paintStatusBadge(p, badgeRect, status);
    const QFont numberFont = pixelFont(base, 17, QFont::Bold);
    p.setFont(numberFont);
    p.setPen(theme::color(ColorRole::Text));
    const QRect numberRect(left, card.top() + 14, badgeRect.left() - 12 - left, 24);
    p.drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(numberFont).elidedText(order.fullInvoiceNumber(), Qt::ElideRight, numberRect.width()));

    // 2: table, then staff member; each cut to its share of the line.
    const QFont lineFont = pixelFont(base, 14);
    p.setPen(theme::color(ColorRole::TextMuted));
    const int lineTop = card.top() + 44;
    // The table may take at most 55 % of the line, 165 of 300 pixels.
    const int tableShare = width * 11 / 20;
    const int used = drawIconText(p, lineFont, left, lineTop, tableShare, 20, "table_restaurant",
                                  order.sectionName + QStringLiteral(" - ") + order.seatName);
    // The staff member starts after what the table really used, not after its share: with 100 of
    // 300 pixels used, 184 are left for the name.
    const int staffLeft = left + used + 16;
    drawIconText(p, lineFont, staffLeft, lineTop, left + width - staffLeft, 20, "person", order.staffName);

    // 3: time and total.
    const int bottomTop = card.top() + 70;
    const QFont totalFont = pixelFont(base, 16, QFont::Bold);
    const QString total = orders::money(order.total);
    // The total is measured first and gets its full width; the time has to do with what remains.
    const int totalWidth = QFontMetrics(totalFont).horizontalAdvance(total);
    p.setFont(totalFont);
    p.setPen(theme::color(ColorRole::Text));
    p.drawText(QRect(left + width - totalWidth, bottomTop, totalWidth, 22), Qt::AlignRight | Qt::AlignVCenter, total);
    p.setFont(pixelFont(base, 13));
    p.setPen(theme::color(ColorRole::TextMuted));
    p.drawText(QRect(left, bottomTop, width - totalWidth - 12, 22), Qt::AlignLeft | Qt::AlignVCenter,
               orders::createdAtText(order));
    p.restore();
}

// --- the view -----------------------------------------------------------------

OrderListView::OrderListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("ordersList"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the scroll bar count in pixels, which mouseMoveEvent() relies on when it subtracts the
    // finger's way from the scroll value.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    setViewportMargins(0, OrderCardDelegate::kGap, 0, OrderCardDelegate::kGap);
    verticalScrollBar()->setSingleStep(24);
}

QRect OrderListView::cardRect(int row) const
{
    // This is the whole row in viewport coordinates, with the margins and half gaps around the
    // card; its centre lies on the card.
    return visualRect(model()->index(row, 0));
}

void OrderListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // A left press is kept from QListView, so that no press handling of its own mixes with the
    // drag.
    m_pressAt = event->position().toPoint();
    m_scrollAtPress = verticalScrollBar()->value();
    m_dragging = false;
}

void OrderListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const int dy = event->position().toPoint().y() - m_pressAt->y();
    // Once a drag, the gesture stays one, even if the finger returns to its start. 10 pixels are
    // still a tap, 11 are a drag; sideways movement does not count.
    if (!m_dragging && std::abs(dy) > kDragSlop)
        m_dragging = true;
    if (m_dragging)
        verticalScrollBar()->setValue(m_scrollAtPress - dy);
}

void OrderListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const QPoint from = *m_pressAt;
    // Cleared before a signal goes out, so a slot finds the gesture finished.
    m_pressAt.reset();
    const int dy = event->position().toPoint().y() - from.y();
    if (m_dragging) {
        m_dragging = false;
        // Counts as a pull if the list was at its top when the press began; scrolling up to the
        // top within the same drag does not reload.
        if (m_scrollAtPress == 0 && dy >= kPullToReload)
            Q_EMIT pulled();
        return;
    }
    // The point of the press decides, not that of the release, so a finger that slips by a few
    // pixels still hits the card it touched. A press in the gap or margin hits none.
    const QModelIndex index = indexAt(from);
    if (index.isValid() && visualRect(index).adjusted(OrderCardDelegate::kMargin, OrderCardDelegate::kGap / 2,
                                                      -OrderCardDelegate::kMargin, -OrderCardDelegate::kGap / 2)
                               .contains(from))
        Q_EMIT cardTapped(index.row());
}

// Qt delivers the second of two quick presses as a double click. Without this, m_pressAt would be
// empty at the release and the second tap would be lost.
void OrderListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second tap is a tap again.
    mousePressEvent(event);
}

// The target is the parent, so the watcher is deleted with the widget it watches.
PullWatcher::PullWatcher(QWidget* target) : QObject(target)
{
    target->installEventFilter(this);
}

bool PullWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressY = int(static_cast<QMouseEvent*>(event)->position().y());
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressY) {
        // This local hides the signal of the same name, hence the this-> at the emit.
        const int pulled = int(static_cast<QMouseEvent*>(event)->position().y()) - *m_pressY;
        m_pressY.reset();
        if (pulled >= OrderListView::kPullToReload)
            Q_EMIT this->pulled();
    }
    // Events are watched and passed on, so the target handles them as before.
    return QObject::eventFilter(watched, event);
}

}  // namespace vpos
