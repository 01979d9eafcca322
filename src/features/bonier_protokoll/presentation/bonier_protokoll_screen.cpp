/*
 * Loads the log of a seat and shows it as painted cards, with one face of a stack in front at a
 * time. The constructor builds the faces once and starts the first load; the buttons, the paid
 * switch and a pull on the list start further ones. A load leaves its outcome in the state fields
 * and calls render(), which alone picks the face from them. For the cards, render() filters and
 * numbers the entries, contentOf() turns them into finished texts, and BonierCard measures, elides
 * and paints these without knowing the entry behind them.
 */
#include "features/bonier_protokoll/presentation/bonier_protokoll_screen.h"

#include "core/error/exceptions.h"
#include "core/providers/bonier_protokoll_provider.h"
#include "core/providers/map_provider.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/bonier_protokoll/presentation/bonier_protokoll_view.h"
#include "shared/routing/app_router.h"
#include "features/map/presentation/list_cards.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

namespace {

constexpr LogCategory lcLog("BonierProtokollScreen");

// A pull of the list at its top by this much loads again.
constexpr int kPullToReload = 72;

// The label has no parent yet; the layout it is added to hands it to the face that owns the
// layout. The size is in pixels, and word wrap lets a long text grow downwards instead of widening
// the face.
QLabel* label(const QString& text, int px, bool bold, ColorRole role, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    theme::setTextRole(l, role);
    return l;
}

// All formatting happens here, so that a card can compare two contents field by field and skip the
// repaint when nothing visible changed.
BonierCard::Content contentOf(const BonierEntry& entry, int kitchenNumber, const QHash<QString, QString>& names)
{
    BonierCard::Content c;
    c.action = entry.action;
    c.title = bonier::cardTitle(entry, kitchenNumber);
    // Converted to the device's local time before the hour is printed: 22:30 UTC reads 00:30 on a
    // device two hours ahead.
    c.subtitle = entry.timestamp.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(" • ") + entry.staffName;
    // Counts item lines, not pieces: a send of 3 × one product and 1 × another gives "2 Pos.".
    // Without items the count stays empty and the title gets the full row.
    if (entry.action == BonierAction::itemSentToKitchen && !entry.items.empty())
        c.count = QString::number(entry.items.size()) + QStringLiteral(" Pos.");
    // Needs both seat ids; with either one missing the text stays empty and the card reserves no
    // height for it. The metadata is tested before it is dereferenced.
    if (bonier::isTransfer(entry.action) && entry.metadata && entry.metadata->fromSeatId && entry.metadata->toSeatId)
        c.transfer = bonier::seatName(*entry.metadata->fromSeatId, names) + QStringLiteral(" → ") +
                     bonier::seatName(*entry.metadata->toSeatId, names);
    // The amount covers the whole line: 3 pieces at 2.50 give €7.50. A note sets a flag and its
    // text is left out; an empty note counts as none.
    for (const BonierEntryItem& item : entry.items)
        c.items.push_back({QString::number(item.quantity) + QStringLiteral("×"), item.productName,
                           item.notes && !item.notes->isEmpty(), bonier::euroAmount(item.price * item.quantity)});
    return c;
}

}  // namespace

// The app bar and the faces must exist before render(), which uses their pointers without a null
// check. m_loading starts out true, so the first render() brings up the spinner.
BonierProtokollScreen::BonierProtokollScreen(const QString& seatId, const QString& seatName, const QString& branchId,
                                             QWidget* parent)
    : QWidget(parent), m_seatId(seatId), m_seatName(seatName), m_branchId(branchId)
{
    setObjectName(QStringLiteral("BonierProtokollScreen"));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    // Has no parent until outer->addWidget() below gives it to this screen; the stack in turn owns
    // the faces added to it.
    m_faces = new QStackedWidget;
    m_loadingFace = new QWidget;
    auto* spinnerBox = new QVBoxLayout(m_loadingFace);
    spinnerBox->addWidget(new LoadingIndicator(m_loadingFace), 0, Qt::AlignCenter);
    m_loadingFace->setObjectName(QStringLiteral("bonierLoading"));
    m_errorFace = buildErrorFace();
    m_emptyFace = buildEmptyFace();
    m_faces->addWidget(m_loadingFace);
    m_faces->addWidget(m_errorFace);
    m_faces->addWidget(m_emptyFace);
    m_faces->addWidget(buildList());
    outer->addWidget(m_faces, 1);

    render();
    loadData(m_loads.next());
}

