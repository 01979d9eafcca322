#pragma once
// The choice of the staff members a shift closure closes: one tick row per
// member of the branch's staff list, read afresh each time the dialog opens
// (a member added or a PIN set on the back end a minute ago is there). The
// choice keeps the order in which members were ticked; it starts with the
// member signed in on the till.
//
// Three answers: "Abbrechen" (no answer, as a tap beside the dialog),
// "Ohne Bondruck abschließen" and "Abschließen & Bondrucken". The buttons
// work also while the list loads or when it failed; the flow checks the
// choice afterwards.
#include "core/auth/user.h"
#include "shared/widgets/alert_dialog.h"

#include <QString>
#include <QStringList>

#include <vector>

class QStackedWidget;
class QLabel;

namespace vpos {

class StaffCheckRow;

class StaffChoiceDialog : public AlertDialog {
    Q_OBJECT
public:
    enum Choice { kWithoutPrint = 10, kWithPrint = 11 };

    StaffChoiceDialog(QWidget* context, const QString& branchId, QStringList preselected);

    // The ticked ids in the order they were ticked.
    const QStringList& chosen() const { return m_chosen; }
    const std::vector<StaffCheckRow*>& rows() const { return m_rows; }
    void toggle(const QString& staffId);

private:
    void render(const std::vector<StaffMember>& staff);
    void showFace(QWidget* face);

    QStringList m_chosen;
    std::vector<StaffMember> m_staff;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failed = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_rowsHolder = nullptr;
    std::vector<StaffCheckRow*> m_rows;
};

// One member: a tick box and the name, a touch-sized row.
class StaffCheckRow : public QWidget {
    Q_OBJECT
public:
    explicit StaffCheckRow(QWidget* parent = nullptr);
    void set(const QString& name, bool checked);
    const QString& name() const { return m_name; }
    bool isChecked() const { return m_checked; }
    QSize sizeHint() const override { return {360, 48}; }

Q_SIGNALS:
    void toggled();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_name;
    bool m_checked = false;
};

}  // namespace vpos
