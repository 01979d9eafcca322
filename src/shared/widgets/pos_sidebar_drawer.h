#pragma once
// The till's side drawer: who serves, clocking that member in and out, the
// branch's other screens (invoices, kitchen monitor, expenses, special
// bookings, shift and day closing, administration behind the admin PIN,
// settings), switching staff or branch, signing out, and the version.
// A host page puts it into a SideDrawer; every entry closes the drawer first.
#include "core/auth/auth_state.h"
#include "core/auth/user.h"
#include "core/state/async_value.h"
#include "shared/screen/screen_task.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vpos {

namespace platform {
class Timer;
}

struct SpecialBookingKind {
    QString label;
    QString kind;
    const char* icon;
};
// The six special bookings in the order of the drawer.
const std::vector<SpecialBookingKind>& specialBookingKinds();

class PosSidebarDrawer : public QWidget {
    Q_OBJECT
public:
    // The table map carries a drawer of its own kind: no special bookings, no
    // entry ever shown as the current page, every entry in normal weight, and
    // its log lines name the table map.
    enum class Variant { Standard, TableMap };

    // `branchId` as the hosting page has it (its route parameter).
    explicit PosSidebarDrawer(QString branchId, QWidget* parent = nullptr);
    PosSidebarDrawer(QString branchId, Variant variant, QWidget* parent = nullptr);

    const QString& branchId() const { return m_branchId; }
    // Whether the router's current location contains `path`.
    bool isRouteActive(const QString& path) const;

    // The clock-out dialog, by itself: the break minutes, or none when cancelled.
    static QCoro::Task<std::optional<int>> askBreakMinutes(QWidget* context, QString workDuration);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    class Tile;
    QWidget* buildHeader();
    QString branchKey() const;
    std::optional<QString> selectedStaffId() const;
    void closeDrawer();
    void refreshHeader();
    void refreshClock();
    void refreshFooter();
    void refreshHighlights();
    void toggleSpecialBookings();
    void keepAdminInView();
    Tile* addTile(QVBoxLayout* list, const QString& objectName, const char* icon, const QString& text);
    void addDivider(QVBoxLayout* list);
    void go(const QString& location);
    void push(const QString& location);
    void openSpecialBooking(const QString& kind);
    ScreenTask clockInOrOut();
    ScreenTask openAdminPanel();
    ScreenTask switchStaff();
    ScreenTask switchBranch();
    ScreenTask signOut();

    QString m_branchId;
    Variant m_variant = Variant::Standard;
    state::AsyncValue<std::optional<StaffMember>> m_staff;
    state::AsyncValue<AuthState> m_auth;
    state::AsyncValue<QString> m_version;
    QWidget* m_header = nullptr;
    QWidget* m_headerRow = nullptr;
    QWidget* m_headerSpinner = nullptr;
    QLabel* m_headerError = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QScrollArea* m_list = nullptr;
    QLabel* m_footer = nullptr;
    Tile* m_clock = nullptr;
    Tile* m_specialToggle = nullptr;
    QWidget* m_specialGroup = nullptr;  // shown while open: the list keeps m_admin in view
    Tile* m_admin = nullptr;
    std::vector<std::pair<Tile*, QString>> m_routeTiles;  // highlighted on their path
    platform::Timer* m_ticker = nullptr;                  // keeps the working time current
};

}  // namespace vpos