QWidget* BonierProtokollScreen::buildAppBar()
{
    const AppBarParts bar = makeAppBar(QStringLiteral("Protokoll - ") + m_seatName, "bonierAppBar", "bonierTitle", "bonierDivider");
    auto* back = appBarButton("arrow_back", QStringLiteral("Zurück"), "bonierBack");
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    // Index 0 puts the back button ahead of what makeAppBar() placed in the row; the other two
    // buttons are appended behind it.
    bar.row->insertWidget(0, back);
    m_includePaidButton = appBarButton("history", QStringLiteral("Inkl. bezahlte"), "bonierIncludePaid");
    connect(m_includePaidButton, &QToolButton::clicked, this, [this] { toggleIncludePaid(); });
    bar.row->addWidget(m_includePaidButton);
    auto* refresh = appBarButton("refresh", QStringLiteral("Neu laden"), "bonierReload");
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    bar.row->addWidget(refresh);
    return bar.column;
}

QWidget* BonierProtokollScreen::buildErrorFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("bonierError"));
    auto* v = new QVBoxLayout(face);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(8);
    auto* icon = new QLabel(icons::glyph("error_outline"));
    icon->setFont(icons::font(64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(material::red().name()));  // the error's red in both themes
    v->addWidget(icon);
    v->addWidget(label(QStringLiteral("Fehler beim Laden"), 18, true, ColorRole::Text, "bonierErrorTitle"));
    m_errorMessage = label({}, 14, false, ColorRole::TextMuted, "bonierErrorMessage");
    // A fixed width gives the wrapped failure text a definite line length, whatever the width of
    // the screen.
    m_errorMessage->setFixedWidth(480);
    v->addWidget(m_errorMessage, 0, Qt::AlignHCenter);
    v->addSpacing(8);
    auto* retry = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("bonierRetry"));
    retry->setIconName(QStringLiteral("refresh"));
    retry->setColorRole(ColorRole::Primary);
    retry->setForegroundRole(ColorRole::OnPrimary);
    retry->setVerticalPadding(12);
    connect(retry, &QAbstractButton::clicked, this, [this] { reload(); });
    v->addWidget(retry, 0, Qt::AlignHCenter);
    return face;
}

QWidget* BonierProtokollScreen::buildEmptyFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("bonierEmpty"));
    auto* v = new QVBoxLayout(face);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(8);
    auto* icon = new QLabel(icons::glyph("receipt_long"));
    icon->setFont(icons::font(72));
    icon->setAlignment(Qt::AlignCenter);
    theme::setTextRole(icon, ColorRole::TextFaint);
    v->addWidget(icon);
    v->addWidget(label(QStringLiteral("Keine Bestellungen"), 18, true, ColorRole::Text, "bonierEmptyTitle"));
    m_emptyDetail = label({}, 14, false, ColorRole::TextMuted, "bonierEmptyDetail");
    v->addWidget(m_emptyDetail);
    return face;
}

QWidget* BonierProtokollScreen::buildList()
{
    m_list = new CardColumn(12);
    m_list->setObjectName(QStringLiteral("bonierList"));
    // The content of a scroll area lies inside its viewport, so presses that the cards leave
    // unhandled arrive there and not at the list itself.
    m_list->viewport()->installEventFilter(this);
    return m_list;
}

void BonierProtokollScreen::reload() { loadData(m_loads.next()); }

void BonierProtokollScreen::toggleIncludePaid()
{
    // Flipped before the load starts, because loadData() reads the flag for its request and
    // render() reads it for the button and the empty text.
    m_includePaid = !m_includePaid;
    reload();
}

