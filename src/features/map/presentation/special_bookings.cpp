/*
 * Turns the seats of a map into tappable entries and turns a tap into a signal or a route. One
 * table matches texts in a seat id to colours and icons, and both the list cards and the dialog
 * cells look themselves up in it while painting. The list is refilled from fresh map data through
 * setSeats() and reports taps by signal. The landing copies its seats in setMap(), so that call
 * has to come before the dialog has anything to offer. The dialog hands back an id, which the
 * landing shortens to its last segment and passes to the router.
 */
#include "features/map/presentation/special_bookings.h"

#include "core/auth/user.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/state/provider.h"
#include "features/map/models/table_map_rules.h"
#include "shared/routing/app_router.h"
#include "features/map/presentation/list_cards.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/pos_sidebar_drawer.h"
#include "shared/widgets/side_drawer.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <array>

namespace vpos {

namespace {

// One row of the lookup table. List and dialog have their own colour and icon because they differ
// for some kinds: "bruch" is red with "broken_image" in the list, but orange with "report_problem"
// in the dialog.
struct Kind {
    const char* text;      // what the seat id contains
    QColor listColor;
    QColor dialogColor;
    const char* listIcon;
    const char* dialogIcon;
    bool inList;           // "deposit" is a kind of the dialog only
};

// The order of the rows is the priority: an id such as "/seat/personal-probe" matches two rows and
// gets "personal", the earlier one. The array is a function-local static, built on the first call
// and never changed, so the pointers kindOf() returns into it stay valid.
const std::array<Kind, 7>& kinds()
{
    static const std::array<Kind, 7> all{{
        {"eigenverbrauch", material::blue(), material::blue(), "restaurant", "local_cafe", true},
        {"personal", material::green(), material::green(), "badge", "groups", true},
        {"bruch", material::red(), material::orange(), "broken_image", "report_problem", true},
        {"probe", material::purple(), material::purple(), "wine_bar", "science", true},
        {"geschenk", material::orange(), material::pink(), "card_giftcard", "redeem", true},
        {"voucher", material::teal(), material::teal(), "local_offer", "card_giftcard", true},
        {"deposit", material::grey(), material::amber(), "bookmark", "recycling", false},
    }};
    return all;
}

// Scans the table from the top and returns the first row whose text occurs in the id, or null. The
// comparison is case-sensitive, so the id has to carry the text in lower case. For
// "/seat/deposit-1" the dialog finds the "deposit" row (amber, "recycling"), while the list skips
// it and gets null, which its callers turn into grey and "bookmark".
const Kind* kindOf(const QString& seatId, bool dialog)
{
    for (const Kind& kind : kinds())
        if ((dialog || kind.inList) && seatId.contains(QLatin1String(kind.text)))
            return &kind;
    return nullptr;
}

}  // namespace

QColor specialListColor(const QString& seatId)
{
    const Kind* kind = kindOf(seatId, false);
    return kind ? kind->listColor : material::grey();
}

QColor specialDialogColor(const QString& seatId)
{
    const Kind* kind = kindOf(seatId, true);
    return kind ? kind->dialogColor : material::grey();
}

// The result is a string literal, in the table or here, so callers may keep the pointer and must
// not free it.
const char* specialListIcon(const QString& seatId)
{
    const Kind* kind = kindOf(seatId, false);
    return kind ? kind->listIcon : "bookmark";
}

const char* specialDialogIcon(const QString& seatId)
{
    const Kind* kind = kindOf(seatId, true);
    return kind ? kind->dialogIcon : "bookmark";
}

// Counts sections from the right: "/seat/bruch" gives "bruch", an id without a slash comes back
// whole, and one that ends in a slash gives an empty string.
QString lastIdSegment(const QString& id) { return id.section(QLatin1Char('/'), -1); }

// --- the list ------------------------------------------------------------------------

SpecialBookingCard::SpecialBookingCard(QWidget* parent) : TapCard(parent) {}

// Equal content returns early, so a map refresh that changes nothing for this seat costs no
// repaint. The object name is set along with the content, so it follows the card when it is given
// another seat.
void SpecialBookingCard::setContent(const Content& content)
{
    if (content == m_content)
        return;
    m_content = content;
    setObjectName(QStringLiteral("special-") + content.seatId);
    update();
}

void SpecialBookingCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The presence of a count makes the card occupied, not its size: a cart with no lines still
    // gets the tinted look and "0 Artikel im Warenkorb".
    const bool occupied = m_content.lines.has_value();
    const QColor color = specialListColor(m_content.seatId);
    const qreal border = occupied ? 1.5 : 1.0;
    QPainterPath path;
    // A pen is centred on its path, so the outline is moved in by half its width (0.75 for the 1.5
    // border); otherwise its outer half would be clipped at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
    if (occupied) {
        p.fillPath(path, theme::tint(ColorRole::Card, color, 8));
        p.setPen(QPen(material::withOpacity(color, 50), border));
    } else {
        p.fillPath(path, theme::color(ColorRole::Card));
        p.setPen(QPen(theme::color(ColorRole::CardBorder), border));
    }
    p.drawPath(path);

