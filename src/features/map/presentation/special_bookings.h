#pragma once
// Special bookings: bookings billed to no guest (own consumption, staff,
// breakage, samples, gifts), each kind a seat of a special-bookings section.
// The table map lists them when such a section is chosen; a branch that has
// nothing but special bookings lands on the kiosk landing instead of the map,
// with "Buchung erfassen" (the kiosk order page) and "Sonderbuchung" (a
// dialog that picks the special seat). Both lead to the order page.
#include "core/models/map_data.h"
#include "core/models/seat.h"
#include "core/state/async_value.h"
#include "features/map/presentation/list_cards.h"
#include "shared/screen/screen_task.h"
#include "shared/widgets/overlay_dialog.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace vpos {

class SideDrawer;
struct StaffMember;

// The kind's colour and icon in the list and in the dialog, by the first of
// "eigenverbrauch", "personal", "bruch", "probe", "geschenk", "voucher" (and
// in the dialog "deposit") that the seat id contains; grey without a kind.
QColor specialListColor(const QString& seatId);
QColor specialDialogColor(const QString& seatId);
const char* specialListIcon(const QString& seatId);
const char* specialDialogIcon(const QString& seatId);

// The path segment the dialog opens: the part of the seat id after its last "/".
QString lastIdSegment(const QString& id);

class SpecialBookingCard : public TapCard {
    Q_OBJECT
public:
    struct Content {
        QString seatId;
        QString name;
        std::optional<int> lines;  // lines of the open cart; none when free
        bool operator==(const Content&) const = default;
    };
    explicit SpecialBookingCard(QWidget* parent = nullptr);
    const Content& content() const { return m_content; }
    void setContent(const Content& content);
    int heightForWidth(int) const override { return 78; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Content m_content;
};

// The list of a special-bookings section.
class SpecialBookingsList : public QWidget {
    Q_OBJECT
public:
    explicit SpecialBookingsList(QWidget* parent = nullptr);
    void setSeats(const std::vector<const Seat*>& seats, const MapData& map);
    const std::vector<SpecialBookingCard*>& cards() const { return m_cards; }

Q_SIGNALS:
    // The seat's key (its id without a leading "/seat/").
    void seatTapped(const QString& seatKey);

private:
    CardColumn* m_column;
    std::vector<SpecialBookingCard*> m_cards;
};

// "Sonderbuchung auswählen": a grid of the special seats; a tap closes it.
class SpecialBookingsDialog : public OverlayDialog {
    Q_OBJECT
public:
    SpecialBookingsDialog(QWidget* context, const std::vector<Seat>& seats);

Q_SIGNALS:
    void seatChosen(const QString& seatId);
};

// The landing of a branch whose sections are all special bookings.
class KioskLanding : public QWidget {
    Q_OBJECT
public:
    explicit KioskLanding(QString branchId, QWidget* parent = nullptr);

    // The seats the dialog offers: the active seats of the map's first section.
    void setMap(const MapData& map);
    const std::vector<Seat>& offeredSeats() const { return m_seats; }
    void openDrawer();
    ScreenTask showSpecialBookingsDialog();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    class Header;
    void renderStaff(const state::AsyncValue<std::optional<StaffMember>>& staff);
    void go(const QString& seatSegment);

    QString m_branchId;
    std::vector<Seat> m_seats;
    Header* m_header = nullptr;
    SideDrawer* m_drawer = nullptr;
};

}  // namespace vpos
