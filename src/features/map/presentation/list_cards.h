#pragma once
// The building blocks of the table map's lists (open tables, customers,
// special bookings, pre-orders): a scrolling column that keeps its cards
// across refreshes, and a card that reports taps and, where offered, long
// presses (timed on the platform clock, as the tiles of the map are).
#include "shared/screen/reused_tiles.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vpos {

class MaterialTextField;
class OverlayDialog;
class SeatPress;

// A card that can be tapped, and long-pressed while that is offered.
class TapCard : public QWidget {
    Q_OBJECT
public:
    explicit TapCard(QWidget* parent = nullptr);
    void setLongPressOffered(bool offered) { m_longPress = offered; }

    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

Q_SIGNALS:
    void tapped();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent*) override;

private:
    SeatPress* m_press;
    bool m_longPress = false;
};

// A vertical list of cards in a scroll area: 16 pixels around, `spacing`
// between the cards; an optional header above the cards and a face for an
// empty list below them.
class CardColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit CardColumn(int spacing, QWidget* parent = nullptr);

    // A widget above the cards (built once by the list).
    void setHeader(QWidget* header, int gapBelow);
    // Shown instead of the cards while there are none.
    void setEmptyFace(QWidget* face);

    // Keeps the cards, makes one per new place, hands each its item.
    template <class Card, class Item, class Make, class Set>
    void sync(std::vector<Card*>& cards, const std::vector<Item>& items, Make&& make, Set&& set)
    {
        syncTiles(
            cards, items,
            [&] {
                Card* card = make();
                insertCard(card, int(cards.size()));
                return card;
            },
            set);
        showEmpty(items.empty());
    }

private:
    void insertCard(QWidget* card, int index);
    void showEmpty(bool empty);

    QVBoxLayout* m_column;
    QWidget* m_header = nullptr;
    QWidget* m_empty = nullptr;
    int m_headerItems = 0;
};

// A scroll area that shows what lies beneath it (a card, a dialog) instead of
// a background of its own.
void makeTransparent(QScrollArea* area);

// A search field with a magnifier in front and, while it holds text, a
// clear button that empties it; `onChange` runs with every change of the text.
MaterialTextField* makeSearchField(const QString& hint, const char* objectName, QObject* context,
                                   std::function<void(const QString&)> onChange);

// The close button at the end of a dialog's title row: closes it without a choice.
QToolButton* makeDialogCloseButton(OverlayDialog* dialog, const char* objectName);

// A face for an empty list: a large icon above a text.
QWidget* makeEmptyFace(const char* icon, const QString& text, const char* objectName, QLabel** textLabel = nullptr);

}  // namespace vpos