    const QRect circle(16, height() / 2 - 22, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(color, 15));
    p.drawEllipse(circle);
    p.setFont(icons::font(22));
    p.setPen(color);
    p.drawText(circle, Qt::AlignCenter, icons::glyph(specialListIcon(m_content.seatId)));

    // The free right edge, moved left as parts are placed. At a width of 400 it starts at 384, the
    // chevron takes 368 to 384, and 360 is left for the badge or the text.
    int right = width() - 16;
    p.setFont(icons::font(16));
    p.setPen(theme::color(ColorRole::Icon));
    p.drawText(QRect(right - 16, 0, 16, height()), Qt::AlignCenter, icons::glyph("chevron_right"));
    right -= 16 + 8;
    if (occupied) {
        QFont bf = font();
        bf.setPixelSize(12);
        bf.setWeight(QFont::DemiBold);
        const QString open = QStringLiteral("Offen");
        // The pill is as wide as its text plus 10 on either side, so it follows the font rather
        // than a fixed width.
        const int bw = QFontMetrics(bf).horizontalAdvance(open) + 20;
        const QRectF pill(right - bw, height() / 2.0 - 12, bw, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(material::withOpacity(color, 15));
        p.drawRoundedRect(pill, 12, 12);
        p.setFont(bf);
        p.setPen(color);
        p.drawText(pill, Qt::AlignCenter, open);
        // The text column ends 12 before the badge; without this step a long name would run under
        // it.
        right -= bw + 12;
    }
    // QRect::right() is the last pixel inside the rectangle, here 16 + 44 - 1 = 59. Adding 17
    // starts the text at 76, a gap of 16 after the circle.
    const int left = circle.right() + 17;
    QFont nf = font();
    nf.setPixelSize(15);
    nf.setWeight(QFont::DemiBold);
    const QFontMetrics nm(nf);
    p.setFont(nf);
    p.setPen(theme::color(ColorRole::Text));
    // A free card has one line, centred over the full height. This return also guards the code
    // below, which reads the count without testing it again.
    if (!occupied) {
        p.drawText(QRect(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(m_content.name, Qt::ElideRight, right - left));
        return;
    }
    p.drawText(QRect(left, height() / 2 - 21, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(m_content.name, Qt::ElideRight, right - left));
    QFont df = font();
    df.setPixelSize(13);
    df.setWeight(QFont::Medium);
    p.setFont(df);
    p.setPen(color);
    p.drawText(QRect(left, height() / 2 + 2, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(*m_content.lines) + QStringLiteral(" Artikel im Warenkorb"));
}

SpecialBookingsList::SpecialBookingsList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("specialBookingsList"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; adding it to the layout makes this list its owner.
    m_column = new CardColumn(8);
    v->addWidget(m_column);
}

// Describes the wanted cards in the order of the seats and lets the column bring m_cards in line
// with that. Ids and names are copied into the contents, so the cards hold no pointer into the
// map, which may be replaced by the next refresh.
void SpecialBookingsList::setSeats(const std::vector<const Seat*>& seats, const MapData& map)
{
    const tablemap::ActiveCarts carts(map);
    std::vector<SpecialBookingCard::Content> contents;
    for (const Seat* seat : seats) {
        SpecialBookingCard::Content c{.seatId = seat->id, .name = seat->name};
        // Without a cart the count stays unset, and that is what the card paints as free.
        if (const Cart* cart = carts.forSeat(seat->id))
            c.lines = int(cart->items.size());
        contents.push_back(std::move(c));
    }
    m_column->sync(
        m_cards, contents,
        [this] {
            auto* card = new SpecialBookingCard;
            // The id is read from the card when it is tapped, not captured when it is made: a card
            // that has been refilled since then must report the seat it shows now.
            connect(card, &TapCard::tapped, this, [this, card] { Q_EMIT seatTapped(tablemap::seatKey(card->content().seatId)); });
            return card;
        },
        [](SpecialBookingCard* card, const SpecialBookingCard::Content& c, size_t) { card->setContent(c); });
}

// --- the dialog ----------------------------------------------------------------------

namespace {

// The text broken into at most two lines of `width`; the second is cut with an ellipsis.
QStringList twoLines(const QString& text, const QFont& font, int width)
{
    // The layout is driven by hand because drawText() could wrap the name but not cut it after the
    // second line.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Breaks between words where possible and inside a word where not, so one long compound name
    // still stays within the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line is read: it decides how much text the line takes
        // and where the next one starts.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // Takes the whole rest of the text, not just what fits in this line. That way
            // elidedText() sees whether something is left over: a rest that fits stays as it is, a
            // longer one ends in an ellipsis.
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A cell of the dialog's grid. The button base class supplies the pressed state and clicked(), so
// the cell adds its proportions and its painting. It copies the id and name and does not need the
// seat afterwards.
class SpecialSeatCell : public QAbstractButton {
public:
    SpecialSeatCell(const Seat& seat, QWidget* parent = nullptr) : QAbstractButton(parent), m_id(seat.id)
    {
        setText(seat.name);
        setObjectName(QStringLiteral("specialChoice-") + seat.id);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Keeps the cell at 1.2 to 1 whatever width the grid column gives it: 168 wide makes 140 high,
    // the same pair as the size hint.
    int heightForWidth(int w) const override { return qRound(w / 1.2); }
    QSize sizeHint() const override { return {168, 140}; }
    const QString& seatId() const { return m_id; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Card));
        p.setPen(QPen(theme::color(ColorRole::Outline), 1));
        p.drawPath(path);
        const QColor color = specialDialogColor(m_id);
        const QRect inner = rect().adjusted(12, 12, -12, -12);
        QFont nf = font();
        nf.setPixelSize(13);
        nf.setWeight(QFont::DemiBold);
        const QStringList lines = twoLines(text(), nf, inner.width());
        const QFontMetrics nm(nf);
        const int textHeight = int(lines.size()) * nm.lineSpacing();
        // Icon, gap and text are centred as one block, so a one-line name does not sit too high.
        // In a cell of 168 by 140 with two lines of 16, the block is 36 + 8 + 32 = 76; the inner
        // centre is at 69, so the icon starts at 31 and the text at 31 + 44 = 75.
        const int block = 36 + 8 + textHeight;
        const int top = inner.center().y() - block / 2;
        p.setFont(icons::font(36));
        p.setPen(color);
        p.drawText(QRect(inner.left(), top, inner.width(), 36), Qt::AlignCenter, icons::glyph(specialDialogIcon(m_id)));
        p.setFont(nf);
        p.setPen(theme::color(ColorRole::Text));
        for (int i = 0; i < int(lines.size()); ++i)
            p.drawText(QRect(inner.left(), top + 44 + i * nm.lineSpacing(), inner.width(), nm.lineSpacing()), Qt::AlignCenter,
                       lines[i]);
    }

private:
    QString m_id;
};

}  // namespace

SpecialBookingsDialog::SpecialBookingsDialog(QWidget* context, const std::vector<Seat>& seats) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("specialBookingsDialog"));
    setCardWidth(460);
    setCardRadius(16);
    body()->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Sonderbuchung auswählen"));
    title->setObjectName(QStringLiteral("specialBookingsTitle"));
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    title->setFont(tf);
    theme::setTextRole(title, ColorRole::Text);
    body()->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    int i = 0;
    for (const Seat& seat : seats) {
        auto* cell = new SpecialSeatCell(seat);
        // A copy for the handler below: the seats are passed by reference and need not live as
        // long as the dialog.
        const QString id = seat.id;
        connect(cell, &QAbstractButton::clicked, this, [this, id] {
            // The signal goes out before the dialog closes, so that whoever awaits the dialog
            // already has the id when it resumes.
            Q_EMIT seatChosen(id);
            done(Accepted);
        });
        // Fills two columns row by row: the fourth seat, with i = 3, lands in row 1, column 1.
        grid->addWidget(cell, i / 2, i % 2);
        ++i;
    }
    auto* gridBox = new QWidget;
    gridBox->setObjectName(QStringLiteral("specialBookingsGrid"));
    gridBox->setLayout(grid);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(gridBox);
    makeTransparent(scroll);
    // Asks for the height of the grid but for no more than 480. A grid of 300 is shown whole, one
    // of 600 gets at least 480 and scrolls for the rest. The hint is meaningful only once the
    // cells are in the layout, so this comes after the loop.
    scroll->setMinimumHeight(std::min(gridBox->sizeHint().height(), 480));
    body()->addWidget(scroll, 1);

    // Cancelling emits no seatChosen, which is how the landing tells it from a choice.
    addAction(QStringLiteral("Abbrechen"), Rejected)->setObjectName(QStringLiteral("specialBookingsCancel"));
}

// --- the landing -----------------------------------------------------------------------

// The landing's header: the staff avatar that opens the drawer and, on a wide
// window, the member's name over "VASKORINE • Kiosk-Modus".
class KioskLanding::Header : public QWidget {
public:
    // The callback is called without a test, so it must not be empty.
    explicit Header(std::function<void()> onAvatar, QWidget* parent = nullptr) : QWidget(parent), m_onAvatar(std::move(onAvatar))
    {
        setObjectName(QStringLiteral("kioskHeader"));
        // Comes to 73: the avatar with 16 above and below, plus one pixel for the dividing line
        // painted at the bottom.
        setFixedHeight(16 + kAvatar + 16 + 1);
        setCursor(Qt::ArrowCursor);
    }
    void set(const QString& initials, const QString& name)
    {
        if (initials == m_initials && name == m_name)
            return;
        m_initials = initials;
        m_name = name;
        update();
    }
    void setWide(bool wide)
    {
        if (wide != m_wide) {
            m_wide = wide;
            update();
        }
    }
    const QString& initials() const { return m_initials; }
    const QString& name() const { return m_name; }
    bool isNameShown() const { return m_wide; }
    // The avatar, a gap of 8 and the menu icon taken as one target, 64 by 40. Painting and hit
    // test both use it, so a change here moves the name as well.
    QRect avatarGroup() const { return QRect(16, 16, kAvatar + 8 + 16, kAvatar); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), theme::color(ColorRole::Card));
        p.fillRect(QRect(0, height() - 1, width(), 1), theme::color(ColorRole::Divider));
        const QRectF avatar(16, 16, kAvatar, kAvatar);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::Primary));
        p.drawEllipse(avatar);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::OnPrimary));
        p.drawText(avatar, Qt::AlignCenter, m_initials);
        p.setFont(icons::font(16));
        p.setPen(theme::color(ColorRole::Icon));
        p.drawText(QRectF(16 + kAvatar + 8, 16, 16, kAvatar), Qt::AlignCenter, icons::glyph("menu"));
        if (!m_wide)
            return;
        // The group's last pixel is 79, so the name starts at 92, which is 12 clear of the icon.
        // Name and subtitle are 22 and 18 high, together the 40 of the avatar.
        const int left = avatarGroup().right() + 13;
        const int w = width() - left - 16;
        QFont nf = font();
        nf.setPixelSize(16);
        nf.setBold(true);
        p.setFont(nf);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(QRect(left, 16, w, 22), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(nf).elidedText(m_name, Qt::ElideRight, w));
        QFont cf = font();
        cf.setPixelSize(12);
        p.setFont(cf);
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(left, 16 + 22, w, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VASKORINE • Kiosk-Modus"));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The point of release decides; a release over the name or the empty part of the header
        // does nothing.
        if (avatarGroup().contains(e->position().toPoint()))
            m_onAvatar();
    }

