#pragma once
#include <QString>
#include <QWidget>

namespace vpos {

// A screen of the till that this version does not offer yet: its title, what
// it was opened for, and the way back.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& title, const QString& details, QWidget* parent = nullptr);
};

}  // namespace vpos
