/*
 * Builds the bar above the table map: staff chip and name, logo, direct sale button, view switch
 * and seat counter in one row, with a note about old data below. The small widgets paint
 * themselves from values that the bar's setters hand down, and they skip the repaint when a value
 * stays the same. Clicks leave the bar as signals and change nothing in it; the active view, for
 * instance, moves only when setViewMode is called. The logo depends on both its own state and the
 * window width, so a change of either ends in refreshLogo, which weighs the two together.
 */
#include "features/map/presentation/widgets/map_header_bar.h"

#include "features/map/models/table_map_rules.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/image_effects.h"
#include "shared/widgets/material_button.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace vpos {

namespace {

constexpr int kAvatar = 40;
constexpr int kLogoHeight = 40;
constexpr int kMenuGap = 4;  // between the avatar and its menu icon
// A colour built from a plain RGB number is opaque. These two do not come from the theme, so they
// stay the same in light and dark.
const QColor kActiveMode(0x2196F3);
const QColor kDirectSale(0x00796B);

}  // namespace

// The serving member's initials on the primary colour and a small menu icon; opens the drawer.
class MapHeaderBar::StaffChip : public QAbstractButton {
public:
    explicit StaffChip(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("staffChip"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The hint is made of constants, 40 + 4 + 16 = 60 pixels wide, so the size can be fixed
        // once and new initials never move the row.
        setFixedSize(sizeHint());
    }
    void setInitials(const QString& initials)
    {
        if (initials == text())
            return;
        // The button's own text holds the initials; paintEvent reads them from there and draws
        // them itself.
        setText(initials);
        setAccessibleName(initials);
        update();
    }
    // The avatar in the middle of a touch-sized target.
    QSize sizeHint() const override { return {kAvatar + kMenuGap + 16, std::max(kAvatar, theme::kTouchTarget)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred in the taller touch target: in a height of 48 the circle starts at 4.
        const QRectF avatar(0, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::Primary));
        p.drawEllipse(avatar);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::OnPrimary));
        p.drawText(avatar, Qt::AlignCenter, text());
        p.setFont(icons::font(16));
        p.setPen(theme::color(ColorRole::Icon));
        // The icon's box shares the avatar's top and height, so the two line up at their middles.
        p.drawText(QRectF(kAvatar + kMenuGap, avatar.top(), 16, kAvatar), Qt::AlignCenter, icons::glyph("menu"));
    }
};