private:
    static constexpr int kAvatar = 40;
    std::function<void()> m_onAvatar;
    QString m_initials;
    QString m_name;
    // Starts narrow; the landing sets it from its width in resizeEvent().
    bool m_wide = false;
};

namespace {

// One entry of the landing: a flat card with a large icon above its title.
class LandingEntry : public QAbstractButton {
public:
    // The colour comes as a function and is asked for at each paint, so a theme colour is current
    // even after the theme changes. The icon name is kept as a bare pointer and must outlive the
    // entry; a string literal does.
    LandingEntry(const char* icon, const QString& text, std::function<QColor()> color, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_icon(icon), m_color(std::move(color))
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMaximumWidth(400);
    }
    // The height, 136, is the sum of what paintEvent() stacks: margin 24, icon 48, gap 12, title
    // 28, margin 24. Change both together.
    QSize sizeHint() const override { return {400, 24 + 48 + 12 + 28 + 24}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Card));
        p.setPen(QPen(theme::color(ColorRole::Outline), 1));
        p.drawPath(path);
        p.setFont(icons::font(48));
        p.setPen(m_color());
        p.drawText(QRect(0, 24, width(), 48), Qt::AlignCenter, icons::glyph(m_icon));
        QFont f = font();
        f.setPixelSize(20);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(QRect(0, 24 + 48 + 12, width(), 28), Qt::AlignCenter, text());
    }