void BonierProtokollScreen::goBack()
{
    // Does nothing when no router is found or the router has nothing to pop.
    if (auto* router = AppRouter::of(this); router && router->canPop())
        router->pop();
}

ScreenTask BonierProtokollScreen::loadData(LoadTicket)
{
    // The newest load decides what is shown: an answer for the switch's
    // earlier position never replaces the one asked for last.
    m_loading = true;
    // Clearing the last failure and rendering ahead of the request puts the spinner in front of
    // the old cards or message. The old entries are kept, hidden while m_loading is set.
    m_error.reset();
    render();
    auto& container = state::container();
    try {
        auto service = container.read(bonierProtokollServiceProvider);
        // Both flags come from the one switch and are opposites: off passes true and false, on
        // passes false and true. The result waits in a local, so a failure here leaves m_entries
        // as it was.
        std::vector<BonierEntry> entries =
            co_await service->getEntriesForSeat(m_seatId, !m_includePaid, m_branchId, m_includePaid);
        if (!m_branchId.isEmpty()) {
            // The names have a try of their own because they are an extra: when the map cannot be
            // loaded, the entries already fetched still reach the screen and no failure is shown.
            try {
                const MapData map = co_await container.read(mapServiceProvider)->getMapData(m_branchId);
                QHash<QString, QString> names;
                for (const Seat& seat : map.seats)
                    names.insert(seat.id, seat.name);
                // Filled aside and moved in whole, so seats that are gone from the map drop out of
                // the names.
                m_seatNames = std::move(names);
            } catch (const std::exception&) {
                // The names of an earlier load stay; transfers fall back to the ids.
            }
        }
        m_entries = std::move(entries);
    } catch (const std::exception&) {
        // Kept as a pointer so that the log text and the user's message can both be made from the
        // same exception.
        const std::exception_ptr error = std::current_exception();
        lcLog(QStringLiteral("❌ ") + errorText(error));
        m_error = QStringLiteral("Fehler beim Laden: ") + userMessage(error);
    }
    // Reached after a success and after a caught failure alike; without it render() would stay at
    // the spinner.
    m_loading = false;
    render();
}

void BonierProtokollScreen::render()
{
    // The switch: orange while paid orders are included.
    m_includePaidButton->setText(icons::glyph(m_includePaid ? "history_toggle_off" : "history"));
    m_includePaidButton->setToolTip(m_includePaid ? QStringLiteral("Nur aktive Bestellungen") : QStringLiteral("Inkl. bezahlte"));
    // Qt does not apply a style sheet again by itself when a dynamic property changes, hence the
    // restyle; the comparison spares it when render() runs for other reasons. Unset, the property
    // reads as false, which matches the switch's starting position.
    if (m_includePaidButton->property("active").toBool() != m_includePaid) {
        m_includePaidButton->setProperty("active", m_includePaid);  // orange: app_style.qss
        theme::restyle(m_includePaidButton);
    }

    // The order of these checks matters, since older data stays in the fields: during a reload,
    // and after a failed one, m_entries may still hold the previous list.
    if (m_loading) {
        m_faces->setCurrentWidget(m_loadingFace);
        return;
    }
    if (m_error) {
        m_errorMessage->setText(*m_error);
        m_faces->setCurrentWidget(m_errorFace);
        return;
    }
    if (m_entries.empty()) {
        m_emptyDetail->setText(m_includePaid ? QStringLiteral("Keine Einträge für diesen Platz")
                                             : QStringLiteral("Keine aktiven Bestellungen"));
        m_faces->setCurrentWidget(m_emptyFace);
        return;
    }
    // The numbering runs over the filtered list, so numbers[i] belongs to relevant[i] and the
    // sends of a cart that was filtered out use up no number.
    const std::vector<BonierEntry> relevant = bonier::relevantEntries(m_entries);
    const std::vector<int> numbers = bonier::kitchenSendNumbers(relevant);
    std::vector<BonierCard::Content> contents;
    for (std::size_t i = 0; i < relevant.size(); ++i)
        contents.push_back(contentOf(relevant[i], numbers[i], m_seatNames));
    // Cards are named by position, not by entry: bonierCard-0 holds the first relevant entry,
    // whichever that is after a reload.
    m_list->sync(
        m_cards, contents, [] { return new BonierCard; },
        [](BonierCard* card, const BonierCard::Content& content, size_t i) {
            card->setObjectName(QStringLiteral("bonierCard-") + QString::number(i));
            card->setContent(content);
        });
    m_faces->setCurrentWidget(m_list);
}