// The member's full name over "VASKORINE • Tischplan", each on one line.
class MapHeaderBar::NameBlock : public QWidget {
public:
    explicit NameBlock(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("staffName"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Together with the zero minimum hint this lets the layout squeeze the name down to
        // nothing; paintEvent then shortens the text instead of pushing the other widgets out.
        setMinimumWidth(0);
    }
    void setName(const QString& name)
    {
        if (name == m_name)
            return;
        m_name = name;
        // The size hint depends on the name, so the layout must ask for it again; a repaint alone
        // would leave the old width.
        updateGeometry();
        update();
    }
    const QString& name() const { return m_name; }
    // As wide as the longer line, so the bar gives it room before it spaces out the rest.
    QSize sizeHint() const override
    {
        // A name 140 pixels wide over a caption of 130 gives 12 + 140 = 152. It measures with the
        // same fonts that paintEvent draws with; if they differed, a name with enough room could
        // be cut.
        return {kLeft + std::max(QFontMetrics(nameFont()).horizontalAdvance(m_name),
                                 QFontMetrics(captionFont()).horizontalAdvance(kCaptionText)),
                kAvatar};
    }
    QSize minimumSizeHint() const override { return {0, kAvatar}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int left = kLeft;
        // Never negative, even when the layout leaves less than the 12 pixels of left space.
        const int width = std::max(0, this->width() - left);
        const QFont nameFont = this->nameFont();
        const QFont captionFont = this->captionFont();
        const QFontMetrics nm(nameFont), cm(captionFont);
        // Centres both lines as one block: lines of 19 and 15 in a height of 40 start at 3.
        const int top = (height() - nm.height() - cm.height()) / 2;
        p.setFont(nameFont);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(QRect(left, top, width, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(m_name, Qt::ElideRight, width));
        p.setFont(captionFont);
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(left, top + nm.height(), width, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   cm.elidedText(kCaptionText, Qt::ElideRight, width));
    }

private:
    static constexpr int kLeft = 12;
    inline static const QString kCaptionText = QStringLiteral("VASKORINE • Tischplan");
    QFont nameFont() const
    {
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        return f;
    }
    QFont captionFont() const
    {
        QFont f = font();
        f.setPixelSize(12);
        return f;
    }

    QString m_name;
};

// One mode of the switch: a 20-pixel icon, white on blue while active.
class MapHeaderBar::ViewModeButton : public QAbstractButton {
public:
    // The icon name is kept as a bare pointer, so it must outlive the button. The bar passes
    // string literals, which do.
    ViewModeButton(const QString& mode, const char* icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
    {
        setObjectName(QStringLiteral("viewMode-") + mode);
        // The mode is stored as the accessible name, and the bar reads it back from there for
        // viewModeTapped. It must therefore stay the exact string that setViewMode compares with,
        // not a translated label.
        setAccessibleName(mode);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // A click does not toggle the button; what it shows follows setActive alone.
        setCheckable(false);
        setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    }
    void setActive(bool active)
    {
        if (active == m_active)
            return;
        m_active = active;
        update();
    }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_active) {
            p.setPen(Qt::NoPen);
            p.setBrush(kActiveMode);
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        p.setFont(icons::font(20));
        p.setPen(m_active ? QColor(Qt::white) : theme::color(ColorRole::Icon));
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(m_icon));
    }

private:
    const char* m_icon;
    bool m_active = false;
};

// "<occupied>/<total>" of the current section in a thin frame.
class MapHeaderBar::Counter : public QWidget {
public:
    explicit Counter(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("occupancyCounter"));
        // The counter is exactly as wide as its hint, so setText has to announce a new size.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        // Going from "9/20" to "10/20" needs more width, which the layout learns only through this
        // call.
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(textFont());
        // Left space, icon, gap, text, 2 spare pixels and right space: a text of 40 by 17 gives 90
        // by 29. paintEvent places its parts with the same numbers, so change both together.
        return {12 + 16 + 8 + fm.horizontalAdvance(m_text) + 2 + 12, 6 + std::max(16, fm.height()) + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::color(ColorRole::Divider), 1));
        p.setBrush(Qt::NoBrush);
        // The half pixel puts the centre of the 1-pixel line in the middle of the outermost
        // pixels, so the frame is sharp and not cut at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setFont(icons::font(16));
        p.setPen(theme::color(ColorRole::Icon));
        p.drawText(QRect(12, 0, 16, height()), Qt::AlignCenter, icons::glyph("event_seat"));
        p.setFont(textFont());
        p.setPen(theme::color(ColorRole::Text));
        // The 36 is the text's left edge, 12 + 16 + 8. At a width of 90 this leaves 42 for a text
        // of 40.
        p.drawText(QRect(12 + 16 + 8, 0, width() - 36 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QFont textFont() const
    {
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QString m_text;
};

// "Stand: vor 2 Min. – keine Antwort vom Server" in the warning colours, as
// wide as the bar; on a narrow window the text takes a second line.
class MapHeaderBar::StaleNote : public QWidget {
public:
    explicit StaleNote(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mapStaleNote"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(32);
        // Hidden from the start; setStaleNote shows it once there is a text.
        hide();
    }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        // A new text can wrap differently at the same width, and no resize event would come to
        // correct the height.
        fitHeight();
        update();
    }
    const QString& text() const { return m_text; }

protected:
    // As tall as the text needs at the width the bar gives.
    void resizeEvent(QResizeEvent*) override { fitHeight(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::color(ColorRole::WarningBorder), 1));
        p.setBrush(theme::color(ColorRole::WarningContainer));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setFont(icons::font(kIcon));
        p.setPen(theme::color(ColorRole::Warning));
        p.drawText(QRect(12, 0, kIcon, height()), Qt::AlignCenter, icons::glyph("sync_problem"));
        p.setFont(textFont());
        p.setPen(theme::color(ColorRole::OnWarningContainer));
        // This width must equal the one textRect measures with, or the lines would break
        // differently from the height worked out for them.
        p.drawText(QRect(kTextLeft, 0, std::max(0, width() - kTextLeft - 12), height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
    }

private:
    static constexpr int kIcon = 18;
    static constexpr int kTextLeft = 12 + kIcon + 8;
    static constexpr int kPadding = 6;
    QFont textFont() const
    {
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    // The height follows from the width: wrapped text plus 6 pixels above and below, at least 32.
    // One line of 17 needs 29 and gets 32; two lines need 34 + 12 = 46. Before the layout has
    // given a width, 600 is assumed.
    void fitHeight()
    {
        const int needed = std::max(32, textRect(width() > 0 ? width() : 600, 1000).height() + 2 * kPadding);
        // Setting the height brings another resize event and so another call. The width is the
        // same then, the result matches, and the calls end here.
        if (needed != height())
            setFixedHeight(needed);
    }
    QRect textRect(int width, int height) const
    {
        // At a width of 300 the text has 300 - 38 - 12 = 250 pixels. The lower limit of 1 keeps
        // the box valid on a bar narrower than the icon and margins.
        return QFontMetrics(textFont()).boundingRect(QRect(0, 0, std::max(1, width - kTextLeft - 12), height),
                                                     Qt::AlignLeft | Qt::TextWordWrap, m_text);
    }
    QString m_text;
};

MapHeaderBar::MapHeaderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mapHeaderBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 17);  // and the line at the bottom
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The row adds no gaps of its own. Each part brings its space in its own margins, so a hidden
    // part leaves no gap behind.
    row->setSpacing(0);
    column->addLayout(row);

    m_chip = new StaffChip(this);
    connect(m_chip, &QAbstractButton::clicked, this, &MapHeaderBar::staffChipTapped);
    row->addWidget(m_chip);
    m_name = new NameBlock(this);
    row->addWidget(m_name);
    // This stretch and the one after the switch share the free width, so logo, direct sale and
    // switch float between the name and the counter.
    row->addStretch(1);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("companyLogo"));
    m_logo->setContentsMargins(8, 0, 8, 0);
    // Stays hidden until a logo or placeholder is set and the width allows it.
    m_logo->hide();
    row->addWidget(m_logo);

    m_directSale = new MaterialButton(QStringLiteral("Direktverkauf"));
    m_directSale->setObjectName(QStringLiteral("directSale"));
    m_directSale->setIconName(QStringLiteral("point_of_sale"));
    m_directSale->setColor(kDirectSale);
    m_directSale->setForeground(Qt::white);
    m_directSale->setVerticalPadding(10);
    m_directSale->setFontPixelSize(14);
    m_directSale->setRadius(8);
    connect(m_directSale, &QAbstractButton::clicked, this, &MapHeaderBar::directSaleTapped);
    // The button with its 8 pixels of space, both gone while it is hidden.
    m_directSaleHost = new QWidget(this);
    auto* directSaleRow = new QHBoxLayout(m_directSaleHost);
    directSaleRow->setContentsMargins(0, 0, 8, 0);
    // The button was made without a parent; adding it to this layout makes the host its parent and
    // owner.
    directSaleRow->addWidget(m_directSale);
    m_directSaleHost->hide();
    row->addWidget(m_directSaleHost, 0, Qt::AlignVCenter);

    m_switchHost = new QWidget(this);
    auto* switchRow = new QHBoxLayout(m_switchHost);
    switchRow->setContentsMargins(0, 0, 8, 0);
    m_switch = new QWidget(m_switchHost);
    m_switch->setObjectName(QStringLiteral("viewModeSwitch"));
    switchRow->addWidget(m_switch);
    auto* modes = new QHBoxLayout(m_switch);
    // The 2 pixels leave a rim of the track visible around the buttons. The track itself is
    // painted by the bar's paintEvent.
    modes->setContentsMargins(2, 2, 2, 2);
    modes->setSpacing(0);
    m_grid = new ViewModeButton(QStringLiteral("grid"), "grid_view", m_switch);
    m_plan = new ViewModeButton(QStringLiteral("plan"), "map", m_switch);
    m_open = new ViewModeButton(QStringLiteral("open"), "list", m_switch);
    for (ViewModeButton* button : {m_grid, m_plan, m_open}) {
        modes->addWidget(button);
        // Reports the wish only: the tapped button looks active once setViewMode names its mode.
        connect(button, &QAbstractButton::clicked, this, [this, button] { Q_EMIT viewModeTapped(button->accessibleName()); });
    }
    row->addWidget(m_switchHost, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_counter = new Counter(this);
    row->addWidget(m_counter, 0, Qt::AlignVCenter);

    m_staleNote = new StaleNote(this);
    // While the note is hidden, the column gives it neither height nor the 12 pixels of spacing,
    // so the bar is just the row high.
    column->addWidget(m_staleNote);
}

void MapHeaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(ColorRole::Card));
    // The line takes the last pixel row, the one that makes the bottom margin 17 instead of 16.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::color(ColorRole::Divider));
    // The switch's track, behind its buttons.
    if (m_switchHost->isVisible()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::SegmentTrack));
        // The switch's geometry counts from its host, so the host's position is added to reach the
        // bar's coordinates. A parent paints before its children, which puts the buttons on top of
        // the track.
        p.drawRoundedRect(QRectF(m_switch->geometry().translated(m_switchHost->pos())), 8, 8);
    }
}