private:
    const char* m_icon;
    std::function<QColor()> m_color;
};

}  // namespace

KioskLanding::KioskLanding(QString branchId, QWidget* parent) : QWidget(parent), m_branchId(std::move(branchId))
{
    setObjectName(QStringLiteral("kioskLanding"));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new Header([this] { openDrawer(); });
    outer->addWidget(m_header);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("kioskBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("kioskBodyContent"));
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(32, 16, 32, 16);
    v->setSpacing(0);
    // This stretch and the one after the last entry share the spare height, which centres the
    // group; on a low window they shrink to nothing and the area scrolls.
    v->addStretch(1);
    auto* welcome = new QLabel(QStringLiteral("Willkommen im Kiosk-Modus"));
    welcome->setObjectName(QStringLiteral("kioskWelcome"));
    QFont wf = welcome->font();
    wf.setPixelSize(24);
    wf.setBold(true);
    welcome->setFont(wf);
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    theme::setTextRole(welcome, ColorRole::Text);
    v->addWidget(welcome);
    v->addSpacing(48);
    auto* booking = new LandingEntry("point_of_sale", QStringLiteral("Buchung erfassen"),
                                     [] { return theme::color(ColorRole::Primary); });
    booking->setObjectName(QStringLiteral("kioskBooking"));
    connect(booking, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("kiosk")); });
    v->addWidget(booking, 0, Qt::AlignHCenter);
    v->addSpacing(24);
    auto* special = new LandingEntry("card_giftcard", QStringLiteral("Sonderbuchung"), [] { return material::orange(700); });
    special->setObjectName(QStringLiteral("kioskSpecial"));
    connect(special, &QAbstractButton::clicked, this, [this] { showSpecialBookingsDialog(); });
    v->addWidget(special, 0, Qt::AlignHCenter);
    v->addStretch(1);
    scroll->setWidget(body);
    makeTransparent(scroll);
    outer->addWidget(scroll, 1);

    // Subscribed last because renderStaff() writes to the header, which has to exist by the time
    // an answer arrives.
    state::container().watch(currentStaffProvider, this,
                             [this](const state::AsyncValue<std::optional<StaffMember>>& staff) { renderStaff(staff); });
}

