#pragma once
// The seat's working cart and the actions on it, in two forms: the cart
// panel beside the catalogue (wide windows) and the action bar under it
// (narrow windows), whose summary opens the lines in a bottom sheet. Both
// follow the order screen's controller by themselves (its lines, busy flags,
// pending cancellations), the catalogue (names on the panel's cards) and the
// branch's settings (monitor mode for the "neu" badges); they report taps
// as signals and run no action of their own.
#include "features/order/models/cart_panel_rules.h"
#include "features/order/widgets/cart_lines_view.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <vector>

class QLabel;

namespace vpos {

class SeatSession;
namespace state {
class ProviderContainer;
}

// The cards of the controller's lines. `panelNames`: the panel's names (the
// catalogue's short labels), else each line's own name.
std::vector<CartCardData> cartCards(const SeatSession& controller, const CatalogData* catalog, bool monitorMode,
                                    bool panelNames);

// Whether the current branch works with the kitchen monitor, from the values
// the providers hold now (no branch, or settings still loading or failed:
// no).
bool isMonitorEnabled(state::ProviderContainer& container);

// A coloured action button: an icon over its label, grey while disabled,
// at half strength when asked.
class CartActionButton : public QAbstractButton {
    Q_OBJECT
public:
    CartActionButton(const QString& label, const QString& icon, const QColor& color, bool compact, QWidget* parent = nullptr);
    void setLook(const order::CartButtonLook& look);
    void setLabel(const QString& label);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QColor m_color;
    bool m_compact;
    bool m_fullStrength = true;
};

// Shared by the panel and the bar: following the controller and the providers.
class CartView : public QFrame {
    Q_OBJECT
public:
    CartView(SeatSession& controller, state::ProviderContainer& container, QWidget* parent = nullptr);

Q_SIGNALS:
    void actionRequested(vpos::order::CartAction action);
    void increase(int index);
    void remove(int index);

protected:
    virtual void render() = 0;
    void paintEvent(QPaintEvent* event) override;
    order::CartActionState actionState() const;
    const CatalogData* catalog() const;
    bool monitorMode() const;
    CartActionButton* addAction(order::CartAction action, bool compact);
    void renderActions(bool inBar);

    QPointer<SeatSession> m_controller;
    state::ProviderContainer& m_container;
    std::vector<std::pair<order::CartAction, CartActionButton*>> m_actions;
};

// The cart panel of the wide layout (350 wide there; its host sets the size).
class CartPanel : public CartView {
    Q_OBJECT
public:
    CartPanel(SeatSession& controller, state::ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void render() override;

private:
    QLabel* m_total;
    CartLinesView* m_lines;
};

// The bottom action bar of the narrow layout. Opens the cart sheet on a tap
// on its summary (with lines).
class CartActionBar : public CartView {
    Q_OBJECT
public:
    CartActionBar(SeatSession& controller, state::ProviderContainer& container, QWidget* parent = nullptr);
    // While the search field has the focus the bar takes no space.
    void setSearchFocused(bool focused);
    // Whether the screen's layout has the bar at all (the narrow one).
    void setOffered(bool offered);
    // The sheet with the lines; its "+" and "-" go to the controller.
    void showCartSheet();

Q_SIGNALS:
    void summaryTapped();

protected:
    void render() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_summary;
    QLabel* m_summaryIcon;
    QLabel* m_summaryTitle;
    QLabel* m_count;
    QLabel* m_total;
    bool m_searchFocused = false;
    bool m_offered = true;
};

}  // namespace vpos
