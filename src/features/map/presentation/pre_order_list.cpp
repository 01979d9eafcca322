/*
 * Shows pre-orders as painted cards, opens a details dialog for them and loads an open one into
 * its seat's cart. New seats, a changed filter and a new search text all end in render(), which
 * filters the kept seats, turns each hit into a plain Content value and hands the values to the
 * card column. A tap goes through open(), which chooses between the dialog and loadToCart(). The
 * ids of running loads sit in a set shared by the view and its load coroutines, and render() reads
 * it to mark the cards that are loading.
 */
#include "features/map/presentation/pre_order_list.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/plain_http.h"
#include "core/platform/platform.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "shared/routing/app_router.h"
#include "features/map/presentation/list_cards.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/snackbar_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace vpos {

namespace {

constexpr LogCategory lcPreOrder("PreOrder");
// With a delay before each poll, ten polls wait at least 10 x 300 ms = 3 seconds, plus the time of
// the requests themselves.
constexpr int kPolls = 10;
constexpr auto kPollDelay = std::chrono::milliseconds(300);
constexpr int kMaxChips = 5;

// Card geometry.
constexpr int kPad = 14;
// The row heights and the gaps between them are used twice, in heightForWidth() with chipRects()
// and again in paintEvent(). A row that is added or changed in one place must be changed in the
// other, or the text runs out of the card.
constexpr int kTopRow = 44;
constexpr int kTimeRow = 28;
constexpr int kNotesRow = 22;
constexpr int kChipHeight = 26;
constexpr int kChipGap = 6;
constexpr int kMoreRow = 20;

// Sizes are set in pixels because the rows these fonts are drawn in have fixed pixel heights.
QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// A pill with text on a tinted ground.
void drawPill(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(color, 15));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// The wait between two polls of the cart; nothing of a screen is touched.
QCoro::Task<bool> cartReady(QString seatId)
{
    // The seat id from the answer goes in as one query value: a "&" or "#" in
    // it cannot add parameters to the request.
    QUrl url(ApiConfig::baseUrl() + QStringLiteral("/api/pos/cart"));
    QUrlQuery query;
    // The value is encoded before it enters the query, with "/" left as it is: "/seat/a&b" becomes
    // "/seat/a%26b". The encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
    query.addQueryItem(QStringLiteral("seatId"), QString::fromLatin1(QUrl::toPercentEncoding(seatId, "/")));
    url.setQuery(query);
    try {
        const PlainResponse answer = co_await PlainHttp::get(url, ApiClient::authHeaders());
        if (answer.statusCode != 200)
            co_return false;
        const json::Value body = answer.json();
        // An answer of 200 is not enough: a missing "cart" field and a null one both mean that the
        // cart cannot be read yet.
        const std::optional<json::Value> cart = body.find("cart");
        co_return cart && !cart->isNull();
    } catch (const std::exception&) {
        co_return false;  // a poll that fails is ignored
    }
}

}  // namespace

// --- a card ------------------------------------------------------------------------------

PreOrderCard::PreOrderCard(QWidget* parent) : TapCard(parent) {}

// Equal content returns early, so a refresh of the map that changes nothing on this card costs no
// repaint. The comparison covers every field of Content, and a new field joins it by itself
// through the defaulted operator.
void PreOrderCard::setContent(const Content& content)
{
    if (content == m_content)
        return;
    // Only what changes the card's height asks the layout for a new geometry: notes appearing or
    // vanishing, the chips, and the line for further items. A different note text keeps the
    // height, since notes take one elided row. A new field that adds a row belongs in this
    // condition too.
    const bool resize = content.notes.isEmpty() != m_content.notes.isEmpty() || content.chips != m_content.chips ||
                        content.moreItems != m_content.moreItems;
    m_content = content;
    setObjectName(QStringLiteral("preOrder-") + content.preOrderId);
    if (resize)
        updateGeometry();
    update();
}

