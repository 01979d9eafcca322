/*
 * Paints the selectors as custom buttons and keeps rows, columns and wrapping flows of them in
 * step with a list of items. Either container's setItems runs through syncTiles, which hands each
 * item to a tile's setItem; the tile then asks for new geometry, a repaint, or neither. sizeHint
 * and paintEvent work from the same margins, padding, fonts and badge size, so a change to what is
 * drawn needs the same change in what is measured. A click travels back as the id of the item the
 * tile holds at that moment.
 */
#include "features/map/presentation/widgets/map_selectors.h"

#include "shared/screen/reused_tiles.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vpos {

using namespace tablemap;

namespace {

// Icon size and gap are used for measuring as well as painting; the name begins 24 pixels into the
// content of a side bar entry in both.
constexpr int kIconSize = 16;
constexpr int kIconGap = 8;
constexpr int kFlowSpacing = 8;

// The badge's colours when no seat of the section is taken, and when one is.
const QColor kFreeBadge(0xC8E6C9);
const QColor kFreeBadgeText(0x1B5E20);
const QColor kTakenBadge(0xFFE0B2);
const QColor kTakenBadgeText(0xE65100);

// Occupied comes first: 3 of 12 seats give "3/12". badgeSize measures this very string and
// paintEvent draws it.
QString badgeText(const Occupancy& o) { return QStringLiteral("%1/%2").arg(o.occupied).arg(o.total); }

// Picks the object-name prefix in setItem. Plan chips count as room groups, so theirs is
// "roomGroup-<id>" too.
bool isRoomGroupLook(SelectorLook look)
{
    return look == SelectorLook::SidebarRoomGroup || look == SelectorLook::NarrowRoomGroup || look == SelectorLook::PlanChoice;
}

}  // namespace

// The names are string literals that live as long as the program, which lets SelectorItem keep the
// bare pointer. Table leaves the switch by break and shares the final return; with no default
// label, a compiler can warn when a new kind is not handled.
const char* sectionKindIcon(SectionKind kind)
{
    switch (kind) {
    case SectionKind::PreOrders: return "event_note";
    case SectionKind::Customers: return "people";
    case SectionKind::SpecialBookings: return "local_offer";
    case SectionKind::Table: break;
    }
    return "table_restaurant";
}

// Pseudo groups are told apart by their fixed ids and borrow the icon of the matching section
// kind; every other id is taken for a room.
const char* roomGroupIcon(const QString& roomGroupId)
{
    if (roomGroupId == kPreOrdersGroupId)
        return sectionKindIcon(SectionKind::PreOrders);
    if (roomGroupId == kCustomersGroupId)
        return sectionKindIcon(SectionKind::Customers);
    if (roomGroupId == kSpecialBookingsGroupId)
        return sectionKindIcon(SectionKind::SpecialBookings);
    return "meeting_room";
}

