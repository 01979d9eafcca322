#pragma once
// One card of the kitchen monitor: a table's open work. Header with the
// table, its area and the age of the order; what the kitchen and the bar
// still have to make, with sides, modifiers and notes (scrolling inside the
// card when it does not fit); and the button that completes the table. The
// border turns from green to orange to red as the order waits.
//
// Painted in one widget beside its button, so that a grid of hundreds of
// cards stays light; setOrder() compares and repaints only on a change.
// Named "monitorCard-<cart id>", its button "complete-<cart id>".
#include "core/models/cart.h"
#include "features/monitor/models/monitor_rules.h"

#include <QColor>
#include <QDateTime>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <vector>

namespace vpos {

class MaterialButton;

// What one card shows.
struct MonitorOrder {
    Cart cart;
    std::optional<QString> seatName;     // none: the map data has no such seat
    std::optional<QString> sectionName;
    monitor::MonitorFilter filter = monitor::MonitorFilter::all;
    std::optional<int> ageMinutes;        // from the cart's createdAt, when it parses
    bool operator==(const MonitorOrder&) const = default;
};

class MonitorOrderCard : public QWidget {
    Q_OBJECT
public:
    explicit MonitorOrderCard(QWidget* parent = nullptr);

    // Compares first: an equal order changes and copies nothing.
    void setOrder(MonitorOrder order);
    const MonitorOrder& order() const { return m_order; }
    QString cartId() const { return m_order.cart.id; }

    // What is shown, for tests.
    QString title() const { return m_title; }
    QString ageText() const { return monitor::elapsedText(m_order.ageMinutes); }
    QColor borderColor() const;
    const monitor::MonitorWork& work() const { return m_work; }
    bool showsKitchen() const;
    bool showsBar() const;
    // The line above the button under the "Küche" or "Bar" tab that names the
    // other area's open lines the button completes as well; "" when none.
    QString otherAreaHint() const { return m_hint; }
    MaterialButton* completeButton() const { return m_button; }
    // The texts of the content, in paint order ("Küche", "3x Schnitzel", "Pommes, Salat", ...).
    QStringList contentTexts() const;
    int scrollOffset() const;
    int contentHeight() const { return content().height; }
    // Lays out the content now (it is otherwise laid out at the first paint).
    void layOutContent() const { content(); }
    int updates() const { return m_updates; }

    // The age's colour: grey without age, green, orange, red.
    static QColor toneColor(monitor::AgeTone tone);

Q_SIGNALS:
    void completeTapped(const QString& cartId);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    struct Block {
        enum Kind { AreaTitle, Quantity, Name, QrBadge, Sides, Modifiers, Notes } kind;
        QRectF rect;
        QStaticText laidOut;  // the text, laid out once for every paint
        bool bar = false;     // area titles: the bar's
    };
    // The content laid out at the card's width. Laying out wrapped text is the
    // dearest part of a card, so it is done when the content is first needed
    // (to paint, or when the grid comes on screen for the cards in view): a
    // grid of hundreds of cards lays out only those that come into view,
    // once for their size and order, and paints the texts as they were laid
    // out.
    struct Content {
        std::vector<Block> blocks;
        int height = 0;
        bool valid = false;
        // The header's texts (the title elided to its room) and the hint's,
        // at the card's width.
        int badgeWidth = 0;
        QStaticText title, clock, age, hint;
    };
    const Content& content() const;
    void invalidateContent();
    QRect buttonRect() const;
    QRect hintRect() const;
    QRect viewport() const;
    int maxScroll() const;
    void scrollBy(int dy);

    MonitorOrder m_order;
    QString m_title;
    QString m_hint;
    monitor::MonitorWork m_work;
    mutable Content m_content;
    int m_scroll = 0;  // as asked for; shown within the content's height (scrollOffset)
    int m_updates = 0;
    std::optional<int> m_dragY;
    bool m_dragging = false;
    MaterialButton* m_button = nullptr;
};

}  // namespace vpos
