#include "features/monitor/presentation/monitor_card_grid.h"

#include "shared/screen/reused_tiles.h"

#include <cmath>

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
    updateGeometry();
    placeCards();
}

void MonitorCardGrid::setOrders(const std::vector<MonitorOrder>& orders)
{
    const bool resized = syncTiles(
        m_cards, orders,
        [this] {
            auto* card = new MonitorOrderCard(this);
            ++m_made;
            connect(card, &MonitorOrderCard::completeTapped, this, &MonitorCardGrid::completeTapped);
            card->show();
            return card;
        },
        [](MonitorOrderCard* card, const MonitorOrder& order, std::size_t) { card->setOrder(order); });
    if (resized) {
        updateGeometry();
        placeCards();
    }
}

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
    const int rows = (int(m_cards.size()) + cols - 1) / cols;
    if (rows == 0)
        return 2 * kPadding;
    return int(std::ceil(2 * kPadding + rows * cardSize(width).height() + (rows - 1) * kSpacing));
}

QSize MonitorCardGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 800;
    return {w, heightForWidth(w)};
}

void MonitorCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

}  // namespace vpos