MapSelector::MapSelector(SelectorLook look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Side bar entries stretch to the width they are given, chips stay at their sizeHint; the
    // height is fixed for both.
    setSizePolicy(look == SelectorLook::SidebarRoomGroup || look == SelectorLook::SidebarSection ? QSizePolicy::Expanding
                                                                                                 : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void MapSelector::setItem(const SelectorItem& item)
{
    // A refresh that brings the same data stops here, with no repaint and no new layout. The icon
    // is compared as a pointer, not as text.
    if (item == m_item)
        return;
    // Must be worked out before m_item is overwritten. The selection counts as a size change
    // because a selected name is bold and therefore wider; the icon does not, since its space is
    // constant.
    const bool resized = item.name != m_item.name || item.badge != m_item.badge || item.selected != m_item.selected;
    m_item = item;
    setObjectName((isRoomGroupLook(m_look) ? QStringLiteral("roomGroup-") : QStringLiteral("section-")) + item.id);
    setText(item.name);
    setAccessibleName(item.name);
    if (resized)
        updateGeometry();
    update();
}

// Space between the widget's edge and the painted face. It still takes clicks, because a button
// reacts on its whole rectangle. Plan chips have none, as ChipFlow puts the gaps between them.
QMargins MapSelector::margins() const
{
    switch (m_look) {
    case SelectorLook::SidebarRoomGroup:
    case SelectorLook::SidebarSection: return {8, 4, 8, 4};
    case SelectorLook::NarrowRoomGroup: return {4, 6, 4, 6};
    case SelectorLook::NarrowSection: return {4, 8, 4, 8};
    case SelectorLook::PlanChoice: break;
    }
    return {};
}

// Space between the painted face and its content, inside the margins.
QMargins MapSelector::padding() const
{
    switch (m_look) {
    case SelectorLook::SidebarRoomGroup:
    case SelectorLook::SidebarSection:
    case SelectorLook::NarrowSection: return {16, 12, 16, 12};
    case SelectorLook::NarrowRoomGroup: return {12, 8, 12, 8};
    case SelectorLook::PlanChoice: break;
    }
    return {12, 8, 12, 8};
}

// The weight depends on the selection, so sizeHint gives another width once an item is selected.
QFont MapSelector::nameFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    const bool narrowOrChoice = m_look == SelectorLook::NarrowRoomGroup || m_look == SelectorLook::NarrowSection;
    f.setWeight(m_item.selected ? QFont::Bold : (narrowOrChoice ? QFont::Medium : QFont::Normal));
    return f;
}

QFont MapSelector::badgeFont() const
{
    QFont f = font();
    const bool narrow = m_look == SelectorLook::NarrowSection;
    f.setPixelSize(narrow ? 10 : 12);
    f.setWeight(narrow ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize MapSelector::badgeSize() const
{
    if (!m_item.badge)
        return {};
    const QFontMetricsF fm(badgeFont());
    const bool narrow = m_look == SelectorLook::NarrowSection;
    const QSize pad = narrow ? QSize(6, 2) : QSize(8, 4);
    return {int(std::ceil(fm.horizontalAdvance(badgeText(*m_item.badge)))) + 1 + 2 * pad.width(),
            int(std::ceil(fm.height())) + 2 * pad.height()};
}

// Adds up what paintEvent lays side by side. For a side bar section with a name of 60 pixels and a
// badge of 38: 61 for the name, 24 for the icon and its gap, 46 for the badge and its gap, 48 for
// margins and padding, 179 in all. The height is that of the tallest part plus margins and
// padding, but at least kTouchTarget.
QSize MapSelector::sizeHint() const
{
    const QFontMetricsF fm(nameFont());
    const QMargins m = margins();
    const QMargins p = padding();
    // Rounded up, and a pixel more: the name must never be elided for want of a fraction.
    int w = int(std::ceil(fm.horizontalAdvance(m_item.name))) + 1;
    int h = int(std::ceil(fm.height()));
    const bool sidebar = m_look == SelectorLook::SidebarRoomGroup || m_look == SelectorLook::SidebarSection;
    if (sidebar)
        w += kIconSize + kIconGap;
    if (m_item.badge) {
        const QSize b = badgeSize();
        w += 8 + b.width();
        h = std::max(h, b.height());
    }
    if (sidebar)
        h = std::max(h, kIconSize);
    return {m.left() + p.left() + w + p.right() + m.right(),
            std::max(theme::kTouchTarget, m.top() + p.top() + h + p.bottom() + m.bottom())};
}

QSize MapSelector::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    if (m_look != SelectorLook::SidebarRoomGroup && m_look != SelectorLook::SidebarSection)
        return hint;
    // Icon, badge and a few letters of the name: never wider than the bar.
    const QMargins m = margins();
    const QMargins p = padding();
    int w = kIconSize + kIconGap + QFontMetrics(nameFont()).horizontalAdvance(QStringLiteral("Ab…"));
    if (m_item.badge)
        w += 8 + badgeSize().width();
    // The smaller of the two, since a name shorter than "Ab…" would otherwise make the minimum
    // wider than the hint.
    return {std::min(hint.width(), m.left() + p.left() + w + p.right() + m.right()), hint.height()};
}

// Works from the outside in: face, hover or press tint, icon, badge, name. The content rectangle
// loses the icon's space on the left and the badge's on the right, and the name is cut to what
// remains.
void MapSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = theme::color(ColorRole::Primary);
    const QRectF box = QRectF(rect()).marginsRemoved(margins());
    const bool sel = m_item.selected;

    // Face: background and border by the look and the selection.
    qreal radius = 12;
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    qreal borderWidth = 1;
    QColor text = theme::color(ColorRole::Text);
    QColor icon = theme::color(ColorRole::Icon);
    switch (m_look) {
    case SelectorLook::SidebarRoomGroup:
        fill = sel ? material::withOpacity(primary, 10) : Qt::transparent;
        border = sel ? primary : theme::color(ColorRole::Divider);
        break;
    case SelectorLook::SidebarSection:
        fill = sel ? material::withOpacity(primary, 10) : Qt::transparent;
        break;
    case SelectorLook::NarrowRoomGroup:
        radius = 8;
        fill = sel ? material::withOpacity(primary, 15) : Qt::transparent;
        border = sel ? primary : theme::color(ColorRole::Divider);
        borderWidth = sel ? 3 : 1;
        break;
    case SelectorLook::NarrowSection:
        fill = sel ? primary : material::withOpacity(primary, 8);
        text = sel ? theme::color(ColorRole::OnPrimary) : theme::color(ColorRole::Text);
        break;
    case SelectorLook::PlanChoice:
        radius = 8;
        fill = sel ? material::withOpacity(primary, 12) : Qt::transparent;
        border = sel ? primary : theme::color(ColorRole::Divider);
        break;
    }
    if (sel && (m_look == SelectorLook::SidebarRoomGroup || m_look == SelectorLook::SidebarSection)) {
        text = primary;
        icon = primary;
    }
    if (m_look == SelectorLook::NarrowRoomGroup && sel)
        text = primary;
    // A pen is centred on the outline it draws, so the face moves in by half the border: 1.5
    // pixels for a border of 3. Without this the border would reach past the box.
    const QRectF face = box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    // A fully transparent border means no pen at all.
    p.setPen(border.alpha() ? QPen(border, borderWidth) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(face, radius, radius);
    // The tint follows the same rounded shape as the face, so it does not show at the corners. A
    // press takes precedence over hovering.
    if (isDown() || underMouse()) {
        QPainterPath path;
        path.addRoundedRect(face, radius, radius);
        p.fillPath(path, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Hover));
    }

    QRectF content = box.marginsRemoved(padding());
    if (m_look == SelectorLook::SidebarRoomGroup || m_look == SelectorLook::SidebarSection) {
        p.setFont(icons::font(kIconSize));
        p.setPen(icon);
        // An item without an icon falls back to the room symbol; the null pointer never reaches
        // the glyph lookup.
        p.drawText(QRectF(content.left(), content.top(), kIconSize, content.height()), Qt::AlignCenter,
                   icons::glyph(m_item.icon ? m_item.icon : "meeting_room"));
        content.setLeft(content.left() + kIconSize + kIconGap);
    }
    if (m_item.badge) {
        const QSize b = badgeSize();
        const QRectF badge(content.right() - b.width(), content.center().y() - b.height() / 2.0, b.width(), b.height());
        const bool taken = m_item.badge->occupied > 0;
        QColor badgeFill = taken ? kTakenBadge : kFreeBadge;
        QColor badgeInk = taken ? kTakenBadgeText : kFreeBadgeText;
        // The selected chip is filled with the primary colour, so its badge switches to the colour
        // meant for text on it, with a translucent fill of the same colour.
        if (m_look == SelectorLook::NarrowSection && sel) {
            badgeInk = theme::color(ColorRole::OnPrimary);
            badgeFill = material::withOpacity(badgeInk, 30);
        }
        const qreal badgeRadius = m_look == SelectorLook::NarrowSection ? 10 : 12;
        p.setPen(Qt::NoPen);
        p.setBrush(badgeFill);
        p.drawRoundedRect(badge, badgeRadius, badgeRadius);
        p.setFont(badgeFont());
        p.setPen(badgeInk);
        p.drawText(badge, Qt::AlignCenter, badgeText(*m_item.badge));
        // The same 8 pixels that sizeHint adds between name and badge.
        content.setRight(badge.left() - 8);
    }
    const QFont f = nameFont();
    p.setFont(f);
    p.setPen(text);
    p.drawText(content, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_item.name, Qt::ElideRight, int(content.width())));
}

