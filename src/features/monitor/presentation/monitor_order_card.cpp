/*
 * Shows one order as a card with a header, a list of lines that scrolls inside it, an optional
 * hint and the button that reports the cart as completed. setOrder() derives the title, the work
 * by area and the hint, and drops the old layout. content() then lays out all texts once, as
 * blocks placed from the top left of the scrolled content, and painting, scrolling and
 * contentTexts() read those same blocks. Whatever changes a text, the font or the width must go
 * through invalidateContent(), or the card goes on drawing the old layout.
 */
#include "features/monitor/presentation/monitor_order_card.h"

#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/rounded_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vpos {

using namespace monitor;

namespace {

constexpr int kPad = 12;
constexpr int kHeader = 40;
constexpr int kButton = 52;
constexpr int kHint = 18;
constexpr int kScrollBar = 6;  // room at the right of the content for the scroll indicator
constexpr int kRadius = 12;
// A press must move more than this many pixels up or down before it scrolls, so a slightly
// unsteady tap leaves the content where it is.
constexpr int kDragSlop = 6;
constexpr int kClockIcon = 16;  // the age badge's clock

QFont sized(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// Layout and painting both build their fonts here from the card's font. They must match: a static
// text drawn in another font than it was prepared for is laid out again at the paint.
struct Fonts {
    explicit Fonts(const QFont& base)
        : title(sized(base, 18, QFont::Bold)), age(sized(base, 14, QFont::Bold)), area(sized(base, 15, QFont::Bold)),
          quantity(sized(base, 16, QFont::Bold)), name(sized(base, 16, QFont::Medium)), small(sized(base, 13)),
          badge(sized(base, 11, QFont::Bold)), hint(sized(base, 12, QFont::DemiBold))
    {
    }
    QFont title, age, area, quantity, name, small, badge, hint;
};

// The cards' frames, kept for all cards (they paint on the UI thread only).
RoundedFrames& cardFrames()
{
    static RoundedFrames frames;
    return frames;
}

QColor areaColor(bool bar) { return bar ? material::blue() : material::orange(); }

// `text` laid out in `font`, wrapped at word boundaries to `width` when one
// is given, for a screen of `pixelRatio` device pixels per pixel (a painter's
// scale there). Drawn with drawStaticText() it needs no shaping or line
// breaking at each paint, as drawText() would. Always plain text: a
// product's name or a note is no markup.
QStaticText laidOut(const QString& text, const QFont& font, qreal pixelRatio, int width = 0)
{
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    // A width of 0 means no wrapping, so callers that want wrapping must pass at least 1.
    if (width > 0)
        laid.setTextWidth(width);
    // Prepared for the painter's scale as well as the font, since a different scale at the paint
    // would also cause a new layout.
    laid.prepare(QTransform::fromScale(pixelRatio, pixelRatio), font);
    return laid;
}

// The short texts that every card repeats (the areas' titles, "2x", "QR"),
// laid out once for all cards: a layout costs about as much for two letters
// as for a product's name. Copies share their layout. Cards are made and
// painted on the UI thread only.
QStaticText sharedLaidOut(const QString& text, const QFont& font, qreal pixelRatio)
{
    struct Entry {
        QString text;
        QFont font;
        qreal pixelRatio;
        QStaticText laid;
    };
    // A plain search is enough for so few entries. Ratio and text are compared before the font,
    // and a text laid out for another screen's pixel ratio is an entry of its own.
    static std::vector<Entry> entries;
    for (const Entry& entry : entries)
        if (entry.pixelRatio == pixelRatio && entry.text == text && entry.font == font)
            return entry.laid;
    // Quantities are few in practice; a theme's other fonts start afresh.
    constexpr std::size_t kMaxEntries = 128;
    // Emptying the list leaves the cards' texts intact, because they hold copies and not
    // references to the entries.
    if (entries.size() == kMaxEntries)
        entries.clear();
    entries.push_back({text, font, pixelRatio, laidOut(text, font, pixelRatio)});
    return entries.back().laid;
}

// Rounded up, so that a text 18.4 high takes 19 and the next block does not run into it.
int heightOf(const QStaticText& text) { return int(std::ceil(text.size().height())); }

// Where `text` starts when centred in `box`, across (`across`) and down.
QPointF centredIn(const QRectF& box, const QStaticText& text, bool across)
{
    // A text larger than its box starts before the box's edge, as nothing here clips it; callers
    // elide or measure first.
    const QSizeF size = text.size();
    return {across ? box.left() + (box.width() - size.width()) / 2 : box.left(), box.top() + (box.height() - size.height()) / 2};
}

// "inkl. 2 offener Bar-Positionen": the other area's open lines that a tap completes too.
QString otherAreaHintFor(MonitorFilter filter, const MonitorWork& work)
{
    const bool kitchenTab = filter == MonitorFilter::kitchen;
    // Counts lines, not pieces: "3x" of one product is one. Under the tab for all, both areas are
    // on the card already, so there is nothing to hint at.
    const std::size_t lines = filter == MonitorFilter::all ? 0 : kitchenTab ? work.bar.size() : work.kitchen.size();
    if (lines == 0)
        return QString();
    const QString area = kitchenTab ? QStringLiteral("Bar") : QStringLiteral("Küchen");
    if (lines == 1)
        return QStringLiteral("inkl. 1 offenen %1-Position").arg(area);
    return QStringLiteral("inkl. %1 offener %2-Positionen").arg(lines).arg(area);
}

}  // namespace

MonitorOrderCard::MonitorOrderCard(QWidget* parent) : QWidget(parent)
{
    // The rounded corners leave part of the rectangle unpainted, so what lies behind the card has
    // to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_button = new MaterialButton(QStringLiteral("Erledigt"), this);
    m_button->setIconName(QStringLiteral("check_circle"));
    m_button->setColor(material::green(600));  // the completion's green in both themes
    m_button->setForeground(Qt::white);
    m_button->setVerticalPadding(12);
    m_button->setRadius(10);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // The id is read at the click, since the grid gives a card other orders over time. A card
        // without a cart id reports nothing.
        if (!m_order.cart.id.isEmpty())
            Q_EMIT completeTapped(m_order.cart.id);
    });
}

