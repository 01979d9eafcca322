#pragma once
// A touch-sized Material button: filled, outlined or text, with an optional
// leading icon from the Material icon font.
#include "shared/theme/theme.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace vpos {

class MaterialButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Variant { Filled, Outlined, Text };

    explicit MaterialButton(const QString& text = {}, QWidget* parent = nullptr);

    void setVariant(Variant v);
    // Filled: the background; outlined and text: the text, icon and border.
    // A role follows the theme; a fixed colour does not (an error's colour).
    void setColorRole(ColorRole role);
    void setColor(const QColor& c);
    // Text and icon on a filled button.
    void setForegroundRole(ColorRole role);
    void setForeground(const QColor& c);
    void setIconName(const QString& name);
    // An icon after the label ("Weiter →").
    void setTrailingIconName(const QString& name);
    void setRadius(int r);
    void setVerticalPadding(int px);
    void setFontPixelSize(int px);
    void setFontWeight(QFont::Weight w);
    // A small spinner instead of the label; a loading button keeps its colour
    // even while it has no action.
    void setLoading(bool loading);
    void setSpinnerDiameter(int px);
    bool isLoading() const { return m_loading; }
    // A small spinner before the label, in place of the icon ("Drucke..."
    // while a test print runs); the label stays.
    void setWorking(bool working);
    bool isWorking() const { return m_working; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QColor foreground() const;
    QColor color() const;
    Variant m_variant = Variant::Filled;
    std::optional<QColor> m_color;                 // else m_colorRole
    ColorRole m_colorRole = ColorRole::Action;
    std::optional<QColor> m_foreground;            // else m_foregroundRole
    ColorRole m_foregroundRole = ColorRole::OnAction;
    QString m_iconName;
    QString m_trailingIconName;
    int m_spinnerDiameter = 22;
    int m_radius = 12;
    int m_vPad = 16;
    int m_fontPx = 16;
    QFont::Weight m_weight = QFont::DemiBold;
    bool m_hover = false;
    bool m_loading = false;
    bool m_working = false;
    bool m_keyboardFocus = false;  // the focus ring shows only for keyboard focus
    int m_spin = 0;
    int m_spinTimer = 0;

protected:
    void timerEvent(QTimerEvent*) override;

private:
    void updateSpinTimer();
};

}  // namespace vpos
