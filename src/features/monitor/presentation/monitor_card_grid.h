#pragma once
// The kitchen monitor's cards in a grid: 1 to 5 columns by the width of the
// area it stands in, cards 1.1 times as wide as high. The cards are kept
// across refreshes (syncTiles): a refresh with the same orders makes no
// widget and repaints nothing; one more order makes one card. Put it in a
// scroll area: its height follows its width.
#include "features/monitor/presentation/monitor_order_card.h"

#include <QWidget>

#include <vector>

namespace vpos {

class MonitorCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;
    static constexpr int kSpacing = 16;

    explicit MonitorCardGrid(QWidget* parent = nullptr);

    void setOrders(const std::vector<MonitorOrder>& orders);
    const std::vector<MonitorOrderCard*>& cards() const { return m_cards; }
    MonitorOrderCard* card(const QString& cartId) const;
    // Cards made so far (a refresh with the same orders makes none).
    int cardsMade() const { return m_made; }
    int columns() const;

    // The columns follow the width of the area the grid stands in (its own
    // width until one is set), so that a scroll bar coming and going never
    // changes them.
    void setAreaWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void completeTapped(const QString& cartId);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QRect cardRect(int index, int width) const;
    QSizeF cardSize(int width) const;
    void placeCards();

    std::vector<MonitorOrderCard*> m_cards;
    int m_areaWidth = 0;
    int m_made = 0;
};

}  // namespace vpos