void MapHeaderBar::setStaff(const QString& initials, const QString& fullName)
{
    m_chip->setInitials(initials);
    m_name->setName(fullName);
}

void MapHeaderBar::hideLogo()
{
    m_logoState = LogoState::Hidden;
    refreshLogo();
}

void MapHeaderBar::setLogo(const QImage& image)
{
    m_logoState = LogoState::Image;
    // Kept at the size the bar draws it (on screens of up to twice the usual
    // density), not as the server made it: a logo decoded at full size can
    // hold megabytes for the whole service.
    const int keptHeight = qCeil(kLogoHeight * std::max<qreal>(2.0, devicePixelRatioF()));
    // At a ratio of 1 up to 80 rows are kept, at 2.5 up to 100. An 800 x 400 logo becomes 160 x
    // 80, while a smaller one stays as it came and is not enlarged.
    m_logoImage = image.height() > keptHeight ? image.scaledToHeight(keptHeight, Qt::SmoothTransformation) : image;
    refreshLogo();
}

void MapHeaderBar::setLogoPlaceholder()
{
    m_logoState = LogoState::Placeholder;
    refreshLogo();
}

// The one place that shows or hides the logo. The pixmap is drawn anew on each call that shows it,
// with the pixel ratio and theme colours of that moment.
void MapHeaderBar::refreshLogo()
{
    const bool visible = m_logoAllowed && m_logoState != LogoState::Hidden;
    if (!visible) {
        m_logo->hide();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap;
    // A null image falls through to the placeholder box, and the check keeps the division by the
    // height from meeting a zero.
    if (m_logoState == LogoState::Image && !m_logoImage.isNull() && m_logoImage.height() > 0) {
        // kLogoHeight pixels high, as wide as the logo's proportions make it.
        const QSize size(std::max(1, qRound(double(kLogoHeight) * m_logoImage.width() / m_logoImage.height())), kLogoHeight);
        // A 300 x 100 logo is drawn 120 x 40. One so narrow that its width would round to 0 still
        // gets 1 pixel.
        pixmap = roundedImage(m_logoImage, size, 8, dpr);
    } else {
        pixmap = QPixmap(QSize(kLogoHeight, kLogoHeight) * dpr);
        // At a ratio of 2 the pixmap has 80 x 80 pixels, and this lets the painter go on drawing
        // in 40 x 40 units.
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(0, 0, kLogoHeight, kLogoHeight), 8, 8);
        p.fillPath(box, theme::color(ColorRole::SurfaceVariant));
        p.setFont(icons::font(24));
        p.setPen(theme::color(ColorRole::Icon));
        p.drawText(QRectF(0, 0, kLogoHeight, kLogoHeight), Qt::AlignCenter, icons::glyph("image"));
    }
    m_logo->setPixmap(pixmap);
    // True only when a placeholder was asked for, not when the same box is drawn for a null image.
    m_logo->setProperty("placeholder", m_logoState == LogoState::Placeholder);
    m_logo->show();
}

