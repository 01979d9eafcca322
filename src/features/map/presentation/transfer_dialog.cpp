/*
 * Lets the user pick another table as the target of a transfer. The free functions turn the map
 * into groups of candidate seats, named after their sections, with an occupancy flag for each
 * seat. The dialog builds one seat grid per group and, from two groups on, a tab strip above them.
 * Typing in the search field or placing the dialog runs render(), which filters the seats again
 * and hands the results to the grids and tabs. A tap on a cell travels as a seat id to choose(),
 * which emits the full seat and closes the dialog. Group names, tabs, pages and grids share one
 * index, so their order must stay the same.
 */
#include "features/map/presentation/transfer_dialog.h"

#include "features/map/models/table_map_rules.h"
#include "features/map/presentation/list_cards.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vpos {

// Candidates are the active seats except the source itself. Occupied seats stay in the list,
// because occupancy only changes how a cell is drawn and does not stop it from being chosen.
TransferTargets transferTargets(const Seat& source, const MapData& map)
{
    const tablemap::ActiveCarts carts(map);
    std::vector<Seat> seats;
    QHash<QString, bool> occupied;
    for (const Seat& seat : map.seats) {
        if (!seat.active || seat.id == source.id)
            continue;
        seats.push_back(seat);
        occupied.insert(seat.id, carts.isOccupied(seat.id));
    }
    return groupTransferTargets(seats, std::move(occupied), map);
}

// Groups are keyed by section name, not id, so two sections with the same name share one group.
// Seats keep the order of the input within their group.
TransferTargets groupTransferTargets(const std::vector<Seat>& seats, QHash<QString, bool> occupied, const MapData& map)
{
    QHash<QString, QString> sectionNames;
    for (const Section& section : map.sections)
        sectionNames.insert(section.id, section.name);
    TransferTargets out;
    for (const Seat& seat : seats) {
        // A seat whose section id matches no section of the map falls into the main area group
        // instead of being dropped.
        const QString group = sectionNames.value(seat.section, kMainAreaGroup);
        auto& inGroup = out.seatsByGroup[group];
        // A name is recorded when its first seat arrives, so it appears once and a section without
        // candidate seats gets no tab. The check has to come before the push_back below.
        if (inGroup.empty())
            out.groupNames.push_back(group);
        inGroup.push_back(seat);
    }
    out.occupied = std::move(occupied);
    // The main area goes first and the others follow by code unit: "bar", "Terrasse" and the main
    // area end up as main area, "Terrasse", "bar".
    std::sort(out.groupNames.begin(), out.groupNames.end(), [](const QString& a, const QString& b) {
        if ((a == kMainAreaGroup) != (b == kMainAreaGroup))
            return a == kMainAreaGroup;
        return a < b;  // UTF-16 code units: upper case before lower case, no locale
    });
    return out;
}

// Matches the search anywhere in the name, ignoring case: "t1" keeps "T1" and "T12" but not "T2".
// An empty search keeps the whole group, and an unknown group gives an empty list.
std::vector<Seat> filteredSeats(const TransferTargets& targets, const QString& group, const QString& search)
{
    std::vector<Seat> out;
    const auto it = targets.seatsByGroup.constFind(group);
    if (it == targets.seatsByGroup.constEnd())
        return out;
    const QString needle = search.toLower();
    for (const Seat& seat : *it)
        if (needle.isEmpty() || seat.name.toLower().contains(needle))
            out.push_back(seat);
    return out;
}

// --- the tabs: one per group with the number of seats that pass the search ---

