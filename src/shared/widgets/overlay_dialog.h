#pragma once
// Dialogs of the till: a card over the dimmed window, inside the window (a
// touch till runs full screen). A flow awaits its dialog:
//
//     auto* dialog = new AdminPinDialog(this);
//     const int result = co_await dialog->exec();   // the dialog deletes itself
//
// The awaiting coroutine resumes also when the window goes away meanwhile
// (with Rejected), so it must check its own lifetime after it, as a
// ScreenTask does by itself.
#include "shared/theme/theme.h"
#include "shared/widgets/overlay.h"

#include <QColor>

#include <optional>

class QVBoxLayout;

namespace vpos {

class OverlayDialog : public Overlay {
    Q_OBJECT
public:
    // Covers the window of `context`.
    explicit OverlayDialog(QWidget* context);

    // The card's content goes here.
    QVBoxLayout* body() const { return m_body; }
    QWidget* card() const;
    void setCardWidth(int width);
    void setCardRadius(int radius);
    // The dialog colour of the theme unless a colour is set.
    void setCardColor(const QColor& c);

    // The open dialog on top of a window, if any (tests).
    static OverlayDialog* topmost(QWidget* window);

protected:
    void place() override;

private:
    class Card;
    Card* m_card;
    QVBoxLayout* m_body;
    int m_cardWidth = 400;
};

}  // namespace vpos
