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
#include <QHash>
#include <QString>

#include <functional>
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

    // Keys must be unique within a list.
    void setItems(std::vector<T> next)
    {
        // First the rows whose key is gone, from the back.
        QHash<QString, int> wanted;
        for (int i = 0; i < int(next.size()); ++i)
            wanted.insert(m_keyOf(next[size_t(i)]), i);
        for (int row = int(m_items.size()) - 1; row >= 0; --row) {
            if (!wanted.contains(m_keyOf(m_items[size_t(row)]))) {
                beginRemoveRows({}, row, row);
                m_items.erase(m_items.begin() + row);
                endRemoveRows();
            }
        }
        // Then walk the new list: keep, move up or insert each row, and report its change.
        for (int i = 0; i < int(next.size()); ++i) {
            const QString key = m_keyOf(next[size_t(i)]);
            int at = -1;
            for (int row = i; row < int(m_items.size()); ++row) {
                if (m_keyOf(m_items[size_t(row)]) == key) {
                    at = row;
                    break;
                }
            }
            if (at < 0) {
                beginInsertRows({}, i, i);
                m_items.insert(m_items.begin() + i, std::move(next[size_t(i)]));
                endInsertRows();
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                T moved = std::move(m_items[size_t(at)]);
                m_items.erase(m_items.begin() + at);
                m_items.insert(m_items.begin() + i, std::move(moved));
                endMoveRows();
            }
            if (!(m_items[size_t(i)] == next[size_t(i)])) {
                m_items[size_t(i)] = std::move(next[size_t(i)]);
                Q_EMIT dataChanged(index(i), index(i));
            }
        }
    }

private:
    KeyOf m_keyOf;
    DataOf m_dataOf;
    std::vector<T> m_items;
};

}  // namespace vpos
