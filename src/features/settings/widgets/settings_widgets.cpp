/*
 * Widgets and small helpers from which settings pages are put together. The painted parts look up
 * their role colours while painting, so a repaint is enough to pick up another theme. The card and
 * the notice both embed the icon widget, and the notice hands it the same colour that it paints
 * itself with. A switch row never keeps a position the user tapped: it emits toggleRequested, and
 * its owner answers with setChecked().
 */
#include "features/settings/widgets/settings_widgets.h"

#include "shared/widgets/snackbar_utils.h"

#include "shared/theme/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

namespace {

// Works on a copy of `base`, so the family and other traits stay and only size and weight change.
QFont sized(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

}  // namespace

// --- SettingsIcon ---------------------------------------------------------------------

SettingsIcon::SettingsIcon(const QString& name, int size, QWidget* parent) : QWidget(parent), m_name(name), m_size(size)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget beneath, so a tap on the icon counts as a tap on its
    // parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsIcon::setIconName(const QString& name)
{
    if (name != m_name) {
        m_name = name;
        update();
    }
}

void SettingsIcon::setColorRole(ColorRole role)
{
    m_role = role;
    // A fixed colour would win over the role in color(), so it has to be dropped here.
    m_color.reset();
    update();
}

// The fixed colour stays in force, whatever the theme, until setColorRole() is called.
void SettingsIcon::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QColor SettingsIcon::color() const
{
    return m_color ? *m_color : theme::color(m_role);
}

void SettingsIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(icons::font(m_size));
    p.setPen(color());
    p.drawText(rect(), Qt::AlignCenter, icons::glyph(m_name.toStdString()));
}

// --- SettingsCard ---------------------------------------------------------------------

SettingsCard::SettingsCard(const QString& icon, const QString& title, QWidget* parent) : QFrame(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 18);
    outer->setSpacing(14);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    m_icon = new SettingsIcon(icon, 20, this);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("settingsCardTitle"));
    label->setFont(sized(font(), 16, QFont::Bold));
    theme::setTextRole(label, ColorRole::Text);
    head->addWidget(m_icon);
    head->addWidget(label, 1);
    outer->addLayout(head);
    m_body = new QVBoxLayout;
    // Starts empty; callers add their content through body().
    m_body->setSpacing(10);
    outer->addLayout(m_body);
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A light shadow under the card.
    QPainterPath shadow;
    // The shadow shows because it reaches lower than the card. In a widget 100 px high it runs
    // from y = 2 to 100, while the card's outline ends at 97.5.
    shadow.addRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 12, 12);
    QColor shade = theme::color(ColorRole::Scrim);
    // Replaces whatever alpha the role colour has; the dark theme gets the denser shadow, 60 of
    // 255 instead of 18.
    shade.setAlpha(theme::isDark() ? 60 : 18);
    p.fillPath(shadow, shade);
    QPainterPath card;
    // The half-pixel inset puts the 1 px border on whole pixels instead of smearing it over two.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5), 12, 12);
    p.fillPath(card, theme::color(ColorRole::Card));
    p.setPen(QPen(theme::color(ColorRole::CardBorder), 1));
    p.drawPath(card);
}

// --- InfoTile -------------------------------------------------------------------------

