#pragma once
// The shift closure ("Zwischenabschluss") of one branch: closes the turnover
// of chosen staff members at any time of the day, after the staff member
// signed in on the till has confirmed with the POS PIN, and lists the
// branch's recent shift closures; a tap on one prints it.
//
// The creation and every printout are runs the application owns (AppRuns):
// they finish, and tell the cashier, also when the screen has gone. The
// history is a view of shiftClosureHistoryProvider.
#include "core/auth/user.h"
#include "core/state/provider.h"
#include "features/closing/models/closing_rules.h"
#include "features/map/presentation/list_cards.h"
#include "shared/screen/screen_task.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace vpos {

class AppBar;
class AppRuns;
class AsyncView;
class MaterialButton;

// One past shift closure: date, invoices and staff, amount and time.
class ShiftClosureCard : public TapCard {
    Q_OBJECT
public:
    explicit ShiftClosureCard(QWidget* parent = nullptr);
    const closing::ShiftClosureCardText& content() const { return m_content; }
    void setContent(closing::ShiftClosureCardText content);
    int heightForWidth(int) const override { return 80; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    closing::ShiftClosureCardText m_content;
};

class ShiftClosureScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShiftClosureScreen(const QString& branchId, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }

    // A shift closure of this branch is being created (also by this screen opened before).
    bool isCreating() const;
    MaterialButton* createButton() const { return m_createButton; }
    const std::vector<ShiftClosureCard*>& historyCards() const { return m_cards; }

private:
    QWidget* buildHeader();
    QWidget* buildHistory();
    void renderHistory(const std::vector<ShiftClosureHistoryEntry>& entries);
    void renderCreateButton();
    void goBack();

    ScreenTask showCreateDialog();
    void createShiftClosure(bool print, const QStringList& staffIds, const std::vector<StaffMember>& staff);
    void printShiftClosure(const QString& closureId);
    QString runKey() const;

    QString m_branchId;
    std::shared_ptr<AppRuns> m_runs;
    BusyFlag m_flow;   // the dialog and the PIN step: one at a time
    std::vector<ShiftClosureHistoryEntry> m_history;

    AppBar* m_appBar = nullptr;
    MaterialButton* m_createButton = nullptr;
    AsyncView* m_historyView = nullptr;
    CardColumn* m_historyList = nullptr;
    std::vector<ShiftClosureCard*> m_cards;
};

}  // namespace vpos
