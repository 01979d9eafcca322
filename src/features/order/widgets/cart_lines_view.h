#pragma once
// The lines of the working cart as cards in one scrolling view that paints
// them: no widget per line. The cards come from a keyed list model, so a
// new line lays out only its own card, a changed quantity only its own, and
// the cards above stay as they are; only what is visible is painted.
//
// A card: the name over the whole width (wrapping between words, a word too
// long for the card wherever it must), the "neu" and cancelled badges beside
// it, the unit price and the touch-sized "-" and "+" with the quantity
// beneath, the sides under their group, the notes on an amber ground.
// Dragging scrolls; a tap on "-" or "+" reports the line.
#include "features/order/models/cart_panel_rules.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace vpos {

// What one card shows. `key` tells the cards apart across refreshes: the
// product and how many lines of it stand above.
struct CartCardData {
    QString key;
    QString name;
    double unitPrice = 0;
    int quantity = 0;
    int newUnits = 0;        // orange badge when above 0
    int cancelledUnits = 0;  // red badge when above 0
    std::vector<order::SideGroupRows> sideGroups;
    QString notes;
    bool operator==(const CartCardData&) const;
};

class CartCardList;

// The cards in a scrolling list, or "Warenkorb ist leer".
class CartLinesView : public QWidget {
    Q_OBJECT
public:
    enum class Step { minus, plus };

    explicit CartLinesView(QWidget* parent = nullptr);
    void setCards(std::vector<CartCardData> cards);
    int cardCount() const;

    // What a card shows, in reading order: name, badges, price, quantity,
    // group names, sides with their prices, notes.
    QStringList cardTexts(int index) const;
    // A card and its "-" or "+" in the coordinates of area(), the card
    // scrolled into view first; empty for a card that does not exist.
    QRect cardRect(int index);
    QRect stepRect(int index, Step step);
    // The widget the cards are painted on (taps go there).
    QWidget* area() const;

Q_SIGNALS:
    void increase(int index);
    void remove(int index);

private:
    QLabel* m_empty;
    CartCardList* m_list;
};

}  // namespace vpos