// Keeps copies of the seats, since the pointers from the map would dangle once it is replaced. The
// new list replaces the old one completely, and a map without sections leaves it empty. A dialog
// that is already open keeps the cells it was built with.
void KioskLanding::setMap(const MapData& map)
{
    std::vector<Seat> seats;
    if (!map.sections.empty())
        for (const Seat* seat : tablemap::activeSeatsOfSection(map, map.sections.front().id))
            seats.push_back(*seat);
    m_seats = std::move(seats);
}

void KioskLanding::openDrawer()
{
    // Made on first use: the table map holds a landing that most branches never show.
    if (!m_drawer)
        m_drawer = new SideDrawer(this, [branchId = m_branchId](QWidget* panel) {
            return new PosSidebarDrawer(branchId, panel);
        });
    m_drawer->openDrawer();
}

// The limit itself counts as wide: 800 shows the name, 799 does not.
void KioskLanding::resizeEvent(QResizeEvent*) { m_header->setWide(width() >= 800); }

// The order of the tests matters. Loading and failure count only while there is no value, so a
// reload, even a failed one, keeps the last known name on screen. A value can still hold no
// member, which is why both the pointer and the optional are tested before the last case shows
// "User".
void KioskLanding::renderStaff(const state::AsyncValue<std::optional<StaffMember>>& staff)
{
    if (staff.isLoading() && !staff.hasValue())
        m_header->set(QStringLiteral("..."), QStringLiteral("Laden..."));
    else if (staff.hasError() && !staff.hasValue())
        m_header->set(QStringLiteral("?"), QStringLiteral("Fehler"));
    else if (const std::optional<StaffMember>* member = staff.valueOrNull(); member && *member)
        m_header->set((*member)->initials(), (*member)->fullName());
    else
        m_header->set(QStringLiteral("U"), QStringLiteral("User"));
}

ScreenTask KioskLanding::showSpecialBookingsDialog()
{
    auto* dialog = new SpecialBookingsDialog(this, m_seats);
    // Shared between this coroutine and the signal handler, so the string lives as long as either
    // of them needs it.
    auto chosen = std::make_shared<QString>();
    connect(dialog, &SpecialBookingsDialog::seatChosen, dialog, [chosen](const QString& id) { *chosen = id; });
    // Suspends until the dialog is closed; the handler has to be connected before this point or
    // the choice would be lost.
    co_await dialog->exec();
    // Still empty after a cancel, and the landing stays. A choice of "/seat/bruch" goes on to the
    // order route with the segment "bruch".
    if (!chosen->isEmpty())
        go(lastIdSegment(*chosen));
}

void KioskLanding::go(const QString& seatSegment)
{
    // Without a router around the landing the tap has no effect.
    if (auto* router = AppRouter::of(this))
        router->go(routes::order(m_branchId, seatSegment));
}

}  // namespace vpos