QColor MonitorOrderCard::toneColor(AgeTone tone)
{
    switch (tone) {
    case AgeTone::fresh:
        return material::green(600);
    case AgeTone::waiting:
        return material::orange();
    case AgeTone::late:
        return material::red();
    case AgeTone::none:
        // Leaves the switch for the grey below, which also serves a value outside the listed ones.
        break;
    }
    return material::grey();
}

QColor MonitorOrderCard::borderColor() const
{
    return material::withOpacity(toneColor(ageTone(m_order.ageMinutes)), 50);
}

// An area is shown when the tab lets it through and it has lines, so under the tab for all a card
// can show both, one, or neither.
bool MonitorOrderCard::showsKitchen() const
{
    return m_order.filter != MonitorFilter::bar && !m_work.kitchen.empty();
}

bool MonitorOrderCard::showsBar() const { return m_order.filter != MonitorFilter::kitchen && !m_work.bar.empty(); }

// An order equal to the one shown is dropped before any work. The first call always goes through,
// even with an order equal to a default one, because the button has no text for its tab until
// then.
void MonitorOrderCard::setOrder(MonitorOrder order)
{
    // Most refreshes change no card.
    if (order == m_order && m_updates > 0)
        return;
    // Compared before m_order is replaced. The scroll position goes back to the top only for
    // another cart, so a refresh of the same table does not move the lines under the reader.
    if (order.cart.id != m_order.cart.id) {
        m_scroll = 0;
        setObjectName(QStringLiteral("monitorCard-") + order.cart.id);
        m_button->setObjectName(QStringLiteral("complete-") + order.cart.id);
    }
    m_order = std::move(order);
    m_title = cardTitle(m_order.seatName, m_order.sectionName);
    // The hint counts the lines of m_work, and the accessible name below uses m_title, so these
    // are derived in this order from the order just stored.
    m_work = categorizeItems(m_order.cart);
    m_hint = otherAreaHintFor(m_order.filter, m_work);
    // The button completes the whole table: under a single area's tab it says so.
    m_button->setText(m_order.filter == MonitorFilter::all ? QStringLiteral("Erledigt")
                                                           : QStringLiteral("Ganzen Tisch erledigen"));
    m_button->setAccessibleName(m_button->text() + QStringLiteral(": ") + m_title);
    setAccessibleName(m_title);
    ++m_updates;
    invalidateContent();
    update();
}