// Lays the chips out from left to right and wraps when the next one would pass the right padding.
// At width 300 the right limit is 286: chips 120, 100 and 90 wide start at x 14 and 140, and the
// third would end at 336, so it goes to x 14, y 32. The height is then 32 + 26 = 58. The places
// start at y 0, and the caller moves them to the card's chip area.
std::vector<QRect> PreOrderCard::chipRects(int width, int* height) const
{
    std::vector<QRect> rects;
    const QFontMetrics fm(pixelFont(font(), 12));
    int x = kPad;
    int y = 0;
    const int right = width - kPad;
    for (const QString& chip : m_content.chips) {
        // A chip is its text plus 24 pixels, but never wider than a full row; paintEvent() elides
        // text that does not fit.
        const int w = std::min(fm.horizontalAdvance(chip) + 24, right - kPad);
        // The first test keeps the first chip of a row where it is, so a chip as wide as the row
        // cannot leave an empty row above it.
        if (x > kPad && x + w > right) {
            x = kPad;
            y += kChipHeight + kChipGap;
        }
        rects.emplace_back(x, y, w, kChipHeight);
        x += w + kChipGap;
    }
    // Without chips the height starts at 0, and both heightForWidth() and paintEvent() take a
    // total of 0 as "no chip area", leaving out the gap above it as well.
    int h = rects.empty() ? 0 : y + kChipHeight;
    if (m_content.moreItems > 0)
        h += 4 + kMoreRow;
    if (height)
        *height = h;
    return rects;
}

// Adds up the same rows that paintEvent() walks through. A card without notes and chips is 14 + 44
// + 6 + 28 + 14 = 106 high; notes add 4 + 22, and a single row of chips adds 8 + 26. The width
// matters only for the wrapping of the chips.
int PreOrderCard::heightForWidth(int width) const
{
    int h = kPad + kTopRow + 6 + kTimeRow;
    if (!m_content.notes.isEmpty())
        h += 4 + kNotesRow;
    int chips = 0;
    chipRects(width, &chips);
    if (chips > 0)
        h += 8 + chips;
    return h + kPad;
}

