/*
 * Draws an outlined input box by hand around a frameless QLineEdit, which keeps the text, the
 * cursor and the keyboard focus. Setters store a value and repaint; those for the icons also place
 * the edit again, as an icon takes room beside it. An error text changes the height instead:
 * errorRect() measures it, heightForWidth() reports it to the layout, and paintEvent() draws into
 * the same rectangle, so measured and painted text agree. The edit's text and focus changes are
 * fed back into repaints, since both decide where the label sits.
 */
#include "shared/widgets/material_text_field.h"

#include "shared/theme/theme.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vpos {

MaterialTextField::MaterialTextField(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this))
{
    // Giving focus to the field as a whole puts the cursor into the edit.
    setFocusProxy(m_edit);
    setAttribute(Qt::WA_Hover);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 16px; }"));
    // Focus events go to the edit and not to this widget, so the outline learns of them through
    // the filter.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &MaterialTextField::submitted);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
        update();
        Q_EMIT textChanged(t);
    });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both halves are needed: the flag makes layouts ask heightForWidth(), and Fixed keeps them
    // from stretching the field beyond it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MaterialTextField::setLabel(const QString& label) { m_label = label; update(); }
void MaterialTextField::setHint(const QString& hint) { m_edit->setPlaceholderText(hint); }
void MaterialTextField::setLeadingIcon(const QString& iconName) { m_leading = iconName; layoutChildren(); update(); }
void MaterialTextField::setTrailingIcon(const QString& iconName) { m_trailing = iconName; layoutChildren(); update(); }
void MaterialTextField::setObscured(bool obscured) { m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal); }

void MaterialTextField::setErrorText(const QString& error)
{
    m_error = error;
    // The layout must ask for the height again, or a new error text would have no room below the
    // box.
    updateGeometry();
    update();
}

QFont MaterialTextField::errorFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QRect MaterialTextField::errorRect(int width) const
{
    if (m_error.isEmpty())
        return {};
    // The first line starts 4 px below the box, at y = 68. The width stays at least 1 even for a
    // field narrower than the two margins.
    const QRect room(14, 8 + kFieldHeight + 4, std::max(1, width - 28), 18);
    const QRect text = QFontMetrics(errorFont()).boundingRect(room.x(), room.y(), room.width(), 1 << 16,
                                                              Qt::AlignLeft | Qt::TextWordWrap, m_error);
    // Grows only when the wrapped text is taller than 18 px: a text 45 px high gives 18 + 27 = 45.
    return room.adjusted(0, 0, 0, std::max(0, text.height() - room.height()));
}

int MaterialTextField::heightForWidth(int width) const
{
    const QRect error = errorRect(width);
    // 64 without an error. bottom() is the last row inside the rectangle, hence the + 1: an 18 px
    // error line gives 85 + 1 = 86.
    return error.isEmpty() ? kFieldHeight + 8 : error.bottom() + 1;
}

QSize MaterialTextField::sizeHint() const { return {280, heightForWidth(280)}; }

void MaterialTextField::resizeEvent(QResizeEvent*) { layoutChildren(); }

void MaterialTextField::layoutChildren()
{
    // With an icon the text starts behind its 12 to 40 px strip; the 52 on the right is where
    // trailingRect() begins.
    const int left = m_leading.isEmpty() ? 14 : 48;
    const int right = m_trailing.isEmpty() ? 14 : 52;
    m_edit->setGeometry(left, 8 + 12, width() - left - right, kFieldHeight - 24);
}

// Serves both the hit test and the drawing, so the clickable area stays with the icon.
QRect MaterialTextField::trailingRect() const { return {width() - 52, 8, 48, kFieldHeight}; }

void MaterialTextField::mousePressEvent(QMouseEvent* e)
{
    // Without a trailing icon its area acts like the rest of the field and focuses the edit.
    if (!m_trailing.isEmpty() && trailingRect().contains(e->pos())) {
        Q_EMIT trailingClicked();
        return;
    }
    m_edit->setFocus();
}

bool MaterialTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void MaterialTextField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    // A hint floats the label too, because a resting label would be drawn over it.
    const bool floating = focused || !m_edit->text().isEmpty() || !m_edit->placeholderText().isEmpty();
    const bool error = !m_error.isEmpty();
    const QColor accent = m_accent.value_or(theme::color(ColorRole::Accent));
    const QColor danger = theme::color(ColorRole::Danger);
    const QColor border = error ? danger : (focused ? accent : theme::color(ColorRole::TextFaint));
    const QColor labelColor = error ? danger : (focused ? accent : theme::color(ColorRole::TextMuted));

    QFont labelFont = font();
    labelFont.setPixelSize(floating ? 12 : 16);
    const QFontMetrics lfm(labelFont);
    // At rest the label starts where the edit's text starts, so it looks like a placeholder.
    const int labelX = floating ? 12 : (m_leading.isEmpty() ? 14 : 48);
    // The extra 8 px leave 4 px free on each side of the floating text: the gap starts at 10 and
    // the text at 14.
    const int labelW = m_label.isEmpty() ? 0 : lfm.horizontalAdvance(m_label) + 8;

    // Inset by a pixel so that the 2 px pen, centred on the path, is not cut off at the sides.
    QRectF box(1, 8, width() - 2, kFieldHeight - 1);
    QPainterPath outline;
    outline.addRoundedRect(box, m_radius, m_radius);
    p.save();
    if (floating && labelW) {
        // a gap in the border for the floating label
        QPainterPath gap;
        gap.addRect(labelX - 2, 0, labelW, 16);
        // Clipping the gap out breaks the border without painting a background over it. The
        // restore() below lifts the clip before the label is drawn there.
        p.setClipPath(QPainterPath().united([&] {
            QPainterPath all;
            all.addRect(rect());
            return all.subtracted(gap);
        }()));
    }
    p.setPen(QPen(border, focused || error ? 2 : 1));
    p.drawPath(outline);
    p.restore();

    if (!m_label.isEmpty()) {
        p.setFont(labelFont);
        p.setPen(labelColor);
        if (floating)
            p.drawText(QRect(labelX + 2, 0, labelW, 16), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        else
            p.drawText(QRect(labelX, 8, width() - labelX - 14, kFieldHeight), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
    const QColor iconColor = focused ? accent : theme::color(ColorRole::TextSecondary);
    if (!m_leading.isEmpty()) {
        p.setFont(icons::font(24));
        p.setPen(iconColor);
        p.drawText(QRect(12, 8, 28, kFieldHeight), Qt::AlignCenter, icons::glyph(m_leading.toStdString()));
    }
    if (!m_trailing.isEmpty()) {
        p.setFont(icons::font(24));
        p.setPen(iconColor);
        p.drawText(trailingRect(), Qt::AlignCenter, icons::glyph(m_trailing.toStdString()));
    }
    if (error) {
        p.setFont(errorFont());
        p.setPen(danger);
        p.drawText(errorRect(width()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_error);
    }
}

}  // namespace vpos
