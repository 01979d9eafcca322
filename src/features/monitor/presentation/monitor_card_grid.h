#pragma once
// The kitchen monitor's cards in a grid: 1 to 5 columns by the width of the
// area it stands in, cards 1.1 times as wide as high. The cards are kept
// across refreshes: a refresh with the same orders makes no widget and
// repaints nothing; one more order makes one card. Put it in a scroll area:
// its height follows its width, and counts every order at once.
//
// Many new orders at once (the monitor opened on a busy branch) are not made
// into cards in one go, which held the UI thread up to a tenth of a second at
// 300 orders: the first cards come at once, the rest a screenful per pass of
// the event loop, in order, each in its place.
#include "features/monitor/presentation/monitor_order_card.h"

#include <QWidget>

#include <vector>

namespace vpos {

class MonitorCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;
    static constexpr int kSpacing = 16;
    // New cards made in one pass of the event loop: a screenful of a wide
    // monitor (five columns, three rows).
    static constexpr std::size_t kCardsPerPass = 15;

    explicit MonitorCardGrid(QWidget* parent = nullptr);

    void setOrders(std::vector<MonitorOrder> orders);
    // The cards made so far, in the orders' order; those still to come follow
    // in the next passes of the event loop.
    const std::vector<MonitorOrderCard*>& cards() const { return m_cards; }
    bool cardsPending() const { return !m_pending.empty(); }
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
    void showEvent(QShowEvent*) override;

private:
    QRect cardRect(int index, int width) const;
    QSizeF cardSize(int width) const;
    void placeCards();
    void addCard(MonitorOrder order);
    void askForPass();
    // Makes cards for the next pending orders, at most kCardsPerPass, and
    // asks for another pass while some are left.
    void makePendingCards();
    // Lays out the content of the cards in view, so that their first paint
    // only draws it.
    void layOutContentInView();

    std::vector<MonitorOrderCard*> m_cards;
    std::vector<MonitorOrder> m_pending;  // the orders of the cards still to make, in order
    std::size_t m_orderCount = 0;
    bool m_passAsked = false;
    int m_areaWidth = 0;
    int m_made = 0;
};

}  // namespace vpos
