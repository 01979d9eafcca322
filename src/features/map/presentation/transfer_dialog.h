#pragma once
// The target picker of "Tisch umbuchen": the seats a table can move to,
// grouped by section name in tabs, with a search over the names and occupied
// tables marked. Any seat can be chosen, occupied or free; the choice closes
// the dialog. The groups and flags are fixed when it opens. The table map
// offers every other active seat; the order screen's moves use it as well.
#include "core/models/map_data.h"
#include "core/models/seat.h"
#include "shared/widgets/overlay_dialog.h"

#include <QHash>
#include <QString>

#include <vector>

class QLabel;
class QStackedWidget;

namespace vpos {

class MaterialTextField;

inline const QString kMainAreaGroup = QStringLiteral("Hauptbereich");

struct TransferTargets {
    // "Hauptbereich" first, the others by plain character-code order.
    std::vector<QString> groupNames;
    QHash<QString, std::vector<Seat>> seatsByGroup;  // each in map order
    QHash<QString, bool> occupied;                   // by full seat id
};

// The active seats other than the source, grouped by their section's name
// (a seat of an unknown section joins "Hauptbereich"); no group without seats.
TransferTargets transferTargets(const Seat& source, const MapData& map);
// The given seats grouped in the same way, with their occupied flags.
TransferTargets groupTransferTargets(const std::vector<Seat>& seats, QHash<QString, bool> occupied, const MapData& map);
// The group's seats whose name contains the search text, ignoring case; all
// of them for an empty search.
std::vector<Seat> filteredSeats(const TransferTargets& targets, const QString& group, const QString& search);

class TransferDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 600;

    // Titled "Tisch <source> umbuchen".
    TransferDialog(QWidget* context, const Seat& source, TransferTargets targets);
    TransferDialog(QWidget* context, const QString& title, TransferTargets targets);

    const QString& search() const { return m_search; }
    void setSearch(const QString& text);
    // The tab on show ("" with a single group, which has no tab bar).
    QString currentGroup() const;
    void showGroup(const QString& group);
    // The search field, the tabs' counts and the grids, for tests.
    int tabCount(const QString& group) const;
    std::vector<QString> shownSeatIds(const QString& group) const;
    int columns() const;
    // The grid that shows the seat and the seat's cell in it (tests tap it); null when not shown.
    QWidget* seatCell(const QString& seatId, QRect* cell) const;

Q_SIGNALS:
    // A seat was tapped; the dialog closes after this.
    void seatChosen(const vpos::Seat& seat);

protected:
    void place() override;

private:
    class TabStrip;
    class SeatGrid;
    void render();
    void choose(const QString& seatId);

    TransferTargets m_targets;
    QString m_search;
    MaterialTextField* m_field = nullptr;
    TabStrip* m_tabs = nullptr;
    QWidget* m_tabsHost = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_content = nullptr;
    std::vector<SeatGrid*> m_grids;  // one per group, in tab order
    bool m_narrow = false;
    int m_cardWidth = 0;
};

}  // namespace vpos