// Paints the whole card from m_content, with `y` moving down row by row in the same steps that
// heightForWidth() adds up. Nothing is computed here about the pre-order itself; texts and colours
// arrive ready from render().
void PreOrderCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Content& c = m_content;
    const QColor red = theme::color(ColorRole::Danger);

    // Frame: the status colour, or red on a light red ground when overdue.
    const qreal border = c.overdue ? 1.5 : 1.0;
    QPainterPath path;
    // The outline is drawn centred on its path, so the path is moved in by half the line width;
    // otherwise the outer half would be cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
    p.fillPath(path, theme::color(c.overdue ? ColorRole::DangerContainer : ColorRole::Card));
    p.setPen(QPen(c.overdue ? red : material::withOpacity(c.statusColor, 40), border));
    p.drawPath(path);

    // Top row: badge, name and summary, status pill.
    const QRect badge(kPad, kPad + 2, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(c.statusColor, 15));
    p.drawEllipse(badge);
    p.setFont(icons::font(22));
    p.setPen(c.statusColor);
    p.drawText(badge, Qt::AlignCenter, icons::glyph("event_note"));
    const QFont pillFont = pixelFont(font(), 12, QFont::DemiBold);
    // The pill is measured before the name is drawn, because name and summary get only the width
    // left between badge and pill and are elided to it.
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(c.statusLabel) + 20;
    const QRectF pill(width() - kPad - pillWidth, kPad + 10, pillWidth, 24);
    drawPill(p, pill, c.statusLabel, pillFont, c.statusColor);
    // QRect::right() is the last pixel inside the rectangle, here 14 + 40 - 1 = 53, so adding 13
    // starts the text at 66, which is 12 pixels clear of the badge.
    const int left = badge.right() + 13;
    const int textWidth = int(pill.left()) - 12 - left;
    const QFont nameFont = pixelFont(font(), 16, QFont::Bold);
    p.setFont(nameFont);
    p.setPen(theme::color(ColorRole::Text));
    p.drawText(QRect(left, kPad, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(c.name, Qt::ElideRight, textWidth));
    const QFont small = pixelFont(font(), 13);
    p.setFont(small);
    p.setPen(theme::color(ColorRole::TextMuted));
    p.drawText(QRect(left, kPad + 24, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(c.summary, Qt::ElideRight, textWidth));

    // Time row: clock, due time, the badge of the time left, an arrow (or the load's note).
    int y = kPad + kTopRow + 6;
    const QColor timeColor = c.overdue ? red : theme::color(ColorRole::TextSecondary);
    p.setFont(icons::font(18));
    p.setPen(timeColor);
    p.drawText(QRect(kPad, y, 20, kTimeRow), Qt::AlignCenter, icons::glyph("schedule"));
    const QFont timeFont = pixelFont(font(), 14, c.overdue ? QFont::DemiBold : QFont::Normal);
    p.setFont(timeFont);
    // The badge with the time left follows the measured text, so the width must come from the font
    // the time is drawn in, which is bolder when the pre-order is overdue.
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(c.scheduled);
    p.drawText(QRect(kPad + 26, y, timeWidth + 2, kTimeRow), Qt::AlignLeft | Qt::AlignVCenter, c.scheduled);
    if (!c.until.isEmpty()) {
        const QFont untilFont = pixelFont(font(), 12, QFont::DemiBold);
        const int w = QFontMetrics(untilFont).horizontalAdvance(c.until) + 16;
        drawPill(p, QRectF(kPad + 26 + timeWidth + 10, y + 3, w, kTimeRow - 6), c.until, untilFont,
                 c.overdue ? red : theme::color(ColorRole::Accent));
    }
    // The note takes the arrow's place at the right edge, so the row keeps its height and the
    // start of a load causes no new layout.
    if (c.loading) {
        p.setFont(small);
        p.setPen(theme::color(ColorRole::Primary));
        p.drawText(QRect(0, y, width() - kPad, kTimeRow), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Wird geladen …"));
    } else {
        p.setFont(icons::font(20));
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(width() - kPad - 20, y, 20, kTimeRow), Qt::AlignCenter, icons::glyph("arrow_forward"));
    }
    y += kTimeRow;

    if (!c.notes.isEmpty()) {
        y += 4;
        const QFont notesFont = pixelFont(font(), 13, QFont::Normal, true);
        p.setFont(notesFont);
        p.setPen(theme::color(ColorRole::TextMuted));
        const int w = width() - 2 * kPad;
        p.drawText(QRect(kPad, y, w, kNotesRow), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(notesFont).elidedText(c.notes, Qt::ElideRight, w));
        y += kNotesRow;
    }

    int chipsHeight = 0;
    // The same function that gave the height gives the places, so the wrapping on screen cannot
    // differ from the height reserved for it. It returns one rectangle per chip in the same order,
    // which is why one index serves both lists below.
    const std::vector<QRect> chips = chipRects(width(), &chipsHeight);
    if (chipsHeight > 0) {
        y += 8;
        const QFont chipFont = pixelFont(font(), 12);
        p.setFont(chipFont);
        for (std::size_t i = 0; i < chips.size(); ++i) {
            const QRect r = chips[i].translated(0, y);
            p.setPen(Qt::NoPen);
            p.setBrush(theme::color(ColorRole::SurfaceVariant));
            p.drawRoundedRect(QRectF(r), 8, 8);
            p.setPen(theme::color(ColorRole::Text));
            p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                       QFontMetrics(chipFont).elidedText(c.chips[qsizetype(i)], Qt::ElideRight, r.width() - 16));
        }
        if (c.moreItems > 0) {
            // QRect::bottom() is one less than the real lower edge, hence the + 1; the 4 is the
            // gap chipRects() counts before this line. After one row of chips the line starts at y
            // + 25 + 1 + 4 = y + 30. Without chips it starts at y itself.
            const int top = y + (chips.empty() ? 0 : chips.back().bottom() + 1 + 4);
            p.setFont(small);
            p.setPen(theme::color(ColorRole::TextMuted));
            p.drawText(QRect(kPad, top, width() - 2 * kPad, kMoreRow), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("+%1 weitere").arg(c.moreItems));
        }
    }
}

