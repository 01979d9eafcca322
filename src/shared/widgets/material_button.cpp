/*
 * Draws the whole button itself and leaves clicks, the pressed state and the keyboard to
 * QAbstractButton. The setters store a value and ask for a repaint, a new layout or both,
 * depending on what it affects. sizeHint() and paintEvent() each measure the text with the same
 * pixel size and weight, so a change to the icon sizes or gaps has to be made in both. The loading
 * and working spinners share one timer and one angle, which updateSpinTimer() starts and stops.
 */
#include "shared/widgets/material_button.h"

#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace vpos {

MaterialButton::MaterialButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MaterialButton::setVariant(Variant v) { m_variant = v; update(); }
void MaterialButton::setColorRole(ColorRole role)
{
    // A fixed colour takes precedence in color(), so it has to go before the role can show.
    m_color.reset();
    m_colorRole = role;
    update();
}
void MaterialButton::setColor(const QColor& c) { m_color = c; update(); }
void MaterialButton::setForegroundRole(ColorRole role)
{
    m_foreground.reset();
    m_foregroundRole = role;
    update();
}
void MaterialButton::setForeground(const QColor& c) { m_foreground = c; update(); }
QColor MaterialButton::color() const { return m_color.value_or(theme::color(m_colorRole)); }
void MaterialButton::setIconName(const QString& name) { m_iconName = name; updateGeometry(); update(); }
void MaterialButton::setTrailingIconName(const QString& name) { m_trailingIconName = name; updateGeometry(); update(); }
void MaterialButton::setSpinnerDiameter(int px) { m_spinnerDiameter = px; update(); }
void MaterialButton::setRadius(int r) { m_radius = r; update(); }
void MaterialButton::setVerticalPadding(int px) { m_vPad = px; updateGeometry(); }
void MaterialButton::setFontPixelSize(int px) { m_fontPx = px; updateGeometry(); }
void MaterialButton::setFontWeight(QFont::Weight w) { m_weight = w; updateGeometry(); }

void MaterialButton::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    // This changes the drawing alone: an enabled button still takes clicks while it loads, and a
    // caller that wants none must also disable it.
    m_loading = loading;
    updateSpinTimer();
    update();
}

void MaterialButton::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    // The spinner takes the room of a leading icon even where there is none, so the button may
    // need more width. A loading spinner replaces the content and leaves the size as it is.
    updateGeometry();
    updateSpinTimer();
    update();
}

void MaterialButton::updateSpinTimer()
{
    // The timer runs while either state is on, so ending one does not stop the spinner of the
    // other.
    const bool spinning = m_loading || m_working;
    if (spinning && !m_spinTimer)
        m_spinTimer = startTimer(16);
    if (!spinning && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
}

void MaterialButton::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_spinTimer) {
        // 45 steps of 16 ms make one turn in about 0.7 seconds.
        m_spin = (m_spin + 8) % 360;
        update();
    }
}

QSize MaterialButton::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(m_fontPx);
    f.setWeight(m_weight);
    const QFontMetrics fm(f);
    // The 48 px are the room at both sides of the content together. An icon adds 26 px at a font
    // size of 16, while paintEvent() uses 28 with the gap; the difference comes out of that room.
    int w = fm.horizontalAdvance(text()) + 48;
    if (!m_iconName.isEmpty() || m_working)
        w += m_fontPx + 10;
    if (!m_trailingIconName.isEmpty())
        w += m_fontPx + 10;
    // 48 px is the least height: a text height of 20 with a padding of 8 gives 36 and is raised to
    // 48, and with a padding of 16 it gives 52.
    return {w, std::max(48, fm.height() + 2 * m_vPad)};
}

// A tight layout may squeeze the width down to 64 px, but not the height.
QSize MaterialButton::minimumSizeHint() const { return {64, sizeHint().height()}; }

void MaterialButton::enterEvent(QEnterEvent*) { m_hover = true; update(); }

void MaterialButton::focusInEvent(QFocusEvent* e)
{
    // A click, a shortcut or the window becoming active again gives focus without the ring.
    m_keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
}

void MaterialButton::focusOutEvent(QFocusEvent* e)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(e);
}
void MaterialButton::leaveEvent(QEvent*) { m_hover = false; update(); }

