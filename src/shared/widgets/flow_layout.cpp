/*
 * Lays widgets out from left to right and starts a new row when the next one does not fit.
 * arrange() both measures and places: heightForWidth() runs it without applying, setGeometry()
 * with applying, so the promised height and the actual rows come from the same arithmetic. Items
 * that report themselves empty, such as hidden widgets, take no room and no gap. Changes to the
 * items or settings call invalidate() so that the layout is computed again.
 */
#include "shared/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace vpos {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and has to delete them itself. takeAt() returns null once the list
    // is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setFillRows(bool fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    invalidate();
}

void FlowLayout::setRowSpacing(int px)
{
    m_rowSpacing = px;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

// A spacing() below zero would make neighbours overlap, so it counts as 0.
int FlowLayout::gap() const { return std::max(0, spacing()); }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// As narrow as the widest widget's minimum: any width above that lays out.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Everything in one row.
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap is added before each shown item except the first: three widgets 100 wide with a
        // gap of 8 need 316.
        width += hint.width() + (shown++ > 0 ? gap() : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Places the rows inside `rect` (when `apply`) and returns the height they need.
int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int width = std::max(0, area.width());
    // A negative row spacing means that rows are kept apart by the same gap as the widgets within
    // them.
    const int rowGap = m_rowSpacing >= 0 ? m_rowSpacing : gap();
    int y = area.y();
    int rows = 0;

    std::vector<std::pair<QLayoutItem*, QSize>> row;
    int rowWidth = 0;
    auto finishRow = [&] {
        if (row.empty())
            return;
        int rowHeight = 0;
        for (const auto& [item, size] : row)
            rowHeight = std::max(rowHeight, size.height());
        // Added only before a second or later row, so there is no gap above the first or below the
        // last.
        if (rows++ > 0)
            y += rowGap;
        if (apply) {
            // Spare width is handed out only when rows are to be filled. With 11 spare pixels and
            // 3 widgets each gets 3, and the first two get one more: 4, 4 and 3.
            const int spare = m_fill ? std::max(0, width - rowWidth) : 0;
            const int count = int(row.size());
            int x = area.x();
            for (int i = 0; i < count; ++i) {
                const auto& [item, size] = row[size_t(i)];
                // The spare pixels go to the widgets in turn, one more to the first ones.
                const int extra = spare / count + (i < spare % count ? 1 : 0);
                // Every widget gets the full row height, so the shorter ones are offered as much
                // as the tallest.
                item->setGeometry(QRect(x, y, size.width() + extra, rowHeight));
                x += size.width() + extra + gap();
            }
        }
        y += rowHeight;
        row.clear();
        rowWidth = 0;
    };

    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The maximum is applied after the minimum and wins if they conflict. The cap to the
        // available width comes last, so a widget too wide for the area gets a row of its own at
        // that width.
        QSize size = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        size.setWidth(std::min(size.width(), width));
        // At a width of 300 with a gap of 8, two widgets of 100 fill 208; a third would need 316
        // and starts the next row.
        if (!row.empty() && rowWidth + gap() + size.width() > width)
            finishRow();
        rowWidth += (row.empty() ? 0 : gap()) + size.width();
        row.emplace_back(item, size);
    }
    // The loop closes a row only when another item overflows it, so the last row is still open
    // here.
    finishRow();
    // Subtracting the starting y makes the result independent of where the rectangle lies, so
    // measuring at 0 and placing elsewhere agree. With no visible items only the margins remain.
    return y - area.y() + m.top() + m.bottom();
}

}  // namespace vpos
