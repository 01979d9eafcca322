#pragma once
// "Rechnung splitten": the table's lines in two lists, what stays at the
// table and what is split off; a tap moves one unit across. The split part is
// then paid at once ("Bezahlen") or moved to another table ("Umbuchen").
// Wide windows show both lists side by side, narrow ones as two tabs.
//
// The dialog follows the screen's lines while it is open: when another till
// changes the table, it says so and keeps only the choices whose lines are
// still there unchanged.
#include "features/order/models/table_moves.h"
#include "shared/widgets/overlay_dialog.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;

namespace vpos {

class CardColumn;
class MaterialButton;
class SeatSession;
class SplitCard;

class SplitDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 600;
    enum Choice { Cancelled = Rejected, Pay = 10, Move = 11 };

    SplitDialog(QWidget* context, SeatSession* controller);
    ~SplitDialog() override;

    const order::SplitSelection& selection() const { return m_selection; }
    // A tap on the line's card in the remaining or in the split list.
    void tapRemaining(int lineIndex);
    void tapSplit(int lineIndex);

    bool isNarrow() const { return m_narrow; }
    bool tableChanged() const { return m_tableChanged; }
    // What the lists show: "<count>|<name>" per card, for tests.
    QStringList remainingCards() const;
    QStringList splitCards() const;
    MaterialButton* payButton() const;
    MaterialButton* moveButton() const;

Q_SIGNALS:
    // "Bezahlen" or "Umbuchen" with the selection; the dialog closes after it.
    void chosen(int choice, const vpos::order::SplitSelection& selection);

protected:
    void place() override;

private:
    struct Face;
    std::unique_ptr<Face> buildWide();
    std::unique_ptr<Face> buildNarrow();
    void render();
    void finish(int choice);

    QPointer<SeatSession> m_controller;
    order::SplitSelection m_selection;
    OrderLines m_shownLines;
    bool m_tableChanged = false;
    bool m_narrow = false;
    int m_cardWidth = 0;
    QStackedWidget* m_faces = nullptr;
    std::unique_ptr<Face> m_wide;
    std::unique_ptr<Face> m_narrowFace;
};

}  // namespace vpos