// --- the details ---------------------------------------------------------------------------

namespace {

// The label is created without a parent; the layout it is added to gives it one, and with that an
// owner.
QLabel* textLabel(const QString& text, int px, QFont::Weight weight, ColorRole role, bool wrap = true)
{
    auto* l = new QLabel(text);
    l->setFont(pixelFont(l->font(), px, weight));
    l->setWordWrap(wrap);
    theme::setTextRole(l, role);
    return l;
}

// The left text takes the spare width and may wrap, while the amount stays on one line at the
// right, so amounts line up under each other. The indent moves only the left edge, which keeps the
// amounts of sides in the same column.
QWidget* amountRow(const QString& left, const QString& right, int px, QFont::Weight weight, ColorRole role, int indent = 0)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(indent, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(textLabel(left, px, weight, role), 1);
    auto* amount = textLabel(right, px, weight, role, false);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(amount);
    return row;
}

}  // namespace

// Everything is read from the pre-order while the dialog is built, and no reference to it is kept.
// The dialog therefore shows the state at the tap and does not follow later refreshes, nor does
// the day in its time line move on.
PreOrderDetailsDialog::PreOrderDetailsDialog(QWidget* context, const Seat& preOrder, const QDateTime& now) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("preOrderDetails"));
    setCardWidth(450);
    setCardRadius(16);
    body()->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(textLabel(QStringLiteral("Vorbestellung"), 20, QFont::Bold, ColorRole::Text), 1);
    titleRow->addWidget(makeDialogCloseButton(this, "preOrderDetailsClose"));
    body()->addLayout(titleRow);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 6, 0);
    v->setSpacing(8);
    v->addWidget(textLabel(preOrder.name, 17, QFont::DemiBold, ColorRole::Text));
    v->addWidget(textLabel(preorders::formatScheduledTime(preOrder.preOrderScheduledFor, now), 14, QFont::Normal,
                           ColorRole::TextSecondary));
    auto* status = new QLabel(preorders::statusLabel(preOrder.preOrderStatus));
    status->setObjectName(QStringLiteral("preOrderDetailsStatus"));
    const QColor color = preorders::statusColor(preOrder.preOrderStatus);
    status->setFont(pixelFont(status->font(), 12, QFont::DemiBold));
    // The background is written with its alpha part, because the plain name() of a colour leaves
    // the transparency out and the tint would become a solid ground.
    status->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                              .arg(color.name(), material::withOpacity(color, 15).name(QColor::HexArgb)));
    v->addWidget(status, 0, Qt::AlignLeft);
    if (preOrder.preOrderNotes && !preOrder.preOrderNotes->isEmpty()) {
        v->addSpacing(4);
        v->addWidget(textLabel(QStringLiteral("Notizen"), 14, QFont::DemiBold, ColorRole::Text));
        v->addWidget(textLabel(*preOrder.preOrderNotes, 14, QFont::Normal, ColorRole::TextSecondary));
    }
    // Items that cannot be read are already dropped here; when none is left, the heading, the
    // divider and the total are left out together.
    const std::vector<preorders::PreOrderItem> items = preorders::readItems(preOrder.preOrderItems);
    if (!items.empty()) {
        v->addSpacing(4);
        v->addWidget(textLabel(QStringLiteral("Artikel"), 14, QFont::DemiBold, ColorRole::Text));
        for (const preorders::PreOrderItem& item : items) {
            const QString quantity = QString::number(qint64(item.quantity)) + QStringLiteral("x ");
            // The line's amount already includes its sides, and the rows below only break them
            // out. An item at 10.00 with a side at 1.50, ordered twice, shows 23.00 with 3.00
            // beneath it, and adds 23.00 to the total, not 26.00.
            v->addWidget(amountRow(quantity + item.productName.value_or(QStringLiteral("?")),
                                   preorders::eurAmount(preorders::lineTotal(item)), 14, QFont::Normal, ColorRole::Text));
            for (const preorders::PreOrderSide& side : item.sides)
                v->addWidget(amountRow(side.name, preorders::eurAmount(side.price * item.quantity), 12, QFont::Normal,
                                       ColorRole::TextMuted, 24));
        }
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("seatMenuDivider"));
        line->setFixedHeight(1);
        v->addWidget(line);
        v->addWidget(amountRow(QStringLiteral("Gesamt"), preorders::eurAmount(preorders::itemsTotal(items)), 15, QFont::Bold,
                               ColorRole::Text));
    }
    // Takes up the spare height when the scroll area is taller than the content, so the rows stay
    // together at the top.
    v->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("preOrderDetailsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    makeTransparent(scroll);
    // Kept as a plain QWidget, and place() casts it back without a check, so this must remain a
    // QScrollArea.
    m_scroll = scroll;
    body()->addWidget(scroll, 1);

    auto* closeButton = new MaterialButton(QStringLiteral("Schließen"));
    closeButton->setObjectName(QStringLiteral("preOrderDetailsDone"));
    closeButton->setColorRole(ColorRole::Primary);
    closeButton->setForegroundRole(ColorRole::OnPrimary);
    closeButton->setVerticalPadding(12);
    connect(closeButton, &QAbstractButton::clicked, this, [this] { done(Accepted); });
    body()->addWidget(closeButton);
}

