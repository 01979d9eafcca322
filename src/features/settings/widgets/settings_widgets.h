#pragma once
// The building blocks of the settings screen's tabs: a titled card, a tinted
// notice, a switch row with its explanation, a Material icon and a label with
// a value beside it.
#include "shared/theme/theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vpos {

// One icon of the Material font, in a role's colour or a fixed one.
class SettingsIcon : public QWidget {
    Q_OBJECT
public:
    SettingsIcon(const QString& name, int size, QWidget* parent = nullptr);
    void setIconName(const QString& name);
    void setColorRole(ColorRole role);
    void setColor(const QColor& color);
    QString iconName() const { return m_name; }
    // The colour it paints in now.
    QColor color() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    int m_size;
    ColorRole m_role = ColorRole::Text;
    std::optional<QColor> m_color;
};

// A card with an icon (20) and a bold title (16) in one row and its content
// below, left-aligned.
class SettingsCard : public QFrame {
    Q_OBJECT
public:
    SettingsCard(const QString& icon, const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }
    SettingsIcon* icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SettingsIcon* m_icon;
    QVBoxLayout* m_body;
};

// A notice tinted in its colour: orange or amber for something missing, red
// for a failure. The icon in that colour, the title semi-bold, the message
// small below.
class InfoTile : public QWidget {
    Q_OBJECT
public:
    explicit InfoTile(QWidget* parent = nullptr);
    void set(const QColor& color, const QString& icon, const QString& title, const QString& message);
    QString title() const;
    QString message() const;

    static QColor orange();
    static QColor amber();
    static QColor red();
    static QColor green();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
    SettingsIcon* m_icon;
    QLabel* m_title;
    QLabel* m_message;
};

// The switch itself: a track with a knob.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A title with its explanation and a switch at the right. A tap anywhere on
// the row asks for the other position (toggleRequested); the switch moves
// when the owner sets it, once the change is stored.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    SwitchRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setChecked(bool checked);
    bool isChecked() const;
    SwitchButton* button() const { return m_switch; }

Q_SIGNALS:
    void toggleRequested(bool wanted);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SwitchButton* m_switch;
};

// A thin line across a card.
QFrame* settingsDivider(QWidget* parent = nullptr);

// A label of the settings: its pixel size, weight and colour role, wrapping
// unless told otherwise.
QLabel* settingsLabel(const QString& text, int px, ColorRole role, QWidget* parent,
                      QFont::Weight weight = QFont::Normal, bool wrap = true);

// The toolkit's plain snack bar of the settings (the drawer test and the test
// sales), on `background` or the default colour.
void showSettingsSnackBar(QWidget* context, const QString& text, std::optional<QColor> background, int durationMs);

}  // namespace vpos
