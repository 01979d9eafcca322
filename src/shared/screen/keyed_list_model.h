#pragma once
// A list model for lists that refresh (orders, tickets, tables in a list
// view): setItems() compares the new list with the shown one by key and tells
// the view exactly what changed (rows inserted, removed, moved, or changed),
// so a refresh with the same data changes nothing on screen: no reset, no
// lost selection or scroll position.
//
//     m_model = new KeyedListModel<Order>([](const Order& o) { return o.id; }, this);
//     m_model->setData([](const Order& o, int role) -> QVariant {
//         return role == Qt::DisplayRole ? QVariant(o.number) : QVariant();
//     });
//     m_view->setModel(m_model);
//     ...
//     m_model->setItems(orders);          // on every refresh
//
// A delegate reads the whole record with model->item(index.row()).
#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <functional>
#include <iterator>
#include <vector>

namespace vpos {

template <class T>
class KeyedListModel : public QAbstractListModel {
public:
    using KeyOf = std::function<QString(const T&)>;
    using DataOf = std::function<QVariant(const T&, int role)>;

    explicit KeyedListModel(KeyOf keyOf, QObject* parent = nullptr) : QAbstractListModel(parent), m_keyOf(std::move(keyOf)) {}

    void setData(DataOf dataOf) { m_dataOf = std::move(dataOf); }
    const std::vector<T>& items() const { return m_items; }
    const T& item(int row) const { return m_items.at(size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_items.size()) || !m_dataOf)
            return {};
        return m_dataOf(m_items[size_t(index.row())], role);
    }

    // Keys must be unique within a list. Neighbouring rows that come or go
    // together are reported as one range, so that filling a long list, or
    // narrowing it by a search, costs the view a few signals, not one per row.
    void setItems(std::vector<T> next)
    {
        const int count = int(next.size());
        // First the rows whose key is gone, run by run from the back.
        QSet<QString> wanted;
        wanted.reserve(count);
        for (const T& item : next)
            wanted.insert(m_keyOf(item));
        for (int row = int(m_items.size()) - 1; row >= 0; --row) {
            if (wanted.contains(m_keyOf(m_items[size_t(row)])))
                continue;
            const int last = row;
            while (row > 0 && !wanted.contains(m_keyOf(m_items[size_t(row - 1)])))
                --row;
            beginRemoveRows({}, row, last);
            m_items.erase(m_items.begin() + row, m_items.begin() + last + 1);
            endRemoveRows();
        }
        QSet<QString> present;
        present.reserve(int(m_items.size()));
        for (const T& item : m_items)
            present.insert(m_keyOf(item));

        // Then walk the new list: insert the rows that are new (a run at a
        // time), move up those that stand further down, report changed ones.
        int changedFrom = -1;
        const auto flushChanged = [&](int end) {
            if (changedFrom >= 0)
                Q_EMIT dataChanged(index(changedFrom), index(end - 1));
            changedFrom = -1;
        };
        for (int i = 0; i < count;) {
            const QString key = m_keyOf(next[size_t(i)]);
            if (!present.contains(key)) {
                flushChanged(i);
                int end = i + 1;
                while (end < count && !present.contains(m_keyOf(next[size_t(end)])))
                    ++end;
                beginInsertRows({}, i, end - 1);
                m_items.insert(m_items.begin() + i, std::make_move_iterator(next.begin() + i),
                               std::make_move_iterator(next.begin() + end));
                endInsertRows();
                i = end;
                continue;
            }
            if (m_keyOf(m_items[size_t(i)]) != key) {
                flushChanged(i);
                int at = i + 1;
                while (m_keyOf(m_items[size_t(at)]) != key)
                    ++at;
                beginMoveRows({}, at, at, {}, i);
                T moved = std::move(m_items[size_t(at)]);
                m_items.erase(m_items.begin() + at);
                m_items.insert(m_items.begin() + i, std::move(moved));
                endMoveRows();
            }
            // The new item is kept also when it equals the shown one: a row
            // that points into the list it came from then never outlives it.
            const bool changed = !(m_items[size_t(i)] == next[size_t(i)]);
            m_items[size_t(i)] = std::move(next[size_t(i)]);
            if (changed && changedFrom < 0)
                changedFrom = i;
            else if (!changed)
                flushChanged(i);
            ++i;
        }
        flushChanged(count);
    }

private:
    KeyOf m_keyOf;
    DataOf m_dataOf;
    std::vector<T> m_items;
};

}  // namespace vpos
