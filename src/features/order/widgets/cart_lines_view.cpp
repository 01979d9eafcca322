/*
 * Shows the cart as a scrolling list of hand-painted cards with a minus and a plus button each, or
 * a label when the cart is empty. setCards() feeds a keyed model, whose change signals keep the
 * card heights in step and note the first touched row; placeCards() then computes the tops from
 * there on and repaints. layOutCard() is the one source of geometry, for heights, painting and hit
 * tests alike. A press and release on the same button runs onStep, which the view passes on as a
 * signal; quantities change only when the owner sets new cards.
 */
#include "features/order/widgets/cart_lines_view.h"

#include "core/utils/currency_format.h"
#include "shared/screen/keyed_list_model.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace vpos {

bool CartCardData::operator==(const CartCardData& other) const
{
    // Everything the layout and the painting read is compared; a field added to the card and drawn
    // without a test here would count as unchanged. Equal group counts let the loop below index
    // both sides.
    if (key != other.key || name != other.name || unitPrice != other.unitPrice || quantity != other.quantity ||
        newUnits != other.newUnits || cancelledUnits != other.cancelledUnits || notes != other.notes ||
        sideGroups.size() != other.sideGroups.size())
        return false;
    for (std::size_t i = 0; i < sideGroups.size(); ++i) {
        const auto& a = sideGroups[i];
        const auto& b = other.sideGroups[i];
        if (a.name != b.name || a.sides.size() != b.sides.size())
            return false;
        for (std::size_t j = 0; j < a.sides.size(); ++j)
            if (a.sides[j].name != b.sides[j].name || a.sides[j].price != b.sides[j].price)
                return false;
    }
    return true;
}