// The part between header and button where the lines scroll. For a card 300 high it runs from 12 +
// 40 + 8 = 60 to 300 - 12 - 52 - 8 = 228; a hint takes another 18 + 4, which leaves 146 of the 168
// pixels.
QRect MonitorOrderCard::viewport() const
{
    const int top = kPad + kHeader + 8;
    const int bottom = height() - kPad - kButton - 8 - (m_hint.isEmpty() ? 0 : kHint + 4);
    return QRect(kPad, top, std::max(0, width() - 2 * kPad), std::max(0, bottom - top));
}

// Sits 4 pixels above the button as it is placed now, in the strip of kHint + 4 that viewport()
// gives up when there is a hint.
QRect MonitorOrderCard::hintRect() const { return QRect(kPad + 2, m_button->y() - 4 - kHint, width() - 2 * kPad - 4, kHint); }

QRect MonitorOrderCard::buttonRect() const
{
    return QRect(kPad, height() - kPad - kButton, std::max(0, width() - 2 * kPad), kButton);
}

// Content 400 high in a viewport of 146 can scroll by 254; content that fits gives 0. Asking for
// it lays out the content if that is still to be done.
int MonitorOrderCard::maxScroll() const { return std::max(0, content().height - viewport().height()); }

// m_scroll may be too large after lines went away or the card grew, so it is clamped at each
// reading and needs no correction at those places.
int MonitorOrderCard::scrollOffset() const { return std::clamp(m_scroll, 0, maxScroll()); }

// Only marks the layout as old and lets its blocks go; the next content() call does the work, so
// several changes in a row cost one layout.
void MonitorOrderCard::invalidateContent()
{
    m_content.valid = false;
    m_content.blocks.clear();
}