// --- SelectorList ---------------------------------------------------------------

SelectorList::SelectorList(SelectorLook look, QBoxLayout* layout, std::function<void(const QString&)> onTap)
    : m_look(look), m_layout(layout), m_onTap(std::move(onTap))
{
}

void SelectorList::setItems(const std::vector<SelectorItem>& items)
{
    // The widget that carries the layout becomes the parent of the tiles, and so their owner;
    // m_tiles holds plain pointers.
    QWidget* host = m_layout->parentWidget();
    const std::size_t before = m_tiles.size();
    syncTiles(
        m_tiles, items,
        [&] {
            auto* tile = new MapSelector(m_look, host);
            // The id is read when the click comes, because a reused tile may hold another item by
            // then. The callback is copied into the connection, which therefore does not depend on
            // this list staying alive.
            QObject::connect(tile, &QAbstractButton::clicked, tile, [onTap = m_onTap, tile] { onTap(tile->item().id); });
            // Before the layout's closing stretch, if it has one.
            const int at = m_layout->count() > 0 && m_layout->itemAt(m_layout->count() - 1)->spacerItem()
                               ? m_layout->count() - 1
                               : m_layout->count();
            m_layout->insertWidget(at, tile);
            tile->show();
            return tile;
        },
        [](MapSelector* tile, const SelectorItem& item, std::size_t) { tile->setItem(item); });
    // Only a changed number of tiles needs this; a tile whose own size changed has already called
    // updateGeometry.
    if (m_tiles.size() != before)
        m_layout->invalidate();
}