namespace {

constexpr int kListInset = 8;  // around the cards and between them
constexpr int kPadLeft = 12, kPadRight = 8, kPadTop = 8, kPadBottom = 8;
constexpr int kGap = 4;        // between the parts of a card
constexpr int kControlGap = 6;
constexpr int kStepIcon = 22;
constexpr int kSideIcon = 12;
constexpr int kNotesIcon = 14;
constexpr int kDragSlop = 10;

QString priceText(double price)
{
    // The sign is dropped here, since paintCard() shows it as a plus or minus icon: -1.5 and 1.5
    // give the same text.
    return QStringLiteral("€") + formatAmount(std::abs(price));
}

QString cancelledText(int units)
{
    return QStringLiteral("-") + QString::number(units);
}

// Lays `text` out in `width`, between words where it can and anywhere in a
// word too wide for the line; draws it at `at` when a painter is given.
// Returns the height of the lines.
int wrapText(const QFont& font, const QString& text, int width, QPainter* painter = nullptr, QPointF at = {})
{
    // Measuring and drawing run the same layout, so text painted in the width it was measured in
    // breaks at the same places and fills the height reserved for it.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, at);
    return int(std::ceil(y));
}

struct CardFonts {
    QFont name, badge, price, quantity, group, side, notes;
    explicit CardFonts(const QFont& base)
        : name(sized(base, 15, true)), badge(sized(base, 11, true)), price(sized(base, 12)), quantity(sized(base, 16, true)),
          group(sized(base, 11, true)), side(sized(base, 12)), notes(sized(base, 12))
    {
        notes.setItalic(true);
    }
    static QFont sized(const QFont& base, int pixelSize, bool bold = false)
    {
        QFont f = base;
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        return f;
    }
};

// Where the parts of one card go, relative to the card's top left corner.
struct CardLayout {
    struct SideLine {
        QRect rect;
        int group = 0;
        int side = -1;  // -1: the group's name
    };
    int height = 0;
    // A badge or note the card does not have keeps its default empty rectangle, which drawBadge()
    // and paintCard() test before painting.
    QRect name, newBadge, cancelledBadge, price, minus, quantity, plus, notes, notesText;
    std::vector<SideLine> sides;
};

// Works from its arguments alone, so the same card, width and fonts give the same rectangles
// whether asked for a height, a hit test or painting. Rows are stacked through y; without sides
// and notes the height is the name row plus the touch target plus 20 (8 above, 4 between, 8
// below).
CardLayout layOutCard(const CartCardData& card, int width, const CardFonts& fonts)
{
    CardLayout l;
    const int left = kPadLeft;
    const int right = width - kPadRight;
    int y = kPadTop;

    // The badges stand at the right end of the name's row, the name takes the rest.
    const QFontMetrics badgeMetrics(fonts.badge);
    const int badgeHeight = badgeMetrics.height() + 2;
    int badgeLeft = right;
    // Badges go from right to left, each moving badgeLeft for the next. At width 300 the first,
    // with text 20 wide, is 34 wide and starts at 258; a second one ends 6 pixels before it, at
    // 252, and without a second one the name gets 240.
    const auto placeBadge = [&](const QString& text) {
        const int w = badgeMetrics.horizontalAdvance(text) + 14;
        const QRect r(badgeLeft - w, y, w, badgeHeight);
        badgeLeft = r.left() - kControlGap;
        return r;
    };
    if (card.cancelledUnits > 0)
        l.cancelledBadge = placeBadge(cancelledText(card.cancelledUnits));
    if (card.newUnits > 0)
        l.newBadge = placeBadge(order::formatNewItemsLabel(card.newUnits));
    const int nameWidth = std::max(1, (badgeLeft == right ? right : badgeLeft) - left);
    const int nameHeight = wrapText(fonts.name, card.name, nameWidth);
    l.name = QRect(left, y, nameWidth, nameHeight);
    y += std::max(nameHeight, badgeLeft == right ? 0 : badgeHeight) + kGap;

    // Price, "-", quantity, "+" on the row beneath.
    const int touch = theme::kTouchTarget;
    l.plus = QRect(right - touch, y, touch, touch);
    // The lower bound of 28 keeps the minus button in place while the number grows, until its
    // digits are wider than that.
    const int quantityWidth = std::max(28, QFontMetrics(fonts.quantity).horizontalAdvance(QString::number(card.quantity)));
    l.quantity = QRect(l.plus.left() - kControlGap - quantityWidth, y, quantityWidth, touch);
    l.minus = QRect(l.quantity.left() - kControlGap - touch, y, touch, touch);
    l.price = QRect(left, y, std::max(0, l.minus.left() - kControlGap - left), touch);
    y += touch;

    if (!card.sideGroups.empty()) {
        y += kGap;
        const int sideLeft = left + 4;
        const int groupHeight = QFontMetrics(fonts.group).height();
        const int sideHeight = std::max(kSideIcon, QFontMetrics(fonts.side).height());
        for (int g = 0; g < int(card.sideGroups.size()); ++g) {
            const order::SideGroupRows& group = card.sideGroups[size_t(g)];
            if (!group.name.isEmpty()) {
                l.sides.push_back({QRect(sideLeft, y, right - sideLeft, groupHeight), g, -1});
                y += groupHeight + 1;
            }
            for (int s = 0; s < int(group.sides.size()); ++s) {
                l.sides.push_back({QRect(sideLeft, y, right - sideLeft, sideHeight), g, s});
                y += sideHeight + 1;
            }
        }
        // Takes back the pixel added after the last line. With a group name 14 high and two sides
        // 16 high, the lines start at 0, 15 and 32, and the block ends at 48.
        y -= 1;
    }

    if (!card.notes.isEmpty()) {
        y += kGap;
        // The text starts at 36: 12 for the card's edge, 6 inside the tinted box, 14 for the icon
        // and 4 between. paintCard() places the icon by the same insets of 6 and 3, so these
        // numbers have to change together.
        const int textLeft = left + 6 + kNotesIcon + 4;
        const int textWidth = std::max(1, right - 6 - textLeft);
        const int textHeight = wrapText(fonts.notes, card.notes, textWidth);
        const int height = std::max(kNotesIcon, textHeight) + 6;
        l.notes = QRect(left, y, right - left, height);
        l.notesText = QRect(textLeft, y + 3, textWidth, textHeight);
        y += height;
    }
    l.height = y + kPadBottom;
    return l;
}

void drawBadge(QPainter& p, const QRect& rect, const QString& text, const QColor& color, const QFont& font)
{
    if (rect.isEmpty())
        return;
    QPainterPath path;
    const qreal radius = std::min(8.0, rect.height() / 2.0);
    path.addRoundedRect(QRectF(rect), radius, radius);
    p.fillPath(path, color);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

// --- the painted list ----------------------------------------------------------------

class CartCardList : public QAbstractScrollArea {
public:
    std::function<void(int, CartLinesView::Step)> onStep;

    explicit CartCardList(QWidget* parent)
        : QAbstractScrollArea(parent), m_model(new KeyedListModel<CartCardData>([](const CartCardData& c) { return c.key; }, this)),
          m_fonts(font())
    {
        setObjectName(QStringLiteral("cartLines"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        viewport()->setMouseTracking(true);
        verticalScrollBar()->setSingleStep(40);
        // Only the cards the model reports as new or changed are laid out again.
        connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            // m_heights and m_tops hold one entry per model row at the same index, so each change
            // of rows has to be mirrored in them, or cardRect() reads the wrong card or past the
            // end.
            std::vector<int> heights;
            for (int row = first; row <= last; ++row)
                heights.push_back(cardHeight(row));
            m_heights.insert(m_heights.begin() + first, heights.begin(), heights.end());
            // Zeros only hold the places; placeCards() fills in the real tops once setCards() has
            // let the model finish.
            m_tops.insert(m_tops.begin() + first, size_t(last - first + 1), 0);
            touchFrom(first);
        });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
            m_tops.erase(m_tops.begin() + first, m_tops.begin() + last + 1);
            touchFrom(first);
        });
        connect(m_model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int start, int end, const QModelIndex&, int row) {
                    // The target row counts in the order before the move, so a move downwards has
                    // to subtract the rows taken out. Moving row 0 of a, b, c, d to before row 3
                    // gives at = 2 and the order b, c, a, d. The tops need no shuffling, as they
                    // are computed anew from the first touched row.
                    const int count = end - start + 1;
                    std::vector<int> moved(m_heights.begin() + start, m_heights.begin() + end + 1);
                    m_heights.erase(m_heights.begin() + start, m_heights.begin() + end + 1);
                    const int at = row > end ? row - count : row;
                    m_heights.insert(m_heights.begin() + at, moved.begin(), moved.end());
                    touchFrom(std::min(start, at));
                });
        connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row)
                m_heights[size_t(row)] = cardHeight(row);
            touchFrom(from.row());
        });
    }

    int count() const { return m_model->rowCount(); }
    const CartCardData& card(int row) const { return m_model->item(row); }

    void setCards(std::vector<CartCardData> cards)
    {
        // The model's signals run the constructor's handlers during this call; they just collect
        // changes, and the single placeCards() afterwards works on the final order.
        m_model->setItems(std::move(cards));
        placeCards();
    }

    // The card in viewport coordinates, scrolled into view first.
    QRect showCard(int row)
    {
        if (row < 0 || row >= count())
            return {};
        const QRect r = cardRect(row);
        QScrollBar* bar = verticalScrollBar();
        // Scrolls as little as needed. With a viewport of 300 at scroll 0, a card from 280 to 379
        // scrolls to 80 and ends at the lower edge; a card too tall to fit is aligned by its top,
        // which the min() ensures.
        if (r.top() < bar->value())
            bar->setValue(r.top());
        else if (r.bottom() > bar->value() + viewport()->height())
            bar->setValue(std::min(r.top(), r.bottom() - viewport()->height() + 1));
        return r.translated(0, -bar->value());
    }

    QRect stepRect(int row, CartLinesView::Step step)
    {
        const QRect card = showCard(row);
        if (card.isEmpty())
            return {};
        const CardLayout l = layOutCard(m_model->item(row), cardWidth(), m_fonts);
        return (step == CartLinesView::Step::plus ? l.plus : l.minus).translated(card.topLeft());
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QAbstractScrollArea::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            // The card fonts are copies derived from the widget's font and do not follow it by
            // themselves; new metrics can change the height of every card.
            m_fonts = CardFonts(font());
            layOutAll();
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // Of the viewport's size, card heights depend on the width alone, so a change of height
        // only needs a new scroll range. m_laidOutWidth starts at -1 and cardWidth() is at least
        // 1, so the first resize lays everything out.
        if (cardWidth() != m_laidOutWidth)
            layOutAll();
        else
            placeCards();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const int scroll = verticalScrollBar()->value();
        const QRect dirty = event->rect().translated(0, scroll);
        p.translate(0, -scroll);
        // The tops ascend, so a binary search finds the first card that starts below the dirty
        // edge, and the one before it may still reach in. With tops 8, 116 and 224 and a dirty top
        // of 150, painting starts at row 1.
        const auto first = std::upper_bound(m_tops.begin(), m_tops.end(), dirty.top());
        for (int row = std::max(0, int(first - m_tops.begin()) - 1); row < count(); ++row) {
            const QRect r = cardRect(row);
            if (r.top() > dirty.bottom())
                break;
            if (r.intersects(dirty))
                paintCard(p, row, r);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressPos = event->position().toPoint();
        m_pressScroll = verticalScrollBar()->value();
        m_dragging = false;
        setPressed(hitStep(m_pressPos));
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        if (!(event->buttons() & Qt::LeftButton)) {
            viewport()->setCursor(hitStep(pos).row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
            return;
        }
        const QPoint delta = pos - m_pressPos;
        // A vertical move of more than 10 pixels turns the press into scrolling until the next
        // press: the button is let go and the release no longer counts as a tap, even back at the
        // starting point.
        if (!m_dragging && std::abs(delta.y()) > kDragSlop) {
            m_dragging = true;
            setPressed({});
        }
        // Measured from the press, not from the last move, so no error adds up. Pressed at 200
        // with the scroll at 50, a move to 170 scrolls to 80.
        if (m_dragging)
            verticalScrollBar()->setValue(m_pressScroll - delta.y());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const Hit pressed = m_pressed;
        setPressed({});
        if (event->button() != Qt::LeftButton || m_dragging || pressed.row < 0)
            return;
        const Hit released = hitStep(event->position().toPoint());
        // Sliding off the button before letting go cancels the tap. The callback comes last, as it
        // can lead to new cards and other rows.
        if (released.row == pressed.row && released.step == pressed.step && onStep)
            onStep(pressed.row, pressed.step);
    }

private:
    struct Hit {
        int row = -1;
        CartLinesView::Step step = CartLinesView::Step::plus;
        QRect rect;  // in content coordinates
    };

    int cardWidth() const { return std::max(1, viewport()->width() - 2 * kListInset); }
    int cardHeight(int row) const { return layOutCard(m_model->item(row), cardWidth(), m_fonts).height; }
    QRect cardRect(int row) const { return QRect(kListInset, m_tops[size_t(row)], cardWidth(), m_heights[size_t(row)]); }

    // Cards from `row` on moved or changed.
    void touchFrom(int row) { m_touchedFrom = std::min(m_touchedFrom, row); }

    void layOutAll()
    {
        m_laidOutWidth = cardWidth();
        for (int row = 0; row < count(); ++row)
            m_heights[size_t(row)] = cardHeight(row);
        touchFrom(0);
        placeCards();
    }

    // The tops of the cards from the first touched one on; repaints what
    // they cover of the viewport.
    void placeCards()
    {
        // Removing the last cards leaves a first touched row equal to the count; then no top is
        // computed, and just the range and the repaint follow.
        const int from = std::min(m_touchedFrom, count());
        // Reset before the scroll bar is set up, since a range that shows or hides the bar can
        // change the viewport's width and bring resizeEvent() back in here.
        m_touchedFrom = INT_MAX;
        // Heights of 100 and 80 give tops of 8 and 116 and a content height of 204.
        int y = from == 0 ? kListInset : m_tops[size_t(from - 1)] + m_heights[size_t(from - 1)] + kListInset;
        for (int row = from; row < count(); ++row) {
            m_tops[size_t(row)] = y;
            y += m_heights[size_t(row)] + kListInset;
        }
        const int contentHeight = count() == 0 ? 0 : m_tops.back() + m_heights.back() + kListInset;
        QScrollBar* bar = verticalScrollBar();
        bar->setPageStep(viewport()->height());
        bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
        // Everything from the first touched card down, as far as it is visible.
        const int top = (from < count() ? m_tops[size_t(from)] : (from == 0 ? 0 : m_tops[size_t(from - 1)])) - bar->value();
        // After cards were removed from the end, top is that of the last card left, so the area
        // given up beneath it is repainted too. The rectangle may reach past the viewport;
        // update() clips it.
        if (top < viewport()->height())
            viewport()->update(QRect(0, std::max(0, top), viewport()->width(), viewport()->height()));
    }

    Hit hitStep(const QPoint& viewportPos) const
    {
        const QPoint pos = viewportPos + QPoint(0, verticalScrollBar()->value());
        // Finds the last card that starts at or above the point. A point in the gap between cards
        // then fails the contains() test, and one above the first card gives row -1.
        const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), pos.y());
        const int row = int(after - m_tops.begin()) - 1;
        if (row < 0 || !cardRect(row).contains(pos))
            return {};
        const CardLayout l = layOutCard(m_model->item(row), cardWidth(), m_fonts);
        const QPoint at = pos - cardRect(row).topLeft();
        if (l.minus.contains(at))
            return {row, CartLinesView::Step::minus, l.minus.translated(cardRect(row).topLeft())};
        if (l.plus.contains(at))
            return {row, CartLinesView::Step::plus, l.plus.translated(cardRect(row).topLeft())};
        return {};
    }

    void setPressed(const Hit& hit)
    {
        const int scroll = verticalScrollBar()->value();
        if (m_pressed.row >= 0)
            viewport()->update(m_pressed.rect.translated(0, -scroll));
        m_pressed = hit;
        if (m_pressed.row >= 0)
            viewport()->update(m_pressed.rect.translated(0, -scroll));
    }

    void paintStep(QPainter& p, const QRect& rect, const char* icon, bool down) const
    {
        QColor ground = theme::color(ColorRole::Primary);
        ground.setAlpha(down ? 60 : 28);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        // The circle stays the size a thumb expects; the whole square takes the tap.
        const QRectF circle = QRectF(rect).adjusted(4, 4, -4, -4);
        p.drawEllipse(circle);
        p.setBrush(Qt::NoBrush);
        const QPixmap pixmap = icons::pixmap(icon, theme::color(ColorRole::Primary), kStepIcon, devicePixelRatioF());
        p.drawPixmap(circle.center() - QPointF(kStepIcon / 2.0, kStepIcon / 2.0), pixmap);
    }

    void paintCard(QPainter& p, int row, const QRect& rect) const
    {
        const CartCardData& card = m_model->item(row);
        const CardLayout l = layOutCard(card, rect.width(), m_fonts);
        p.save();
        p.translate(rect.topLeft());
        QPainterPath ground;
        // Half a pixel inwards puts the one pixel border on pixel centres, where it is drawn sharp
        // and stays inside the card.
        ground.addRoundedRect(QRectF(0, 0, rect.width(), rect.height()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(ground, theme::color(ColorRole::Card));
        p.setPen(theme::color(ColorRole::CardBorder));
        p.drawPath(ground);

        p.setPen(theme::color(ColorRole::Text));
        wrapText(m_fonts.name, card.name, l.name.width(), &p, l.name.topLeft());
        drawBadge(p, l.newBadge, order::formatNewItemsLabel(card.newUnits), material::orange(), m_fonts.badge);
        drawBadge(p, l.cancelledBadge, cancelledText(card.cancelledUnits), material::red(), m_fonts.badge);

        p.setFont(m_fonts.price);
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(l.price, Qt::AlignLeft | Qt::AlignVCenter, formatCurrency(card.unitPrice));
        const bool pressedHere = m_pressed.row == row;
        paintStep(p, l.minus, "remove", pressedHere && m_pressed.step == CartLinesView::Step::minus);
        paintStep(p, l.plus, "add", pressedHere && m_pressed.step == CartLinesView::Step::plus);
        p.setFont(m_fonts.quantity);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(l.quantity, Qt::AlignCenter, QString::number(card.quantity));

        for (const CardLayout::SideLine& line : l.sides) {
            const order::SideGroupRows& group = card.sideGroups[size_t(line.group)];
            if (line.side < 0) {
                p.setFont(m_fonts.group);
                p.setPen(theme::color(ColorRole::TextSecondary));
                p.drawText(line.rect, Qt::AlignLeft | Qt::AlignVCenter, group.name);
                continue;
            }
            const Side& side = group.sides[size_t(line.side)];
            const QPixmap icon = icons::pixmap(side.price < 0 ? "remove" : "add", theme::color(ColorRole::TextMuted), kSideIcon,
                                               devicePixelRatioF());
            p.drawPixmap(QPointF(line.rect.left(), line.rect.center().y() + 1 - kSideIcon / 2.0), icon);
            QRect text = line.rect.adjusted(kSideIcon + 4, 0, 0, 0);
            p.setFont(m_fonts.side);
            if (side.price != 0) {
                p.setPen(theme::color(ColorRole::TextMuted));
                const QString price = priceText(side.price);
                p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, price);
                text.setRight(text.right() - QFontMetrics(m_fonts.side).horizontalAdvance(price) - 4);
            }
            p.setPen(theme::color(ColorRole::TextSecondary));
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(m_fonts.side).elidedText(side.name, Qt::ElideRight, text.width()));
        }

        if (!l.notes.isEmpty()) {
            QPainterPath notes;
            notes.addRoundedRect(QRectF(l.notes), 6, 6);
            QColor tint = material::amber();
            tint.setAlpha(40);
            p.fillPath(notes, tint);
            p.drawPixmap(QPointF(l.notes.left() + 6, l.notes.top() + 3),
                         icons::pixmap("sticky_note_2", theme::color(ColorRole::TextMuted), kNotesIcon, devicePixelRatioF()));
            p.setPen(theme::color(ColorRole::TextSecondary));
            wrapText(m_fonts.notes, card.notes, l.notesText.width(), &p, l.notesText.topLeft());
        }
        p.restore();
    }

    KeyedListModel<CartCardData>* m_model;
    CardFonts m_fonts;
    std::vector<int> m_heights;  // per card, at m_laidOutWidth
    std::vector<int> m_tops;     // per card, in content coordinates
    int m_laidOutWidth = -1;
    int m_touchedFrom = INT_MAX;
    Hit m_pressed;
    QPoint m_pressPos;
    int m_pressScroll = 0;
    bool m_dragging = false;
};