// Fills the cache when it is not valid and otherwise returns it as it is. Nothing called from here
// may ask for maxScroll() or scrollOffset(): they need content() themselves and would call it
// again before the layout is valid.
const MonitorOrderCard::Content& MonitorOrderCard::content() const
{
    if (m_content.valid)
        return m_content;
    std::vector<Block>& blocks = m_content.blocks;
    blocks.clear();
    const Fonts fonts(font());
    const qreal ratio = devicePixelRatioF();

    // The header: the age badge at the right, the table and area before it;
    // the hint above the button.
    const QString age = ageText();
    // Margin, clock, gap, text, margin: an age 45 pixels wide gives 10 + 16 + 4 + 45 + 10 = 85,
    // and no age gives 36. The painting takes these same amounts off again to find the text's
    // place.
    m_content.badgeWidth = 10 + kClockIcon + (age.isEmpty() ? 0 : 4 + QFontMetrics(fonts.age).horizontalAdvance(age)) + 10;
    // Must equal the width of the title's rectangle in paintEvent(), because the title is cut to
    // fit here and drawn without a clip there. A card 300 wide with a badge of 85 leaves 181.
    const int titleWidth = this->width() - kPad - m_content.badgeWidth - kPad - 10;
    m_content.title = laidOut(QFontMetrics(fonts.title).elidedText(m_title, Qt::ElideRight, titleWidth), fonts.title, ratio);
    m_content.clock = sharedLaidOut(icons::glyph("schedule"), icons::font(kClockIcon), ratio);
    m_content.age = age.isEmpty() ? QStaticText() : laidOut(age, fonts.age, ratio);
    m_content.hint = m_hint.isEmpty() ? QStaticText()
                                      : laidOut(QFontMetrics(fonts.hint).elidedText(m_hint, Qt::ElideRight, hintRect().width()),
                                                fonts.hint, ratio);

    const QFontMetrics qm(fonts.quantity), nm(fonts.name), bm(fonts.badge);
    // Room for the scroll indicator is taken off even when all fits. Otherwise the wrapping would
    // depend on the height, which itself depends on the wrapping. The minimum of 1 keeps laidOut()
    // from reading 0 as no wrapping.
    const int width = std::max(1, viewport().width() - kScrollBar);
    int y = 0;
    // Appends one area's title and lines from y downwards and leaves y where the next block
    // starts. For each item the quantity comes before the name and the badge after it;
    // contentTexts() relies on that order.
    auto addPart = [&](const std::vector<CartItem>& items, bool bar) {
        const QString area = bar ? QStringLiteral("Bar") : QStringLiteral("Küche");
        blocks.push_back({Block::AreaTitle, QRectF(0, y, width, 24), sharedLaidOut(area, fonts.area, ratio), bar});
        y += 28;
        for (const CartItem& item : items) {
            const QString quantity = QString::number(item.quantity) + QStringLiteral("x");
            // The name, sides, modifiers and notes all start here, so they line up to the right of
            // the quantity.
            const int indent = qm.horizontalAdvance(quantity) + 8;
            const int available = std::max(1, width - indent);
            const int lineHeight = std::max(qm.height(), nm.height());
            blocks.push_back({Block::Quantity, QRectF(0, y, indent, lineHeight), sharedLaidOut(quantity, fonts.quantity, ratio)});
            int nameHeight = lineHeight;
            if (item.orderedViaQR.value_or(false)) {
                const QString qr = QStringLiteral("QR");
                const int badgeWidth = bm.horizontalAdvance(qr) + 10;
                const int nameWidth = nm.horizontalAdvance(item.productName);
                // With 200 pixels available and a badge of 26, a name of 150 needs 182 and keeps
                // the badge right behind it. A name of 180 would need 212, so it wraps at 200 - 26
                // - 6 = 168.
                if (nameWidth + 6 + badgeWidth <= available) {
                    blocks.push_back({Block::Name, QRectF(indent, y, nameWidth + 1, lineHeight),
                                      laidOut(item.productName, fonts.name, ratio)});
                    blocks.push_back({Block::QrBadge, QRectF(indent + nameWidth + 6, y + (lineHeight - 16) / 2.0, badgeWidth, 16),
                                      sharedLaidOut(qr, fonts.badge, ratio)});
                } else {
                    const int wrapWidth = std::max(1, available - badgeWidth - 6);
                    QStaticText name = laidOut(item.productName, fonts.name, ratio, wrapWidth);
                    nameHeight = std::max(lineHeight, heightOf(name));
                    blocks.push_back({Block::Name, QRectF(indent, y, wrapWidth, nameHeight), std::move(name)});
                    // Beside a wrapped name the badge stays at the right edge, level with the
                    // first line, whatever the name's height.
                    blocks.push_back({Block::QrBadge, QRectF(width - badgeWidth, y + (lineHeight - 16) / 2.0, badgeWidth, 16),
                                      sharedLaidOut(qr, fonts.badge, ratio)});
                }
            } else {
                QStaticText name = laidOut(item.productName, fonts.name, ratio, available);
                nameHeight = std::max(lineHeight, heightOf(name));
                blocks.push_back({Block::Name, QRectF(indent, y, available, nameHeight), std::move(name)});
            }
            y += nameHeight + 2;
            // Sides come before modifiers, and an empty text takes no block and no space.
            for (const auto& [kind, text] : {std::pair{Block::Sides, sidesText(item)}, std::pair{Block::Modifiers, modifiersText(item)}}) {
                if (text.isEmpty())
                    continue;
                QStaticText laid = laidOut(text, fonts.small, ratio, available);
                const int h = heightOf(laid);
                blocks.push_back({kind, QRectF(indent, y, available, h), std::move(laid)});
                y += h + 2;
            }
            if (item.notes && !item.notes->isEmpty()) {
                // The note's box has 8 pixels at each side of the text and 4 above and below. A
                // text 16 high gives a box of 24 that starts 2 lower, and y moves on by 28, which
                // leaves 2 below it.
                QStaticText laid = laidOut(*item.notes, fonts.small, ratio, std::max(1, available - 16));
                const int h = heightOf(laid);
                blocks.push_back({Block::Notes, QRectF(indent, y + 2, available, h + 8), std::move(laid)});
                y += h + 12;
            }
            y += 8;
        }
    };
    const bool kitchen = showsKitchen();
    const bool bar = showsBar();
    if (kitchen)
        addPart(m_work.kitchen, false);
    // The extra gap separates two areas and is left out when only one is shown.
    if (kitchen && bar)
        y += 12;
    if (bar)
        addPart(m_work.bar, true);
    // The full height, with the space after the last item, is what the scroll range is worked out
    // from.
    m_content.height = y;
    m_content.valid = true;
    return m_content;
}