QColor MaterialButton::foreground() const
{
    // Without a filled background the text takes the button's own colour, and the foreground
    // setters have no effect.
    if (m_variant == Variant::Filled)
        return m_foreground.value_or(theme::color(m_foregroundRole));
    return color();
}

void MaterialButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // The inset keeps the outline inside the widget, as half of its 1.5 px pen falls outside the
    // path.
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);

    QColor fg = foreground();
    if (m_variant == Variant::Filled) {
        // A loading button has no action but keeps its colour under the spinner.
        QColor bg = enabled || m_loading ? color() : theme::color(ColorRole::Disabled);
        // Pressed comes before hover, since the pointer is usually over the button in both cases.
        if (enabled && isDown())
            bg = bg.darker(115);
        else if (enabled && m_hover)
            bg = bg.lighter(108);
        // a soft shadow under filled buttons
        if (enabled || m_loading) {
            QPainterPath shadow;
            shadow.addRoundedRect(r.translated(0, 1.5), m_radius, m_radius);
            p.fillPath(shadow, QColor(0, 0, 0, 40));
        }
        p.fillPath(path, bg);
        if (!enabled && !m_loading)
            fg = QColor(255, 255, 255, 200);
    } else {
        if (!enabled)
            fg = theme::color(ColorRole::TextFaint);
        if (isDown() || m_hover)
            p.fillPath(path, material::withOpacity(fg, isDown() ? 16 : 8));
        if (m_variant == Variant::Outlined) {
            p.setPen(QPen(material::withOpacity(fg, enabled ? 70 : 40), 1.5));
            p.drawPath(path);
        }
    }
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(material::withOpacity(m_variant == Variant::Filled ? QColor(Qt::white) : fg, 60), 2));
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), m_radius - 2, m_radius - 2);
    }

    if (m_loading) {
        // Keeps 8 px free above and below: at a height of 48 the spinner is at most 32 px wide.
        const int d = std::min(m_spinnerDiameter, height() - 16);
        QRectF arc(width() / 2.0 - d / 2.0, height() / 2.0 - d / 2.0, d, d);
        p.setPen(QPen(fg, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Three quarters of a circle, in sixteenths of a degree; the negative start angle makes it
        // turn clockwise.
        p.drawArc(arc, -m_spin * 16, 270 * 16);
        // Loading therefore hides the label and both icons, and also the working spinner if both
        // states are on.
        return;
    }

    QFont f = font();
    f.setPixelSize(m_fontPx);
    f.setWeight(m_weight);
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(text());
    const int iconW = m_iconName.isEmpty() && !m_working ? 0 : m_fontPx + 4;
    // A gap is added where there is text to separate from the icon, so a button with an icon alone
    // stays centred.
    const int gap = (iconW && !text().isEmpty()) ? 8 : 0;
    const int trailW = m_trailingIconName.isEmpty() ? 0 : m_fontPx + 4;
    const int trailGap = (trailW && !text().isEmpty()) ? 8 : 0;
    // Centres icon, text and trailing icon as one block. With a width of 200, a text of 80 and a
    // leading icon at font size 16, the block is 20 + 8 + 80 = 108 wide: the icon starts at 46 and
    // the text at 74.
    int x = (width() - textW - iconW - gap - trailW - trailGap) / 2;
    if (m_working) {
        const qreal d = std::min<qreal>(m_fontPx, height() - 16);
        const QRectF arc(x + (iconW - d) / 2.0, height() / 2.0 - d / 2.0, d, d);
        p.setPen(QPen(fg, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, -m_spin * 16, 270 * 16);
        x += iconW + gap;
    } else if (iconW) {
        // Icons are characters of an icon font, so the painter's font is switched for them and set
        // back before the label is drawn.
        p.setFont(icons::font(m_fontPx + 4));
        p.setPen(fg);
        p.drawText(QRect(x, 0, iconW, height()), Qt::AlignCenter, icons::glyph(m_iconName.toStdString()));
        x += iconW + gap;
    }
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (trailW) {
        // x still stands at the start of the text here, so the text's width and the gap lead to
        // the trailing icon.
        x += textW + trailGap;
        p.setFont(icons::font(m_fontPx + 4));
        p.drawText(QRect(x, 0, trailW, height()), Qt::AlignCenter, icons::glyph(m_trailingIconName.toStdString()));
    }
}

}  // namespace vpos
