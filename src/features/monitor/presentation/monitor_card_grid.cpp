/*
 * Turns a list of orders into cards placed row by row, where a card's index is its place.
 * setOrders() hands the first orders to the cards already there, makes a limited number more and
 * leaves the rest in m_pending, which passes of the event loop empty from the front. The made
 * cards followed by m_pending are therefore the whole list in order. The height counts all orders,
 * made or not, so the scroll range does not grow while cards are still coming.
 */
#include "features/monitor/presentation/monitor_card_grid.h"

#include "shared/screen/reused_tiles.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vpos {

MonitorCardGrid::MonitorCardGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monitorGrid"));
    // Cards keep their places when the grid grows or shrinks at its end (a
    // new order comes last): only what comes into view is painted, not every
    // card on screen.
    setAttribute(Qt::WA_StaticContents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MonitorCardGrid::columns() const { return monitor::gridColumns(m_areaWidth > 0 ? m_areaWidth : width()); }

void MonitorCardGrid::setAreaWidth(int width)
{
    if (width == m_areaWidth)
        return;
    m_areaWidth = width;
    // Other columns mean another height at the same width, and no resize event need follow to move
    // the cards.
    updateGeometry();
    placeCards();
}

void MonitorCardGrid::setOrders(std::vector<MonitorOrder> orders)
{
    // Cards of orders now gone go; the others show their order.
    dropTilesBeyond(m_cards, orders.size());
    // The grid's own orders: each goes to its card, or waits for it, by move.
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setOrder(std::move(orders[i]));
    const std::size_t kept = m_cards.size();
    // With 4 cards kept and 40 orders, now is 19: 15 cards are made here, and the other 21 come in
    // passes of 15 and 6.
    const std::size_t now = std::min(orders.size(), kept + kCardsPerPass);
    for (std::size_t i = kept; i < now; ++i)
        addCard(std::move(orders[i]));
    // Replaces what an earlier call left waiting, so a pass already asked for works on the new
    // orders.
    m_pending.assign(std::make_move_iterator(orders.begin() + std::ptrdiff_t(now)), std::make_move_iterator(orders.end()));
    if (!m_pending.empty())
        askForPass();
    const bool counted = orders.size() != m_orderCount;
    m_orderCount = orders.size();
    if (counted)
        updateGeometry();
}

void MonitorCardGrid::addCard(MonitorOrder order)
{
    auto* card = new MonitorOrderCard(this);
    ++m_made;
    connect(card, &MonitorOrderCard::completeTapped, this, &MonitorCardGrid::completeTapped);
    card->setOrder(std::move(order));
    // The index is the count before push_back(), so the place must be worked out first.
    card->setGeometry(cardRect(int(m_cards.size()), width()));
    card->show();
    m_cards.push_back(card);
}

void MonitorCardGrid::askForPass()
{
    if (m_passAsked)
        return;
    m_passAsked = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the cards are made, as makePendingCards() may ask for the next pass.
        m_passAsked = false;
        makePendingCards();
    });
}

void MonitorCardGrid::makePendingCards()
{
    const std::size_t count = std::min(m_pending.size(), kCardsPerPass);
    for (std::size_t i = 0; i < count; ++i)
        addCard(std::move(m_pending[i]));
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
    if (!m_pending.empty())
        askForPass();
}

// Finds made cards only: an order still pending gives nullptr.
MonitorOrderCard* MonitorCardGrid::card(const QString& cartId) const
{
    for (MonitorOrderCard* card : m_cards)
        if (card->cartId() == cartId)
            return card;
    return nullptr;
}

QSizeF MonitorCardGrid::cardSize(int width) const
{
    const int cols = monitor::gridColumns(m_areaWidth > 0 ? m_areaWidth : width);
    const double inner = std::max(0, width - 2 * kPadding);
    // At width 1000 with 3 columns, 968 remain inside the padding and (968 - 32) / 3 = 312 go to
    // each card.
    const double w = std::max(0.0, (inner - (cols - 1) * kSpacing) / cols);
    return {w, w / monitor::kCardAspect};
}

QRect MonitorCardGrid::cardRect(int index, int width) const
{
    const int cols = monitor::gridColumns(m_areaWidth > 0 ? m_areaWidth : width);
    const QSizeF size = cardSize(width);
    const double x = kPadding + (index % cols) * (size.width() + kSpacing);
    const double y = kPadding + (index / cols) * (size.height() + kSpacing);
    return QRectF(QPointF(x, y), size).toAlignedRect();
}

void MonitorCardGrid::placeCards()
{
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry(cardRect(int(i), width()));
}

int MonitorCardGrid::heightForWidth(int width) const
{
    const int cols = monitor::gridColumns(m_areaWidth > 0 ? m_areaWidth : width);
    // Rounds up: 7 orders in 3 columns take (7 + 2) / 3 = 3 rows.
    const int rows = (int(m_orderCount) + cols - 1) / cols;
    if (rows == 0)
        return 2 * kPadding;
    return int(std::ceil(2 * kPadding + rows * cardSize(width).height() + (rows - 1) * kSpacing));
}

QSize MonitorCardGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 800;
    return {w, heightForWidth(w)};
}

void MonitorCardGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layOutContentInView();
}

void MonitorCardGrid::layOutContentInView()
{
    const QWidget* port = parentWidget();
    // The parent's area in the grid's own coordinates: scrolled down by 200, it starts at y = 200.
    const QRect view = port ? QRect(mapFrom(port, QPoint(0, 0)), port->size()) : rect();
    for (MonitorOrderCard* card : m_cards)
        if (card->geometry().intersects(view))
            card->layOutContent();
}

void MonitorCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

}  // namespace vpos