void MapHeaderBar::setDirectSaleVisible(bool visible) { m_directSaleHost->setVisible(visible); }

void MapHeaderBar::setViewMode(const QString& mode)
{
    // Exactly one button matches a known mode; any other string leaves all three inactive. Nothing
    // is emitted, so calling this in answer to viewModeTapped starts no loop.
    m_grid->setActive(mode == QLatin1String("grid"));
    m_plan->setActive(mode == QLatin1String("plan"));
    m_open->setActive(mode == QLatin1String("open"));
}

void MapHeaderBar::setCounter(int occupied, int total)
{
    m_counter->setText(QStringLiteral("%1/%2").arg(occupied).arg(total));
}

QString MapHeaderBar::counterText() const { return m_counter->text(); }

void MapHeaderBar::setStaleNote(const QString& note)
{
    // The text goes in first, so the height is worked out before the note appears. An empty note
    // hides it.
    m_staleNote->setText(note);
    m_staleNote->setVisible(!note.isEmpty());
}

// isHidden asks whether the note itself was hidden. isVisible would also be false while the bar's
// window is not on screen, and a note that is set would then read as empty.
QString MapHeaderBar::staleNote() const { return m_staleNote->isHidden() ? QString() : m_staleNote->text(); }

// Takes the window's width, from which headerLayout picks the parts that fit. The logo gets only a
// permission here, since its own state may still keep it hidden.
void MapHeaderBar::setWindowWidth(int width)
{
    const tablemap::HeaderLayout fit = tablemap::headerLayout(width);
    m_name->setVisible(fit.showStaffName);
    m_logoAllowed = fit.showLogo;
    refreshLogo();
    m_switchHost->setVisible(fit.showViewSwitch);
    // The plan button can go on its own while the rest of the switch stays.
    m_plan->setVisible(fit.offerPlan);
    // Laid out at once: this runs when the window takes its size, which may
    // be as its first frame is drawn, before the layout requests come round.
    m_switch->layout()->activate();
    // Comes after the switch's own layout, so that the switch's size with or without the plan
    // button is settled before the bar shares out its width.
    layout()->activate();
}

}  // namespace vpos