// --- ChipFlow ---------------------------------------------------------------------

ChipFlow::ChipFlow(std::function<void(const QString&)> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChipFlow::setItems(const std::vector<SelectorItem>& items)
{
    const bool resized = syncTiles(
        m_tiles, items,
        [this] {
            auto* tile = new MapSelector(SelectorLook::PlanChoice, this);
            connect(tile, &QAbstractButton::clicked, this, [this, tile] { m_onTap(tile->item().id); });
            // A child made while its parent is already on screen stays hidden until it is shown,
            // and no layout does that here.
            tile->show();
            return tile;
        },
        [](MapSelector* tile, const SelectorItem& item, std::size_t) { tile->setItem(item); });
    // Chips are placed again even when their number is the same: a new name or selection changes a
    // chip's width and can push later ones onto another row.
    Q_UNUSED(resized);
    updateGeometry();
    place(width(), true);
}

// One walk serves measuring and placing, so the reported height fits the rows really set. At width
// 200, chips of 90, 80 and 60, each 48 high, start at x 0 and 98; the third would end at 246 and
// moves to y 56, which makes the height 104.
int ChipFlow::place(int width, bool apply) const
{
    int x = 0, y = 0, rowHeight = 0;
    for (MapSelector* tile : m_tiles) {
        const QSize s = tile->sizeHint();
        // The test for x keeps a chip wider than the whole flow at the start of its row instead of
        // leaving an empty row above it.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight + kFlowSpacing;
            rowHeight = 0;
        }
        if (apply)
            tile->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + kFlowSpacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return m_tiles.empty() ? 0 : y + rowHeight;
}

int ChipFlow::heightForWidth(int width) const { return place(width, false); }

// While the widget has no width, the rows are measured as if it were 400 wide.
QSize ChipFlow::sizeHint() const { return {width() > 0 ? width() : 400, heightForWidth(width() > 0 ? width() : 400)}; }

void ChipFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the chips, so each new width has to place them here.
    place(width(), true);
}

}  // namespace vpos