bool BonierProtokollScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Pulling the list down at its top loads again.
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press starts a pull when the list stands at its top; a drag that begins further
            // down and ends at the top does not load.
            if (m_list->verticalScrollBar()->value() == 0)
                m_pullFrom = int(mouse->position().y());
        } else if (event->type() == QEvent::MouseButtonRelease && m_pullFrom) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Pressed at y 40 and released at 112 gives 72 and loads; released at 111 it does not,
            // and an upward drag gives a negative value. The start is cleared first, so one press
            // serves one release.
            const int pulled = int(mouse->position().y()) - *m_pullFrom;
            m_pullFrom.reset();
            if (pulled >= kPullToReload)
                reload();
        }
    }
    // The gesture is only observed: the events go on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

// --- BonierCard -------------------------------------------------------------------

namespace {
// heightForWidth() and paintEvent() both add up these sizes and the gaps of 8 and 10 between the
// sections. A change to one has to be made in the other, or the last rows are cut off or leave a
// gap.
constexpr int kPad = 16;
constexpr int kBadge = 40;
constexpr int kTransferHeight = 22;
constexpr int kItemHeight = 26;

QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}
}  // namespace

BonierCard::BonierCard(QWidget* parent) : QWidget(parent)
{
    // The height follows from the content and is fixed, so a layout with room to spare does not
    // stretch the card.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BonierCard::setContent(Content content)
{
    if (content == m_content)
        return;
    // Compared before the new content replaces the old. The number of items and the presence of a
    // transfer line are all that the height depends on; other changes need a repaint but no new
    // layout.
    const bool taller = content.items.size() != m_content.items.size() || content.transfer.isEmpty() != m_content.transfer.isEmpty();
    m_content = std::move(content);
    if (taller)
        updateGeometry();
    update();
}

int BonierCard::heightForWidth(int) const
{
    // The width plays no part because texts are elided to one line, not wrapped. A transfer with
    // two items gives 72 + 30 + 10 + 52 = 164, and without both 72 remains.
    int h = kPad + kBadge + kPad;
    if (!m_content.transfer.isEmpty())
        h += 8 + kTransferHeight;
    if (!m_content.items.empty())
        h += 10 + int(m_content.items.size()) * kItemHeight;
    return h;
}

QSize BonierCard::sizeHint() const { return {400, heightForWidth(400)}; }

void BonierCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::isDark();
    // Moved in by half a pixel so that the outline, 1 wide and centred on the path, covers whole
    // pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, theme::color(ColorRole::Card));
    p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    p.drawPath(path);

    const QColor accent = bonier::actionColor(m_content.action, dark);
    // The badge: the group's icon on its colour at 15 %.
    const QRect badge(kPad, kPad, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(accent, 15));
    p.drawEllipse(badge);
    p.setFont(icons::font(22));
    p.setPen(accent);
    p.drawText(badge, Qt::AlignCenter, icons::glyph(bonier::actionIcon(m_content.action)));

    // Title and time • staff, the count at the right end of the row.
    const int textLeft = badge.right() + 13;
    int right = width() - kPad;
    // Drawn ahead of the title because its width decides where the title must end. In a card 400
    // wide a count of 40 moves the right edge from 384 to 332.
    if (!m_content.count.isEmpty()) {
        const QFont countFont = pixelFont(font(), 13, QFont::DemiBold);
        p.setFont(countFont);
        p.setPen(theme::color(ColorRole::TextMuted));
        const int w = QFontMetrics(countFont).horizontalAdvance(m_content.count);
        p.drawText(QRect(right - w, kPad, w, kBadge), Qt::AlignRight | Qt::AlignVCenter, m_content.count);
        right -= w + 12;
    }
    const QFont titleFont = pixelFont(font(), 16, QFont::Bold);
    p.setFont(titleFont);
    p.setPen(theme::color(ColorRole::Text));
    // The title's 22 and the subtitle's 18 add up to the badge's 40, so the two lines span exactly
    // its height.
    const QRect titleRect(textLeft, kPad, right - textLeft, 22);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(titleFont).elidedText(m_content.title, Qt::ElideRight, titleRect.width()));
    const QFont smallFont = pixelFont(font(), 13);
    p.setFont(smallFont);
    p.setPen(theme::color(ColorRole::TextMuted));
    const QRect subRect(textLeft, kPad + 22, right - textLeft, 18);
    p.drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(smallFont).elidedText(m_content.subtitle, Qt::ElideRight, subRect.width()));

    // From here y is the top of the next section and advances by the same amounts that
    // heightForWidth() adds.
    int y = kPad + kBadge;
    if (!m_content.transfer.isEmpty()) {
        y += 8;
        const QFont f = pixelFont(font(), 14, QFont::DemiBold);
        p.setFont(f);
        p.setPen(dark ? material::orange(300) : material::orange(800));
        const QRect r(kPad, y, width() - 2 * kPad, kTransferHeight);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(m_content.transfer, Qt::ElideRight, r.width()));
        y += kTransferHeight;
    }
    if (!m_content.items.empty()) {
        y += 10;
        p.setPen(QPen(theme::color(ColorRole::Outline), 1));
        // Near the middle of the 10 pixel gap, on a half pixel so that the line stays sharp.
        p.drawLine(QPointF(kPad, y - 5.5), QPointF(width() - kPad, y - 5.5));
        const QFont qtyFont = pixelFont(font(), 14, QFont::DemiBold);
        const QFont nameFont = pixelFont(font(), 14);
        for (const Content::Item& item : m_content.items) {
            const QRect row(kPad, y, width() - 2 * kPad, kItemHeight);
            p.setFont(nameFont);
            const QFontMetrics nm(nameFont);
            const int amountWidth = nm.horizontalAdvance(item.amount);
            p.setPen(theme::color(ColorRole::Text));
            p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, item.amount);
            p.setFont(qtyFont);
            p.setPen(theme::color(ColorRole::TextMuted));
            p.drawText(QRect(row.left(), row.top(), 40, row.height()), Qt::AlignLeft | Qt::AlignVCenter, item.quantity);
            const int nameLeft = row.left() + 44;
            const int noteSpace = item.hasNote ? 22 : 0;
            // What is left between the quantity column and the amount, less a gap of 12 and the
            // note's room; at least 0, since a narrow card could make it negative. With a right
            // edge of 383, an amount of 50 and a note, the name gets 383 - 50 - 12 - 22 - 60 =
            // 239.
            const int nameWidth = qMax(0, row.right() - amountWidth - 12 - noteSpace - nameLeft);
            const QString name = nm.elidedText(item.name, Qt::ElideRight, nameWidth);
            p.setFont(nameFont);
            p.setPen(theme::color(ColorRole::Text));
            p.drawText(QRect(nameLeft, row.top(), nameWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
            if (item.hasNote) {
                p.setFont(icons::font(16));
                p.setPen(theme::color(ColorRole::TextMuted));
                // Placed behind the elided name, not at the column's end. Its gap of 6 and width
                // of 16 are the 22 set aside in noteSpace.
                p.drawText(QRect(nameLeft + nm.horizontalAdvance(name) + 6, row.top(), 16, row.height()), Qt::AlignCenter,
                           icons::glyph("sticky_note_2"));
            }
            y += kItemHeight;
        }
    }
}

}  // namespace vpos