InfoTile::InfoTile(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_icon = new SettingsIcon(QStringLiteral("info"), 22, this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setFont(sized(font(), 14, QFont::DemiBold));
    m_title->setWordWrap(true);
    theme::setTextRole(m_title, ColorRole::Text);
    m_message = new QLabel(this);
    m_message->setFont(sized(font(), 12));
    m_message->setWordWrap(true);
    theme::setTextRole(m_message, ColorRole::TextSecondary);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    // Gives paintEvent() a valid colour before the first set(). The icon keeps its default role
    // colour until then.
    m_color = orange();
}

// The colour goes both to the icon and to m_color, from which paintEvent() derives background and
// border. The final update() repaints those even when the texts stay the same.
void InfoTile::set(const QColor& color, const QString& icon, const QString& title, const QString& message)
{
    m_color = color;
    m_icon->setIconName(icon);
    m_icon->setColor(color);
    m_title->setText(title);
    m_message->setText(message);
    // A hidden label takes no room in the layout, so a notice without a message shrinks to its
    // title.
    m_message->setVisible(!message.isEmpty());
    update();
}

QString InfoTile::title() const { return m_title->text(); }
QString InfoTile::message() const { return m_message->text(); }

QColor InfoTile::orange() { return QColor(0xFF, 0x98, 0x00); }
QColor InfoTile::amber() { return QColor(0xFF, 0xB3, 0x00); }
QColor InfoTile::red() { return QColor(0xF4, 0x43, 0x36); }
QColor InfoTile::green() { return QColor(0x4C, 0xAF, 0x50); }

void InfoTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, theme::tint(ColorRole::Card, m_color, theme::isDark() ? 18 : 10));
    QColor border = m_color;
    border.setAlpha(110);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

// --- SwitchButton, SwitchRow ----------------------------------------------------------

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent)
{
    // A checkable button flips its own state before it emits clicked; SwitchRow relies on that
    // order.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(52, 32);
}

void SwitchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the fixed 52 x 32 widget, with 2 px free at the sides and 4 px above and below.
    // The corner radius of 12 is half the height, which makes the ends round.
    const QRectF track(2, 4, 48, 24);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 12, 12);
    QColor on = theme::color(ColorRole::Accent);
    // Only the switched-on colour fades when disabled; a switched-off track looks the same either
    // way.
    if (!isEnabled())
        on.setAlpha(110);
    p.fillPath(trackPath, isChecked() ? on : theme::color(ColorRole::Disabled));
    const qreal knob = 18;
    // The knob keeps 3 px from the track's edge: checked, x = 50 - 18 - 3 = 29; unchecked, x = 2 +
    // 3 = 5.
    const qreal x = isChecked() ? track.right() - knob - 3 : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : theme::color(ColorRole::Surface));
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(sized(font(), 15, QFont::Medium));
    titleLabel->setWordWrap(true);
    theme::setTextRole(titleLabel, ColorRole::Text);
    texts->addWidget(titleLabel);
    // Without a subtitle no label is created, so no empty line pushes the title off centre.
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, this);
        sub->setFont(sized(font(), 13));
        sub->setWordWrap(true);
        theme::setTextRole(sub, ColorRole::TextMuted);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    m_switch = new SwitchButton(this);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    // The switch only asks; its owner moves it once the change is stored.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        // The click has already flipped the button, so this flips it back. From off, the click
        // makes it on, this line makes it off again, and the signal asks for true. setChecked()
        // does not emit clicked, so nothing loops.
        m_switch->setChecked(!m_switch->isChecked());
        Q_EMIT toggleRequested(!m_switch->isChecked());
    });
}

// Emits no toggleRequested, so the owner can call it from its handler for that signal.
void SwitchRow::setChecked(bool checked)
{
    m_switch->setChecked(checked);
}

bool SwitchRow::isChecked() const
{
    return m_switch->isChecked();
}

// Handles taps beside the switch; the button handles its own clicks. Releasing outside the row
// cancels the tap.
void SwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggleRequested(!m_switch->isChecked());
}

QFrame* settingsDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("settingsDivider"));
    line->setFixedHeight(1);
    return line;
}

QLabel* settingsLabel(const QString& text, int px, ColorRole role, QWidget* parent, QFont::Weight weight, bool wrap)
{
    // Starts from the new label's own font, so the family stays the application's.
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    l->setWordWrap(wrap);
    theme::setTextRole(l, role);
    return l;
}

void showSettingsSnackBar(QWidget* context, const QString& text, std::optional<QColor> background, int durationMs)
{
    SnackBar bar;
    bar.text = text;
    bar.background = background;
    bar.duration = std::chrono::milliseconds(durationMs);
    bar.objectName = QStringLiteral("settingsSnackBar");
    SnackBarHost::of(context)->show(bar);
}

}  // namespace vpos
