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

class QHBoxLayout;
class QVBoxLayout;

namespace vpos {

class MaterialButton;

class OverlayDialog : public Overlay {
    Q_OBJECT
public:
    // Covers the window of `context`; closes when the screen of `context` goes.
    explicit OverlayDialog(QWidget* context);

    // The card's content goes here.
    QVBoxLayout* body() const { return m_body; }
    QWidget* card() const;
    void setCardWidth(int width);
    void setCardRadius(int radius);
    // The dialog colour of the theme unless a colour is set.
    void setCardColor(const QColor& c);

    // The dialogs' actions ("Abbrechen", "OK") sit in a row at the bottom
    // right of the card, made on first use below what the body holds then.
    // An added action closes the dialog with its result; a raised one is a
    // filled button, the others text buttons.
    MaterialButton* addAction(const QString& label, int result, bool raised = false);
    // The row itself, for a button that does more than close the dialog.
    QHBoxLayout* actions();
    // A button in the look of those actions, placed and connected by the caller.
    static MaterialButton* actionButton(const QString& label, bool raised = false);

    // The open dialog on top of a window, if any (tests).
    static OverlayDialog* topmost(QWidget* window);

protected:
    void place() override;

private:
    class Card;
    Card* m_card;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions = nullptr;
    int m_cardWidth = 400;
};

}  // namespace vpos