class TransferDialog::TabStrip : public QWidget {
public:
    // m_counts takes its size from m_names after the names have been moved in, which works because
    // m_names is declared before m_counts. Counts start at 0 until the first setCounts().
    TabStrip(std::vector<QString> names, std::function<void(int)> onTap, QWidget* parent = nullptr)
        : QWidget(parent), m_names(std::move(names)), m_counts(m_names.size(), 0), m_onTap(std::move(onTap))
    {
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }
    // Expects one count per name in the same order, since painting and measuring index both
    // vectors together. A longer number can widen its badge and shift the tabs after it, hence the
    // new geometry as well as the repaint.
    void setCounts(std::vector<int> counts)
    {
        if (counts != m_counts) {
            m_counts = std::move(counts);
            updateGeometry();
            update();
        }
    }
    // Only moves the highlight and does not call m_onTap, so showGroup() can call it without being
    // called back.
    void setCurrent(int index)
    {
        if (index != m_current) {
            m_current = index;
            update();
        }
    }
    int current() const { return m_current; }
    int count(int index) const { return m_counts.at(std::size_t(index)); }
    QSize sizeHint() const override { return {tabRight(int(m_names.size()) - 1) + 1, 44}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < int(m_names.size()); ++i) {
            const QRect tab = tabRect(i);
            const bool selected = i == m_current;
            QFont f = font();
            f.setPixelSize(14);
            f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
            p.setFont(f);
            p.setPen(theme::color(selected ? ColorRole::Primary : ColorRole::TextMuted));
            // Measured in the weight actually drawn, so the badge follows the name closely even
            // where the tab was sized for the bolder text.
            const int nameWidth = QFontMetrics(f).horizontalAdvance(m_names[std::size_t(i)]);
            p.drawText(QRect(tab.left() + 12, 0, nameWidth, height() - 3), Qt::AlignVCenter | Qt::AlignLeft, m_names[std::size_t(i)]);
            // the badge with the count
            const QString count = QString::number(m_counts[std::size_t(i)]);
            QFont bf = font();
            bf.setPixelSize(11);
            bf.setWeight(QFont::DemiBold);
            // The badge is at least 20 pixels wide: a number 6 pixels wide would give 16 and is
            // raised to 20, while one 14 pixels wide gives 24.
            const int bw = std::max(20, QFontMetrics(bf).horizontalAdvance(count) + 10);
            // Centred in the area above the 3 pixel underline: at height 44 the top is 41 / 2 - 9
            // = 11.5 and the bottom 29.5.
            const QRectF badge(tab.left() + 12 + nameWidth + 6, (height() - 3) / 2.0 - 9, bw, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(selected ? theme::color(ColorRole::Primary) : theme::color(ColorRole::SurfaceVariant));
            p.drawRoundedRect(badge, 9, 9);
            p.setFont(bf);
            p.setPen(selected ? theme::color(ColorRole::OnPrimary) : theme::color(ColorRole::TextMuted));
            p.drawText(badge, Qt::AlignCenter, count);
            if (selected)
                p.fillRect(QRect(tab.left(), height() - 3, tab.width(), 3), theme::color(ColorRole::Primary));
        }
        // Runs across the full width, also beyond the last tab, and is drawn after the tabs so
        // that it covers the bottom row of the selected tab's underline.
        p.fillRect(QRect(0, height() - 1, width(), 1), theme::color(ColorRole::Divider));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        for (int i = 0; i < int(m_names.size()); ++i)
            if (tabRect(i).contains(e->position().toPoint()))
                m_onTap(i);
    }

private:
    // Uses the bolder weight for the name whether or not the tab is selected, so a change of
    // selection does not move the tabs. The sum mirrors the layout in paintEvent(): 12 before the
    // name, 6 before the badge, 12 after it. A change to one needs the same change in the other.
    int tabWidth(int i) const
    {
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        QFont bf = font();
        bf.setPixelSize(11);
        const QString count = QString::number(m_counts[std::size_t(i)]);
        return 12 + QFontMetrics(f).horizontalAdvance(m_names[std::size_t(i)]) + 6 +
               std::max(20, QFontMetrics(bf).horizontalAdvance(count) + 10) + 12;
    }
    // Right edge of the tab with index last, as the sum of the widths up to it. Widths of 90 and
    // 110 give 200 for index 1, and index -1 gives 0.
    int tabRight(int last) const
    {
        int x = 0;
        for (int i = 0; i <= last; ++i)
            x += tabWidth(i);
        return x;
    }
    // Painting and hit testing both use this rectangle, so a tap lands on the tab that is seen
    // there.
    QRect tabRect(int i) const
    {
        const int left = i == 0 ? 0 : tabRight(i - 1);
        return QRect(left, 0, tabWidth(i), height());
    }

    std::vector<QString> m_names;
    std::vector<int> m_counts;
    std::function<void(int)> m_onTap;
    int m_current = 0;
};

// --- one group's seats: square cells, orange when occupied, green when free ---