// --- the view --------------------------------------------------------------------------

CartLinesView::CartLinesView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_empty = new QLabel(QStringLiteral("Warenkorb ist leer"));
    m_empty->setObjectName(QStringLiteral("cartEmpty"));
    QFont f = m_empty->font();
    f.setPixelSize(16);
    m_empty->setFont(f);
    theme::setTextRole(m_empty, ColorRole::TextMuted);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty, 1);
    m_list = new CartCardList(this);
    m_list->onStep = [this](int index, Step step) {
        if (step == Step::plus)
            Q_EMIT increase(index);
        else
            Q_EMIT remove(index);
    };
    layout->addWidget(m_list, 1);
    m_list->hide();
}

void CartLinesView::setCards(std::vector<CartCardData> cards)
{
    // Read before the move, after which the vector's content is unspecified.
    const bool empty = cards.empty();
    m_list->setCards(std::move(cards));
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

int CartLinesView::cardCount() const
{
    return m_list->count();
}

QStringList CartLinesView::cardTexts(int index) const
{
    if (index < 0 || index >= m_list->count())
        return {};
    // The cards are painted and hold no labels, so their texts are gathered here, in the order
    // they read on the card and under the same conditions as in layOutCard() and paintCard().
    const CartCardData& card = m_list->card(index);
    QStringList texts{card.name};
    if (card.newUnits > 0)
        texts << order::formatNewItemsLabel(card.newUnits);
    if (card.cancelledUnits > 0)
        texts << cancelledText(card.cancelledUnits);
    texts << formatCurrency(card.unitPrice) << QString::number(card.quantity);
    for (const order::SideGroupRows& group : card.sideGroups) {
        if (!group.name.isEmpty())
            texts << group.name;
        for (const Side& side : group.sides) {
            texts << side.name;
            if (side.price != 0)
                texts << priceText(side.price);
        }
    }
    if (!card.notes.isEmpty())
        texts << card.notes;
    return texts;
}

QRect CartLinesView::cardRect(int index)
{
    // Can scroll the list, so asking for a rectangle may change what is shown; an index out of
    // range gives an empty rectangle.
    return m_list->showCard(index);
}

QRect CartLinesView::stepRect(int index, Step step)
{
    return m_list->stepRect(index, step);
}

QWidget* CartLinesView::area() const
{
    // The rectangles from cardRect() and stepRect() are in this widget's coordinates, not in those
    // of the view.
    return m_list->viewport();
}

}  // namespace vpos
