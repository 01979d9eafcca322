#pragma once
// Lays its widgets out left to right, in the order they were added, and
// starts a new row where the width runs out; the layout is as tall as its
// rows (height for width), so a panel grows by a row instead of pushing a
// widget past its edge. With fillRows, the widgets of each row share the
// width that is left over, so that every row ends flush at the right.
// Hidden widgets take no place.
#include <QLayout>
#include <QList>

namespace vpos {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void setFillRows(bool fill);
    // The gap between rows; spacing() is the gap within a row.
    void setRowSpacing(int px);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    int gap() const;

    QList<QLayoutItem*> m_items;
    bool m_fill = false;
    int m_rowSpacing = -1;  // -1: as spacing()
};

}  // namespace vpos