class TransferDialog::SeatGrid : public QWidget {
public:
    explicit SeatGrid(std::function<void(const QString&)> onTap, QWidget* parent = nullptr) : QWidget(parent), m_onTap(std::move(onTap))
    {
        // The surrounding resizable scroll area asks for heightForWidth() only when the size
        // policy carries this flag. Without it the grid would be held to the viewport's height and
        // lower rows could not be scrolled to.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);
    }
    struct Cell {
        QString id;
        QString name;
        bool occupied = false;
        bool operator==(const Cell&) const = default;
    };
    // Unchanged input returns early, so the repeated render() calls during placement cost no new
    // layout or repaint. The narrow flag takes part in the comparison because it changes the
    // number of columns.
    void set(std::vector<Cell> cells, bool searching, bool narrow)
    {
        if (cells == m_cells && searching == m_searching && narrow == m_narrow)
            return;
        m_cells = std::move(cells);
        m_searching = searching;
        m_narrow = narrow;
        updateGeometry();
        update();
    }
    const std::vector<Cell>& cells() const { return m_cells; }
    int columns() const { return m_narrow ? 4 : 6; }
    bool hasHeightForWidth() const override { return true; }
    // Rounds the rows up and leaves one gap below the last. At 600 wide with 6 columns a cell is
    // 93, so 13 cells need 3 rows and 3 * 93 + 2 * 8 + 8 = 303 pixels. An empty grid keeps 200 for
    // its icon and message.
    int heightForWidth(int w) const override
    {
        if (m_cells.empty())
            return 200;
        const int rows = (int(m_cells.size()) + columns() - 1) / columns();
        return rows * cellSize(w) + (rows - 1) * kGap + kGap;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    // Fills row by row from the left. With 6 columns and cells of 93, index 7 is column 1 of row
    // 1, at (101, 101). Painting, taps and seatCell() rely on this same calculation.
    QRect cellRect(int i, int w) const
    {
        const int size = cellSize(w);
        return QRect((i % columns()) * (size + kGap), (i / columns()) * (size + kGap), size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_cells.empty()) {
            p.setFont(icons::font(48));
            p.setPen(theme::color(ColorRole::TextFaint));
            p.drawText(QRect(0, height() / 2 - 60, width(), 56), Qt::AlignCenter, icons::glyph("search"));
            QFont f = font();
            f.setPixelSize(15);
            p.setFont(f);
            p.setPen(theme::color(ColorRole::TextMuted));
            p.drawText(QRect(0, height() / 2, width(), 24), Qt::AlignCenter,
                       m_searching ? QStringLiteral("Keine Tische gefunden") : QStringLiteral("Keine Tische"));
            return;
        }
        for (int i = 0; i < int(m_cells.size()); ++i) {
            const Cell& cell = m_cells[std::size_t(i)];
            // The inset is half the 1.5 pixel pen, which keeps the whole border inside the cell.
            const QRectF r = QRectF(cellRect(i, width())).adjusted(0.75, 0.75, -0.75, -0.75);
            // Taken tables in the warning colour, free ones in the success
            // colour, each in its theme's shade so the names read on the dialog.
            const QColor ink = theme::color(cell.occupied ? ColorRole::Warning : ColorRole::Success);
            QPainterPath path;
            path.addRoundedRect(r, 10, 10);
            p.fillPath(path, material::withOpacity(ink, 12));
            p.setPen(QPen(material::withOpacity(ink, 40), 1.5));
            p.drawPath(path);
            const int iconPx = m_narrow ? 20 : 24;
            const int namePx = m_narrow ? 11 : 13;
            // Icon, name and the optional occupied line are centred as one block. In the wide
            // layout that is 24 + 4 + 13 + 4 = 45 pixels for a free seat and 57 for an occupied
            // one.
            const int block = iconPx + 4 + namePx + 4 + (cell.occupied ? 12 : 0);
            int y = int(r.center().y()) - block / 2;
            p.setFont(icons::font(iconPx));
            p.setPen(ink);
            p.drawText(QRect(int(r.left()), y, int(r.width()), iconPx), Qt::AlignCenter, icons::glyph("table_restaurant"));
            y += iconPx + 4;
            QFont nf = font();
            nf.setPixelSize(namePx);
            nf.setBold(true);
            p.setFont(nf);
            p.setPen(ink);
            const QRect nameRect(int(r.left()) + 4, y, int(r.width()) - 8, namePx + 4);
            p.drawText(nameRect, Qt::AlignCenter, QFontMetrics(nf).elidedText(cell.name, Qt::ElideRight, nameRect.width()));
            y += namePx + 4;
            if (cell.occupied) {
                QFont sf = font();
                sf.setPixelSize(9);
                p.setFont(sf);
                p.setPen(ink);
                p.drawText(QRect(int(r.left()), y, int(r.width()), 12), Qt::AlignCenter, QStringLiteral("Besetzt"));
            }
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release in the gap between cells matches none and does nothing. After a hit the loop
        // ends at once, because the callback leads through choose() to closing the dialog.
        for (int i = 0; i < int(m_cells.size()); ++i)
            if (cellRect(i, width()).contains(e->position().toPoint())) {
                m_onTap(m_cells[std::size_t(i)].id);
                return;
            }
    }

private:
    static constexpr int kGap = 8;
    // Divides what the gaps leave over: (600 - 5 * 8) / 6 = 93, with the remaining pixels left
    // empty at the right. Below 24 the cells stop shrinking and run past the given width instead.
    int cellSize(int w) const { return std::max(24, (w - (columns() - 1) * kGap) / columns()); }

    std::vector<Cell> m_cells;
    bool m_searching = false;
    bool m_narrow = false;
    std::function<void(const QString&)> m_onTap;
};

// --- the dialog ---------------------------------------------------------------------

TransferDialog::TransferDialog(QWidget* context, const Seat& source, TransferTargets targets)
    : TransferDialog(context, QStringLiteral("Tisch %1 umbuchen").arg(source.name), std::move(targets))
{
}

// Takes ready-made targets and a free title, and the seat constructor delegates here. The pages
// must exist before the render() at the end, which fills one grid per group.
TransferDialog::TransferDialog(QWidget* context, const QString& titleText, TransferTargets targets)
    : OverlayDialog(context), m_targets(std::move(targets))
{
    setObjectName(QStringLiteral("transferDialog"));
    setCardRadius(16);
    body()->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(titleText);
    title->setObjectName(QStringLiteral("transferTitle"));
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    theme::setTextRole(title, ColorRole::Text);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(makeDialogCloseButton(this, "transferClose"));
    body()->addLayout(titleRow);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("transferContent"));
    auto* v = new QVBoxLayout(m_content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    m_field = makeSearchField(QStringLiteral("Tisch suchen..."), "transferSearch", this, [this](const QString& text) {
        m_search = text;
        render();
    });
    v->addWidget(m_field);

    // A single group needs no tabs. m_tabs is then not created, which is why the methods below
    // test it before use.
    if (m_targets.groupNames.size() >= 2) {
        m_tabs = new TabStrip(m_targets.groupNames, [this](int i) { showGroup(m_targets.groupNames[std::size_t(i)]); });
        m_tabs->setObjectName(QStringLiteral("transferTabs"));
        auto* strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("transferTabScroll"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setWidget(m_tabs);
        strip->setWidgetResizable(true);
        makeTransparent(strip);
        // The tabs are 44 high and sit at the top; the extra 8 leave some space for the horizontal
        // scroll bar that appears when the tabs are wider than the dialog.
        strip->setFixedHeight(44 + 8);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        strip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_tabsHost = strip;
        v->addWidget(strip);
    }
    m_pages = new QStackedWidget;
    // No table to move to at all: one page that says so.
    const std::vector<QString> pages = m_targets.groupNames.empty() ? std::vector<QString>{QString()} : m_targets.groupNames;
    for (const QString& group : pages) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("transferPage-") + group);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* grid = new SeatGrid([this](const QString& id) { choose(id); });
        grid->setObjectName(QStringLiteral("transferGrid-") + group);
        scroll->setWidget(grid);
        makeTransparent(scroll);
        // Grids and pages are added in the order of groupNames, so an index found there is valid
        // for both.
        m_grids.push_back(grid);
        m_pages->addWidget(scroll);
    }
    v->addWidget(m_pages, 1);
    body()->addWidget(m_content, 1);

    addAction(QStringLiteral("Abbrechen"), Rejected)->setObjectName(QStringLiteral("transferCancel"));
    render();
}

// Sizes the content to the window, then lets the base class position the card. A narrow window of
// 400 by 700 gives 380 by 560; otherwise the content is a fixed 600 by 500.
void TransferDialog::place()
{
    if (QWidget* window = host()) {
        m_narrow = window->width() < kNarrowBelow;
        const QSize box = m_narrow ? QSize(window->width() * 95 / 100, window->height() * 80 / 100) : QSize(600, 500);
        m_content->setFixedSize(box);
        const QMargins margins = body()->contentsMargins();
        const int cardWidth = box.width() + margins.left() + margins.right();
        // The number of columns depends on m_narrow, so the grids must learn of a change before
        // the card is placed.
        render();
        if (cardWidth != m_cardWidth) {
            // Stored before setCardWidth(), since that call leads back into place(). The second
            // pass then finds the width unchanged and goes on to the base class; stored
            // afterwards, the two would call each other without end.
            m_cardWidth = cardWidth;
            setCardWidth(cardWidth);  // places the card again
            return;
        }
    }
    OverlayDialog::place();
}

// Writes to the field rather than to m_search, which the field's own callback fills before
// rendering.
void TransferDialog::setSearch(const QString& text) { m_field->setText(text); }

// Empty whenever there are no tabs, which includes the case of exactly one group.
QString TransferDialog::currentGroup() const
{
    if (!m_tabs)
        return {};
    return m_targets.groupNames[std::size_t(m_tabs->current())];
}

// An unknown name leaves tab and page as they are. With a single group there is no tab to move,
// but the page is still selected.
void TransferDialog::showGroup(const QString& group)
{
    const auto it = std::find(m_targets.groupNames.begin(), m_targets.groupNames.end(), group);
    if (it == m_targets.groupNames.end())
        return;
    const int index = int(it - m_targets.groupNames.begin());
    if (m_tabs)
        m_tabs->setCurrent(index);
    m_pages->setCurrentIndex(index);
}

// Gives -1 for an unknown group or when there are no tabs, as distinct from 0, which means a tab
// whose seats were all filtered out by the search.
int TransferDialog::tabCount(const QString& group) const
{
    const auto it = std::find(m_targets.groupNames.begin(), m_targets.groupNames.end(), group);
    if (!m_tabs || it == m_targets.groupNames.end())
        return -1;
    return m_tabs->count(int(it - m_targets.groupNames.begin()));
}

// Reads the cells last handed to the grid, so the search is already applied. The group's page need
// not be the current one.
std::vector<QString> TransferDialog::shownSeatIds(const QString& group) const
{
    std::vector<QString> ids;
    const auto it = std::find(m_targets.groupNames.begin(), m_targets.groupNames.end(), group);
    if (it != m_targets.groupNames.end())
        for (const auto& cell : m_grids[std::size_t(it - m_targets.groupNames.begin())]->cells())
            ids.push_back(cell.id);
    return ids;
}

// Must agree with SeatGrid::columns(), which makes the same choice from the flag passed on by
// render().
int TransferDialog::columns() const { return m_narrow ? 4 : 6; }

// The rectangle is in the returned grid's coordinates. Grids on pages behind the current one are
// not visible and are passed over; with no match the result is null and *cell stays untouched.
QWidget* TransferDialog::seatCell(const QString& seatId, QRect* cell) const
{
    for (SeatGrid* grid : m_grids) {
        const auto& cells = grid->cells();
        for (int i = 0; i < int(cells.size()); ++i)
            if (cells[std::size_t(i)].id == seatId && grid->isVisible()) {
                *cell = grid->cellRect(i, grid->width());
                return grid;
            }
    }
    return nullptr;
}

// Filters each group, not just the one on screen, because the tabs show the number of matches for
// groups that are hidden too.
void TransferDialog::render()
{
    std::vector<int> counts;
    // Without groups the constructor still made one page, and its grid gets an empty list so that
    // it shows the message for no tables. The loop below then has nothing to do.
    if (m_targets.groupNames.empty())
        m_grids.front()->set({}, false, m_narrow);
    for (std::size_t i = 0; i < m_targets.groupNames.size(); ++i) {
        std::vector<SeatGrid::Cell> cells;
        for (const Seat& seat : filteredSeats(m_targets, m_targets.groupNames[i], m_search))
            cells.push_back({seat.id, seat.name, m_targets.occupied.value(seat.id)});
        counts.push_back(int(cells.size()));
        m_grids[i]->set(std::move(cells), !m_search.isEmpty(), m_narrow);
    }
    if (m_tabs)
        m_tabs->setCounts(std::move(counts));
}

// Cells carry only id and name, so the full seat is looked up here in the unfiltered targets. An
// id that is not found leaves the dialog open.
void TransferDialog::choose(const QString& seatId)
{
    for (const auto& [group, seats] : m_targets.seatsByGroup.asKeyValueRange())
        for (const Seat& seat : seats)
            if (seat.id == seatId) {
                // Emitted before done(), so a directly connected slot has the seat before the
                // dialog reports its result. The reference points into m_targets, and done() still
                // runs on this object, so such a slot must not delete the dialog.
                Q_EMIT seatChosen(seat);
                done(Accepted);
                return;
            }
}

}  // namespace vpos