void PreOrderDetailsDialog::place()
{
    // At most 500 high; the content scrolls when it is longer.
    if (QWidget* window = host()) {
        auto* scroll = static_cast<QScrollArea*>(m_scroll);
        // What is left for the scroll area after the fixed parts of the card. With a spacing of
        // 12, a window 600 high gives 500 - 40 - 48 - 24 - 48 = 340, and one 400 high gives 368 -
        // 160 = 208. Rows added to the dialog's body must be subtracted here too.
        const int limit = std::min(500, window->height() - 32) - 40 - 48 - 2 * body()->spacing() - 48;
        // Short content gets just its own height, long content the limit. The minimum of 80 wins
        // over both, so a very low window still shows part of the content.
        scroll->setFixedHeight(std::max(80, std::min(scroll->widget()->sizeHint().height(), limit)));
    }
    // The base class places the card last, after the scroll area has its new height.
    OverlayDialog::place();
}

// --- the list ------------------------------------------------------------------------------

PreOrderListView::PreOrderListView(QString branchId, QWidget* parent)
    : QWidget(parent), m_branchId(std::move(branchId)), m_loading(std::make_shared<QSet<QString>>())
{
    setObjectName(QStringLiteral("preOrderList"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_column = new CardColumn(10);
    m_column->setObjectName(QStringLiteral("preOrderCards"));
    auto* header = new QWidget;
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(10);
    // The callback may call render(), which uses the header label, the empty text and the column.
    // They are created further down, so the field must not be given a text before the constructor
    // has finished building them.
    m_field = makeSearchField(QStringLiteral("Vorbestellung suchen …"), "preOrderSearch", this, [this](const QString& text) {
        m_search = text;
        render();
    });
    hv->addWidget(m_field);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("preOrderHeader"));
    m_header->setFont(pixelFont(m_header->font(), 14, QFont::DemiBold));
    m_header->setWordWrap(true);  // a long filter line must not widen the list past a narrow window
    theme::setTextRole(m_header, ColorRole::TextSecondary);
    hv->addWidget(m_header);
    m_column->setHeader(header, 12);
    m_column->setEmptyFace(makeEmptyFace("event_busy", QString(), "preOrderEmpty", &m_emptyText));
    v->addWidget(m_column);
    // The first render comes last because it writes to all the widgets created above.
    render();
}

void PreOrderListView::setSeats(const std::vector<const Seat*>& seats)
{
    // The list keeps its own copies. A search, a filter change or a load calls render() later on,
    // when the map data behind these pointers may have been replaced.
    std::vector<Seat> copy;
    copy.reserve(seats.size());
    for (const Seat* seat : seats)
        copy.push_back(*seat);
    m_seats = std::move(copy);
    render();  // also when nothing changed: the time windows move on with the clock
}

void PreOrderListView::setFilters(const QString& timeFilter, const QString& statusFilter)
{
    if (timeFilter == m_timeFilter && statusFilter == m_statusFilter)
        return;
    m_timeFilter = timeFilter;
    m_statusFilter = statusFilter;
    render();
}

// The text goes into the field and not straight into m_search; the field's callback passes it on,
// so the text on screen and the one that filters stay the same.
void PreOrderListView::setSearch(const QString& text) { m_field->setText(text); }

QString PreOrderListView::headerText() const { return m_header->text(); }

void PreOrderListView::render()
{
    // The clock is read once per render, so the filter, the due texts and the overdue marks of all
    // cards refer to the same moment.
    const QDateTime now = platform::clock().now();
    const std::vector<Seat> shown = preorders::filteredPreOrders(m_seats, m_timeFilter, m_statusFilter, m_search, now);
    m_header->setText(preorders::headerLine(m_timeFilter, m_statusFilter, int(shown.size())));
    m_emptyText->setText(preorders::emptyText(m_timeFilter));
    std::vector<PreOrderCard::Content> contents;
    contents.reserve(shown.size());
    for (const Seat& seat : shown) {
        const std::vector<preorders::PreOrderItem> items = preorders::readItems(seat.preOrderItems);
        PreOrderCard::Content c;
        // Reading the id without a test holds because filteredPreOrders() leaves out seats that
        // have none.
        c.preOrderId = *seat.preOrderId;
        c.name = seat.name;
        // The count comes from the seat's own field and the amount from the items that could be
        // read. Without readable items only the count is shown, since a sum of 0 would look like a
        // free order.
        c.summary = QString::number(seat.preOrderItemCount.value_or(0)) + QStringLiteral(" Artikel");
        if (!items.empty())
            c.summary += QStringLiteral(" -- ") + preorders::eurAmount(preorders::itemsTotal(items));
        c.statusLabel = preorders::statusLabel(seat.preOrderStatus);
        c.statusColor = preorders::statusColor(seat.preOrderStatus);
        c.scheduled = preorders::formatScheduledTime(seat.preOrderScheduledFor, now);
        c.until = preorders::timeUntil(seat.preOrderScheduledFor, now);
        c.overdue = preorders::isOverdue(seat.preOrderScheduledFor, now);
        c.notes = seat.preOrderNotes.value_or(QString());
        for (std::size_t i = 0; i < items.size() && i < std::size_t(kMaxChips); ++i)
            c.chips << preorders::itemChip(items[i]);
        // Seven items give five chips and "+2 weitere"; three items would give -2, which is raised
        // to 0 so that no such line appears.
        c.moreItems = std::max(0, int(items.size()) - kMaxChips);
        c.loading = m_loading->contains(c.preOrderId);
        contents.push_back(std::move(c));
    }
    m_column->sync(
        m_cards, contents,
        [this] {
            auto* card = new PreOrderCard;
            // The tap handler looks the seat up by the id the card shows at that moment. A card is
            // given new content by later renders, so a seat remembered when the card was made
            // could be a different pre-order by then.
            connect(card, &TapCard::tapped, this, [this, card] {
                for (const Seat& seat : m_seats)
                    if (seat.preOrderId == card->content().preOrderId) {
                        // open() takes the seat by value, so its work does not depend on m_seats,
                        // which the next refresh replaces.
                        open(seat);
                        return;
                    }
            });
            return card;
        },
        [](PreOrderCard* card, const PreOrderCard::Content& content, size_t) { card->setContent(content); });
}

ScreenTask PreOrderListView::open(Seat preOrder)
{
    // The status is tested before the target: a completed pre-order of a table has a seat as well,
    // but its items must not go into the cart again.
    if (preorders::isClosed(preOrder.preOrderStatus)) {
        showDetails(preOrder);
        co_return;
    }
    // The key is taken before the pre-order is moved into the load below, as it is read from the
    // pre-order's own fields.
    const std::optional<QString> seatKey = preorders::targetSeatKey(preOrder);
    if (!seatKey) {
        showDetails(preOrder);
        co_return;
    }
    loadToCart(std::move(preOrder), *seatKey);
}

void PreOrderListView::showDetails(const Seat& preOrder)
{
    (new PreOrderDetailsDialog(this, preOrder, platform::clock().now()))->open();
}

ScreenTask PreOrderListView::loadToCart(Seat preOrder, QString seatKey)
{
    const QString id = preOrder.preOrderId.value_or(QString());
    // No co_await stands between this test and the insert below, so two taps on the same thread
    // cannot both get past it.
    if (m_loading->contains(id))
        co_return;  // this pre-order's load is on its way
    // Released on every way out, also when the list goes away meanwhile.
    struct Loading {
        // The guard owns a share of the set and not a pointer to the view. The coroutine can be
        // destroyed after the view, and the removal must still find a living set.
        std::shared_ptr<QSet<QString>> set;
        QString id;
        ~Loading() { set->remove(id); }
    } const loading{m_loading, id};
    m_loading->insert(id);
    render();

    // The failure is carried out of the try block, so refusals by the server and thrown errors
    // such as a broken connection share one way of telling the user.
    std::exception_ptr failure;
    bool refused = false;
    try {
        json::Object body = json::object();
        body["preOrderId"] = id;
        body["branchId"] = m_branchId;
        const QUrl url(ApiConfig::baseUrl() + QStringLiteral("/api/pos/pre-orders/load-to-cart"));
        const PlainResponse answer = co_await PlainHttp::post(url, ApiClient::authHeaders(), json::dump(body));
        if (answer.statusCode != 200) {
            lcPreOrder(QStringLiteral("Failed to load to cart: ") + answer.text());
            // Set before the throw, because the handler below catches this very exception and
            // would otherwise log the refusal a second time.
            refused = true;
            ApiResponse response;
            response.statusCode = answer.statusCode;
            response.bytes = answer.body;
            throw ApiError(ApiErrorKind::BadResponse, QStringLiteral("load-to-cart answered ") + QString::number(answer.statusCode),
                           std::move(response));
        }
        const json::Value result = answer.json();
        int itemsAdded = 0;
        // A missing or null count is taken as 0. Nothing was added then, so there is no cart to
        // wait for, and the order page opens at once.
        if (const std::optional<json::Value> added = result.find("itemsAdded"); added && !added->isNull())
            itemsAdded = added->toInt();
        const std::optional<json::Value> seatId = result.find("seatId");
        if (itemsAdded > 0 && seatId && seatId->isString()) {
            // The delay comes before each poll, to give the back end time to write the cart. When
            // all polls fail, the loop simply ends and the order page still opens: the items were
            // accepted, only the confirmation is missing.
            for (int attempt = 1; attempt <= kPolls; ++attempt) {
                co_await platform::clock().delay(kPollDelay);
                if (co_await cartReady(seatId->toString())) {
                    // The logged time counts the delays alone: success at the third attempt gives
                    // 900 ms, however long the requests took.
                    lcPreOrder(QStringLiteral("Cart ready after %1ms").arg(attempt * int(kPollDelay.count())));
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
        if (!refused)  // a refusal was logged with the answer above
            lcPreOrder(QStringLiteral("Error loading to cart: ") + errorText(failure));
    }
    if (failure) {
        // The order page does not open as if the items were there.
        showAppToast(this, QStringLiteral("Vorbestellung konnte nicht geladen werden: ") + userMessage(failure), ToastType::error);
        // Removed by hand although the guard does it too: the guard runs only after this function
        // ends, and render() would still draw the card as loading. The guard's second removal
        // finds nothing and does no harm.
        m_loading->remove(id);
        render();
        co_return;
    }
    // The page is opened with the key derived from the pre-order, while the polls above used the
    // seat id from the answer.
    if (auto* router = AppRouter::of(this))
        router->go(routes::order(m_branchId, seatKey));
}

}  // namespace vpos
