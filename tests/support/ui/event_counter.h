#pragma once
// Counts the events of some types that reach the objects it watches:
//
//     EventCounter moves({QEvent::Move, QEvent::Resize});
//     card->installEventFilter(&moves);
//     ...
//     QCOMPARE(moves.count(), 0);
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace vpos::test {

class EventCounter : public QObject {
public:
    explicit EventCounter(std::initializer_list<QEvent::Type> types) : m_types(types) {}

    int count() const { return m_count; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (std::find(m_types.begin(), m_types.end(), event->type()) != m_types.end())
            ++m_count;
        return false;
    }

private:
    std::vector<QEvent::Type> m_types;
    int m_count = 0;
};

}  // namespace vpos::test