// The card's lines as plain text, in the order shown. A name or badge is added to the entry before
// it, so it needs a quantity ahead of it; with an empty list last() would have nothing to return.
QStringList MonitorOrderCard::contentTexts() const
{
    QStringList texts;
    for (const Block& b : content().blocks) {
        if (b.kind == Block::Name)
            texts.last() += QLatin1Char(' ') + b.laidOut.text();  // "3x" and the name on one line
        else if (b.kind == Block::QrBadge)
            texts.last() += QStringLiteral(" [QR]");
        else
            texts << b.laidOut.text();
    }
    return texts;
}

void MonitorOrderCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Fonts fonts(font());
    const AgeTone tone = ageTone(m_order.ageMinutes);
    const QColor toneColour = toneColor(tone);

    // The card, its border in the age's colour.
    cardFrames().draw(p, rect(),
                      {.radius = kRadius,
                       .fill = theme::color(ColorRole::Card).rgba(),
                       .stroke = borderColor().rgba(),
                       .strokeWidth = 2});

    // Header: the age badge at the right, the table and area before it.
    const Content& shown = content();
    const int badgeWidth = shown.badgeWidth;
    const QRectF badge(width() - kPad - badgeWidth, kPad + (kHeader - 28) / 2.0, badgeWidth, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(toneColour, 15));
    p.drawRoundedRect(badge, 14, 14);
    p.setPen(toneColour);
    p.setFont(icons::font(kClockIcon));
    p.drawStaticText(centredIn(QRectF(badge.left() + 10, badge.top(), kClockIcon, badge.height()), shown.clock, true), shown.clock);
    if (!shown.age.text().isEmpty()) {
        p.setFont(fonts.age);
        // The 24 are the two margins of 10 and the gap of 4, so what remains is the width of the
        // age's text as measured in content().
        const QRectF ageRect(badge.left() + 10 + kClockIcon + 4, badge.top(), badgeWidth - kClockIcon - 24, badge.height());
        p.drawStaticText(centredIn(ageRect, shown.age, false), shown.age);
    }
    const QRect titleRect(kPad + 2, kPad, int(badge.left()) - kPad - 10, kHeader);
    p.setFont(fonts.title);
    p.setPen(theme::color(ColorRole::Text));
    p.drawStaticText(centredIn(titleRect, shown.title, false), shown.title);
    p.fillRect(QRectF(kPad, kPad + kHeader + 3, width() - 2 * kPad, 1), theme::color(ColorRole::Outline));

    // The work, scrolled inside the card.
    const QRect view = viewport();
    const int scroll = scrollOffset();
    p.save();
    // The clip is set before the shift, while coordinates are still the card's. After the shift
    // the blocks can be drawn at their own positions, and lines scrolled past the edges do not
    // cover the header or the button.
    p.setClipRect(view);
    p.translate(view.left(), view.top() - scroll);
    // Only what is in view is drawn: a long order's lines below the card's
    // end cost nothing until they are scrolled in.
    const QRectF visible(0, scroll, view.width(), view.height());
    for (const Block& b : shown.blocks) {
        if (!b.rect.intersects(visible))
            continue;
        switch (b.kind) {
        case Block::AreaTitle: {
            const QColor c = areaColor(b.bar);
            p.setPen(c);
            p.setFont(icons::font(18));
            p.drawText(QRectF(b.rect.left(), b.rect.top(), 20, b.rect.height()), Qt::AlignCenter,
                       icons::glyph(b.bar ? "local_bar" : "restaurant"));
            p.setFont(fonts.area);
            // The icon takes the first 20 pixels of the title, and the text starts 6 after it.
            p.drawStaticText(centredIn(b.rect.adjusted(26, 0, 0, 0), b.laidOut, false), b.laidOut);
            break;
        }
        case Block::Quantity:
            p.setFont(fonts.quantity);
            p.setPen(theme::color(ColorRole::Text));
            p.drawStaticText(b.rect.topLeft(), b.laidOut);
            break;
        case Block::Name:
            p.setFont(fonts.name);
            p.setPen(theme::color(ColorRole::Text));
            p.drawStaticText(b.rect.topLeft(), b.laidOut);
            break;
        case Block::QrBadge:
            p.setPen(Qt::NoPen);
            p.setBrush(material::purple());
            p.drawRoundedRect(b.rect, 4, 4);
            p.setPen(Qt::white);
            p.setFont(fonts.badge);
            p.drawStaticText(centredIn(b.rect, b.laidOut, true), b.laidOut);
            break;
        case Block::Sides:
        case Block::Modifiers:
            p.setFont(fonts.small);
            p.setPen(theme::color(ColorRole::TextMuted));
            p.drawStaticText(b.rect.topLeft(), b.laidOut);
            break;
        case Block::Notes:
            p.setPen(QPen(material::withOpacity(material::amber(), 70), 1));
            p.setBrush(theme::tint(ColorRole::Card, material::amber(), 18));
            // Half a pixel inwards, so that the border, 1 wide, falls on whole pixels and is not
            // blurred over two.
            p.drawRoundedRect(b.rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            p.setFont(fonts.small);
            p.setPen(theme::color(ColorRole::Text));
            // The same 8 and 4 that content() allowed for when it sized the box.
            p.drawStaticText(b.rect.topLeft() + QPointF(8, 4), b.laidOut);
            break;
        }
    }
    // Back to the card's own coordinates without a clip, which the indicator and the hint need.
    p.restore();

    // Where the content stands when it does not fit.
    if (shown.height > view.height() && view.height() > 0) {
        // The indicator's length is the share in view, at least 24. With 146 of 400 in view it is
        // about 53 long and travels the other 93 as the scroll goes from 0 to 254. The condition
        // above also keeps the divisor from being zero.
        const double share = double(view.height()) / shown.height;
        const double h = std::max(24.0, view.height() * share);
        const double top = view.top() + (view.height() - h) * (double(scroll) / (shown.height - view.height()));
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::TextFaint));
        p.drawRoundedRect(QRectF(view.right() - 3, top, 3, h), 1.5, 1.5);
    }

    if (!m_hint.isEmpty()) {
        p.setFont(fonts.hint);
        // In the colour of the other area, the one the hint speaks of: the bar's under the kitchen
        // tab and the kitchen's under the bar tab.
        p.setPen(areaColor(m_order.filter == MonitorFilter::kitchen));
        p.drawStaticText(centredIn(hintRect(), shown.hint, false), shown.hint);
    }
}

void MonitorOrderCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The content was laid out in the card's fonts.
    if (event->type() == QEvent::FontChange)
        invalidateContent();
}

void MonitorOrderCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Placed before anything else is asked for, as hintRect() goes by the button's position.
    m_button->setGeometry(buttonRect());
    // Line breaks and the cut title depend on the width alone. Another height only changes how
    // much is in view, so the layout is kept.
    if (event->size().width() != event->oldSize().width())
        invalidateContent();
}

// Moves towards the end for a positive dy. It starts from the clamped offset and not from
// m_scroll, so a position left over from longer content does not swallow the first movements back.
void MonitorOrderCard::scrollBy(int dy)
{
    const int before = scrollOffset();
    const int next = std::clamp(before + dy, 0, maxScroll());
    m_scroll = next;
    if (next != before)
        update();
}

void MonitorOrderCard::wheelEvent(QWheelEvent* event)
{
    const int before = scrollOffset();
    // The usual wheel step of 120 scrolls 40 pixels; turning down gives a negative delta, hence
    // the sign.
    scrollBy(-event->angleDelta().y() / 3);
    // At either end the wheel scrolls the grid.
    if (scrollOffset() == before)
        event->ignore();
    else
        event->accept();
}

void MonitorOrderCard::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on the scrolling part starts a drag. Elsewhere m_dragY stays empty, and
    // the move handler leaves such moves to the base class.
    if (event->button() == Qt::LeftButton && viewport().contains(event->position().toPoint())) {
        m_dragY = int(event->position().y());
        m_dragging = false;
    }
    QWidget::mousePressEvent(event);
}

void MonitorOrderCard::mouseMoveEvent(QMouseEvent* event)
{
    // Tests whether there is a value, not what it is, so a drag passing y = 0 goes on.
    if (!m_dragY)
        return QWidget::mouseMoveEvent(event);
    const int y = int(event->position().y());
    if (!m_dragging && std::abs(y - *m_dragY) > kDragSlop)
        m_dragging = true;
    if (m_dragging) {
        // The first step includes the pixels that led up to it: pressed at 100 and moved to 93,
        // the content scrolls by 7. From then on each move counts from the one before.
        scrollBy(*m_dragY - y);
        m_dragY = y;
    }
}

void MonitorOrderCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends the drag wherever the button is released, so later moves without a new press do not
    // scroll.
    m_dragY.reset();
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vpos
