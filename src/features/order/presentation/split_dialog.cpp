/*
 * Lets the waiter divide a cart into two parts, through two complete sets of widgets, wide and
 * narrow, that share one selection. A tap on a card changes the selection and calls render(),
 * which reads the cart from the controller, drops choices that no longer fit and refills lists,
 * totals and buttons of both faces. The controller's changed signal runs the same render(), so
 * taps and outside changes take one path. Because both faces are kept filled, place() only has to
 * switch the visible one when the window's width changes. finish() hands the selection to the
 * listener and closes the dialog.
 */
#include "features/order/presentation/split_dialog.h"

#include "core/utils/currency_format.h"
#include "features/map/presentation/list_cards.h"
#include "features/order/services/seat_session.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using order::SplitSelection;

namespace {

// Orange marks what stays at the table and blue what is split off, in the cards, bands, totals and
// tabs alike.
const QColor kOrange = material::orange();
const QColor kBlue = material::blue();

// The label gets the theme's text colour; callers that want a list's colour set a style sheet on
// it afterwards.
QLabel* textLabel(const QString& text, int size, QFont::Weight weight = QFont::Normal)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    l->setFont(f);
    theme::setTextRole(l, ColorRole::Text);
    return l;
}

// Corners a tinted band or box rounds.
enum Round { kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8, kAllCorners = 15 };

// A band or box tinted in a list's colour, with the given corners rounded.
class Tinted : public QWidget {
public:
    // The corners are a sum of Round flags: kTopLeft alone leaves the other three square, and
    // kAllCorners is 1 + 2 + 4 + 8 = 15.
    Tinted(QColor color, bool border, int radius, int corners, QWidget* parent = nullptr)
        : QWidget(parent), m_color(std::move(color)), m_border(border), m_radius(radius), m_corners(corners)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5 px border pen, which is centred on the path, so the outline
        // stays inside the widget instead of being cut off at its edge.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath path;
        path.addRoundedRect(r, m_radius, m_radius);
        // Square off the corners that are not rounded.
        QPainterPath square;
        if (!(m_corners & kTopLeft))
            square.addRect(QRectF(r.topLeft(), QSizeF(m_radius, m_radius)));
        if (!(m_corners & kTopRight))
            square.addRect(QRectF(r.right() - m_radius, r.top(), m_radius, m_radius));
        if (!(m_corners & kBottomLeft))
            square.addRect(QRectF(r.left(), r.bottom() - m_radius, m_radius, m_radius));
        if (!(m_corners & kBottomRight))
            square.addRect(QRectF(r.right() - m_radius, r.bottom() - m_radius, m_radius, m_radius));
        // The shapes are merged before painting: filled one by one, the translucent tint would
        // double where they overlap, and the border would run around each square inside the box.
        path = path.united(square);
        p.fillPath(path, material::withOpacity(m_color, theme::isDark() ? 18 : 10));
        if (m_border) {
            p.setPen(QPen(material::withOpacity(m_color, 70), 1.5));
            p.drawPath(path);
        }
    }

private:
    QColor m_color;
    bool m_border;
    int m_radius;
    int m_corners;
};

// A tab of the narrow layout: a dot in the list's colour and the title.
class SplitTab : public QAbstractButton {
public:
    SplitTab(QColor dot, QWidget* parent = nullptr) : QAbstractButton(parent), m_dot(std::move(dot))
    {
        setCheckable(true);
        // Exclusive among the buttons of one parent: checking a tab unchecks its neighbour, and a
        // click on the checked tab leaves it checked.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        const int textWidth = QFontMetrics(f).horizontalAdvance(text());
        // Centres dot and title as one block; the 14 px are the 8 px dot and a 6 px gap. In a tab
        // 200 px wide with a title of 60 px the dot starts at 63 and the title at 77, which leaves
        // 63 px on the right.
        const int x = (width() - textWidth - 14) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot);
        p.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
        p.setFont(f);
        p.setPen(theme::color(isChecked() ? ColorRole::Text : ColorRole::TextMuted));
        p.drawText(QRect(x + 14, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The line along the bottom is 2 px in the primary colour under the checked tab and a 1 px
        // divider under the other; the tabs stand without spacing, so it runs on across both.
        p.fillRect(QRect(0, height() - (isChecked() ? 2 : 1), width(), isChecked() ? 2 : 1),
                   isChecked() ? theme::color(ColorRole::Primary) : theme::color(ColorRole::Divider));
    }

private:
    QColor m_dot;
};

}  // namespace

// One line in a list: its name, sides, units and unit price, and the amount;
// an arrow shows where a tap sends a unit.
class SplitCard : public TapCard {
public:
    struct Content {
        // The line's position in the cart at the last render, which a tap hands back to the
        // dialog; -1 until content is set.
        int index = -1;
        QString name;
        QString sides;
        // Starts with the unit count and an "x". remainingCards() and splitCards() cut the count
        // out of this text, so a new wording must keep that start.
        QString detail;
        QString amount;
        bool splitSide = false;
        bool operator==(const Content&) const = default;
    };
    using TapCard::TapCard;
    const Content& content() const { return m_content; }
    void setContent(const Content& c)
    {
        // render() sets every card again after each change; equal content stops here, which spares
        // the layout pass and the repaint.
        if (c == m_content)
            return;
        m_content = c;
        // The name follows the content, since a card may be given another line later: index 2 is
        // "splitLine-2" on the split side and "remainingLine-2" on the other.
        setObjectName((c.splitSide ? QStringLiteral("splitLine-") : QStringLiteral("remainingLine-")) + QString::number(c.index));
        // The height depends on whether there are sides, so the layout has to ask again.
        updateGeometry();
        update();
    }
    // The 16 px between the two heights are the step paintEvent() adds for the row of sides;
    // change both together.
    int heightForWidth(int) const override { return m_content.sides.isEmpty() ? 58 : 74; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = m_content.splitSide ? kBlue : kOrange;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, material::withOpacity(tint, theme::isDark() ? 16 : 8));
        p.setPen(QPen(material::withOpacity(tint, 35), 1));
        p.drawPath(path);

        // left and right bound the space still free; the arrow and then the amount each take their
        // share, and the texts get the rest. On a split card 300 px wide with an amount of 50 px,
        // left goes from 12 to 40 and right from 288 to 226, so 186 px remain for the name.
        int left = 12;
        int right = width() - 12;
        p.setFont(icons::font(20));
        p.setPen(tint);
        if (m_content.splitSide) {
            p.drawText(QRect(left, 0, 20, height()), Qt::AlignCenter, icons::glyph("arrow_back"));
            left += 28;
        } else {
            p.drawText(QRect(right - 20, 0, 20, height()), Qt::AlignCenter, icons::glyph("arrow_forward"));
            right -= 28;
        }
        QFont bold = font();
        bold.setPixelSize(13);
        bold.setBold(true);
        const int amountWidth = QFontMetrics(bold).horizontalAdvance(m_content.amount);
        p.setFont(bold);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(QRect(right - amountWidth, 0, amountWidth, height()), Qt::AlignRight | Qt::AlignVCenter, m_content.amount);
        right -= amountWidth + 12;
        // Arrow and amount can use up a very narrow card; the width given to the texts then stops
        // at zero.
        const int textWidth = std::max(0, right - left);

        int y = 10;
        // Still in the bold font and text colour set for the amount.
        p.drawText(QRect(left, y, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(bold).elidedText(m_content.name, Qt::ElideRight, textWidth));
        y += 19;
        p.setPen(theme::color(ColorRole::TextMuted));
        if (!m_content.sides.isEmpty()) {
            QFont italic = font();
            italic.setPixelSize(10);
            italic.setItalic(true);
            p.setFont(italic);
            p.drawText(QRect(left, y, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(italic).elidedText(m_content.sides, Qt::ElideRight, textWidth));
            y += 16;
        }
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.drawText(QRect(left, y, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, m_content.detail);
    }

private:
    Content m_content;
};

// The widgets of one layout that render() has to reach. The pointers do not own: the widgets
// belong to the Qt parent tree under root, and a Face only has to live as long as the dialog.
struct SplitDialog::Face {
    QWidget* root = nullptr;
    CardColumn* remaining = nullptr;
    CardColumn* split = nullptr;
    // The cards now in each list, kept from one render to the next and handed to the column's sync
    // each time.
    std::vector<SplitCard*> remainingCards;
    std::vector<SplitCard*> splitCards;
    QLabel* remainingAmount = nullptr;
    QLabel* splitAmount = nullptr;
    QLabel* changed = nullptr;
    // Exists in the narrow face only; null in the wide one, so check it before use.
    SplitTab* splitTab = nullptr;
    MaterialButton* pay = nullptr;
    MaterialButton* move = nullptr;
};

namespace {

// Starts hidden; render() shows it once the table has changed. Each face needs a label of its own,
// as a widget has one parent.
QLabel* changedNotice()
{
    auto* l = new QLabel(QStringLiteral("Der Tisch wurde inzwischen geändert. Die Auswahl zeigt den aktuellen Stand."));
    l->setObjectName(QStringLiteral("splitTableChanged"));
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(13);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #E65100; background: rgba(255,152,0,0.15); border-radius: 6px; padding: 8px;"));
    l->hide();
    return l;
}

// The empty face is named after its list, for example "splitRemainingListEmpty". Both faces use
// the same list names, so a lookup by name should start at "splitWide" or "splitNarrow".
CardColumn* cardList(const char* name, const QString& empty)
{
    auto* column = new CardColumn(8);
    column->setObjectName(QString::fromLatin1(name));
    auto* face = new QLabel(empty);
    face->setObjectName(QString::fromLatin1(name) + QStringLiteral("Empty"));
    face->setAlignment(Qt::AlignCenter);
    face->setWordWrap(true);
    face->setContentsMargins(8, 24, 8, 24);
    theme::setTextRole(face, ColorRole::TextMuted);
    column->setEmptyFace(face);
    return column;
}

}  // namespace

SplitDialog::SplitDialog(QWidget* context, SeatSession* controller) : OverlayDialog(context), m_controller(controller)
{
    setObjectName(QStringLiteral("splitDialog"));
    setCardRadius(16);
    m_faces = new QStackedWidget;
    // Both faces must exist before the first render(), which goes through the two of them without
    // a null check.
    m_wide = buildWide();
    m_narrowFace = buildNarrow();
    m_faces->addWidget(m_wide->root);
    m_faces->addWidget(m_narrowFace->root);
    body()->addWidget(m_faces);
    if (m_controller) {
        // Taken before the first render(), which would otherwise compare a filled cart with an
        // empty list and report a changed table at once.
        m_shownLines = m_controller->cartItems();
        connect(m_controller, &SeatSession::changed, this, [this] { render(); });
    }
    render();
}

// Defined here because the unique_ptr members need the complete Face to delete it, and the header
// only declares that type.
SplitDialog::~SplitDialog() = default;

std::unique_ptr<SplitDialog::Face> SplitDialog::buildWide()
{
    auto face = std::make_unique<Face>();
    face->root = new QWidget;
    face->root->setObjectName(QStringLiteral("splitWide"));
    auto* v = new QVBoxLayout(face->root);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(textLabel(QStringLiteral("Rechnung splitten"), 20, QFont::Bold));
    face->changed = changedNotice();
    v->addWidget(face->changed);

    auto* heads = new QHBoxLayout;
    heads->setSpacing(12);
    // The bands round only their outer top corner, so the two together look like the top of one
    // panel.
    auto addHead = [&](const QString& text, const QColor& color, int corners) {
        auto* head = new Tinted(color, false, 16, corners);
        auto* h = new QHBoxLayout(head);
        h->setContentsMargins(14, 10, 14, 10);
        auto* l = textLabel(text, 14, QFont::DemiBold);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.darker(130).name()));
        h->addWidget(l);
        heads->addWidget(head, 1);
    };
    addHead(QStringLiteral("Bleibt am Tisch (Tippen → Splitten)"), kOrange, kTopLeft);
    addHead(QStringLiteral("Wird gesplittet (Tippen → Zurück)"), kBlue, kTopRight);
    v->addLayout(heads);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(12);
    face->remaining = cardList("splitRemainingList", QStringLiteral("Alle Artikel zum Splitten ausgewählt"));
    face->split = cardList("splitSplitList", QStringLiteral("Tippe auf Artikel zum Splitten"));
    // Each list sits in a box of its own colour, and both boxes get the same stretch, so the
    // columns stay equally wide and line up with the heads above and the totals below.
    for (auto [list, color] : {std::pair{face->remaining, kOrange}, std::pair{face->split, kBlue}}) {
        auto* box = new Tinted(color, true, 8, kAllCorners);
        auto* b = new QVBoxLayout(box);
        b->setContentsMargins(2, 2, 2, 2);
        b->addWidget(list);
        lists->addWidget(box, 1);
    }
    v->addLayout(lists, 1);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(12);
    // The label is handed out through the pointer so that the Face's own field is filled and
    // render() can set its text later.
    auto addTotal = [&](const QString& title, const QColor& color, QLabel** amount, const char* name) {
        auto* box = new Tinted(color, true, 8, kAllCorners);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(14, 10, 14, 10);
        h->addWidget(textLabel(title, 14), 1);
        *amount = textLabel(QString(), 18, QFont::Bold);
        (*amount)->setObjectName(QString::fromLatin1(name));
        (*amount)->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        h->addWidget(*amount);
        totals->addWidget(box, 1);
    };
    addTotal(QStringLiteral("Verbleibt am Tisch:"), kOrange, &face->remainingAmount, "splitRemainingAmount");
    addTotal(QStringLiteral("Split-Betrag:"), kBlue, &face->splitAmount, "splitAmount");
    v->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = actionButton(QStringLiteral("Abbrechen"), "splitCancel");
    cancel->setColor(material::red());
    // Closes without emitting chosen, so the selection goes nowhere.
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    face->move = actionButton(QStringLiteral("Umbuchen"), "splitMove");
    connect(face->move, &QAbstractButton::clicked, this, [this] { finish(Move); });
    face->pay = actionButton(QStringLiteral("Bezahlen"), "splitPay");
    connect(face->pay, &QAbstractButton::clicked, this, [this] { finish(Pay); });
    for (MaterialButton* b : {cancel, face->move, face->pay})
        buttons->addWidget(b, 1);
    v->addLayout(buttons);
    return face;
}

// Same parts as the wide face, but the lists are pages of a stack behind two tabs, each with its
// amount in a band above. Leaving without a choice goes through the close button in the title row,
// as there is no cancel button here.
std::unique_ptr<SplitDialog::Face> SplitDialog::buildNarrow()
{
    auto face = std::make_unique<Face>();
    face->root = new QWidget;
    face->root->setObjectName(QStringLiteral("splitNarrow"));
    auto* v = new QVBoxLayout(face->root);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->addWidget(textLabel(QStringLiteral("Rechnung splitten"), 18, QFont::Bold), 1);
    title->addWidget(makeDialogCloseButton(this, "splitClose"));
    v->addLayout(title);
    face->changed = changedNotice();
    v->addWidget(face->changed);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    auto* atTable = new SplitTab(kOrange);
    atTable->setObjectName(QStringLiteral("splitTabTable"));
    atTable->setText(QStringLiteral("Am Tisch"));
    // Matches the stack, which starts on its first page.
    atTable->setChecked(true);
    face->splitTab = new SplitTab(kBlue);
    face->splitTab->setObjectName(QStringLiteral("splitTabSplit"));
    tabs->addWidget(atTable, 1);
    tabs->addWidget(face->splitTab, 1);
    v->addLayout(tabs);

    auto* pages = new QStackedWidget;
    // Appends one page to the stack. The order of the calls below fixes the page numbers that the
    // tabs switch to: 0 for what stays, 1 for the split part.
    auto page = [&](const QString& band, const QColor& color, QLabel** amount, CardColumn* list) {
        auto* w = new QWidget;
        auto* pv = new QVBoxLayout(w);
        pv->setContentsMargins(0, 8, 0, 0);
        pv->setSpacing(8);
        auto* strip = new Tinted(color, false, 8, kAllCorners);
        auto* h = new QHBoxLayout(strip);
        h->setContentsMargins(12, 8, 12, 8);
        h->addWidget(textLabel(band, 14), 1);
        *amount = textLabel(QString(), 16, QFont::Bold);
        (*amount)->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        h->addWidget(*amount);
        pv->addWidget(strip);
        pv->addWidget(list, 1);
        pages->addWidget(w);
    };
    face->remaining = cardList("splitRemainingList", QStringLiteral("Alle Artikel zum Splitten ausgewählt"));
    face->split = cardList("splitSplitList", QStringLiteral("Tippe auf Artikel zum Splitten"));
    page(QStringLiteral("Verbleibt:"), kOrange, &face->remainingAmount, face->remaining);
    page(QStringLiteral("Split-Betrag:"), kBlue, &face->splitAmount, face->split);
    connect(atTable, &QAbstractButton::clicked, pages, [pages] { pages->setCurrentIndex(0); });
    connect(face->splitTab, &QAbstractButton::clicked, pages, [pages] { pages->setCurrentIndex(1); });
    v->addWidget(pages, 1);

    face->pay = actionButton(QStringLiteral("Bezahlen"), "splitPay");
    connect(face->pay, &QAbstractButton::clicked, this, [this] { finish(Pay); });
    v->addWidget(face->pay);
    face->move = actionButton(QStringLiteral("Umbuchen"), "splitMove");
    face->move->setVariant(MaterialButton::Variant::Outlined);
    connect(face->move, &QAbstractButton::clicked, this, [this] { finish(Move); });
    v->addWidget(face->move);
    return face;
}

// Chooses the face for the host window's width and sizes it before the base class places the card.
// Without a host only the base class runs.
void SplitDialog::place()
{
    if (QWidget* window = host()) {
        m_narrow = window->width() < kNarrowBelow;
        m_faces->setCurrentWidget(m_narrow ? m_narrowFace->root : m_wide->root);
        // A window of 400 x 800 gives a narrow face of 400 - 32 - 48 = 320 by 640 px; the wide
        // face has a fixed size.
        const QSize box = m_narrow ? QSize(window->width() - 2 * 16 - 48, window->height() * 80 / 100) : QSize(900, 600);
        m_faces->setFixedSize(box);
        const QMargins margins = body()->contentsMargins();
        const int cardWidth = box.width() + margins.left() + margins.right();
        if (cardWidth != m_cardWidth) {
            // Stored before the call below, because setCardWidth() leads back into place(): the
            // second pass then finds the width unchanged and goes on to the base class. Stored
            // afterwards, the two would call each other without end.
            m_cardWidth = cardWidth;
            setCardWidth(cardWidth);  // places the card again
            return;
        }
    }
    OverlayDialog::place();
}

// The index counts in the controller's current lines, not in the visible cards, because fully
// split lines have no card in this list. Without a controller the tap does nothing.
void SplitDialog::tapRemaining(int lineIndex)
{
    if (!m_controller)
        return;
    m_selection.add(m_controller->cartItems(), lineIndex);
    render();
}

void SplitDialog::tapSplit(int lineIndex)
{
    if (!m_controller)
        return;
    m_selection.takeBack(m_controller->cartItems(), lineIndex);
    render();
}

void SplitDialog::finish(int choice)
{
    // The pay and move buttons are disabled for an empty selection too; this keeps the rule for
    // other callers.
    if (m_selection.isEmpty())
        return;
    // Emitted before closing, so directly connected listeners run while the dialog and its
    // selection are still there. The choice also becomes the dialog's result, 10 for Pay and 11
    // for Move.
    Q_EMIT chosen(choice, m_selection);
    done(choice);
}

// The one place that brings the widgets in line with cart and selection; whatever changes either
// has to call it. The order matters: read the lines, prune the selection against them, and only
// then count units and totals.
void SplitDialog::render()
{
    // The controller is a QPointer and turns null when the session is destroyed; the dialog then
    // renders an empty table.
    const OrderLines lines = m_controller ? m_controller->cartItems() : OrderLines{};
    if (lines != m_shownLines) {
        // Another till or the live re-read changed the table under the dialog.
        m_shownLines = lines;
        // Stays set until the dialog closes, so the notice remains visible through later taps.
        m_tableChanged = true;
    }
    // Must come before the counts below, so that choices for lines that are gone or altered enter
    // neither the lists nor the totals.
    m_selection.keepOnly(lines);
    const std::vector<int> chosen = m_selection.unitsPerLine(lines);
    const order::SplitTotals totals = order::splitTotals(lines, m_selection);

    std::vector<SplitCard::Content> remaining, split;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const OrderScreenCartItem& line = lines[i];
        QStringList sides;
        for (const Side& side : line.selectedSides)
            sides << QStringLiteral("+ ") + side.name;
        const double unit = order::unitPrice(line);
        // Makes the content for one side of the line; both sides share name, sides and unit price
        // and differ in count, amount and direction.
        auto card = [&](int count, bool splitSide) {
            return SplitCard::Content{.index = int(i),
                                      .name = line.name,
                                      .sides = sides.join(QStringLiteral(", ")),
                                      .detail = QString::number(count) + QStringLiteral("x à ") + formatCurrency(unit),
                                      .amount = formatCurrency(unit * count),
                                      .splitSide = splitSide};
        };
        // A line can appear in both lists. With 5 units at 3.50 and 2 of them chosen, 3 stay for
        // 10.50 and 2 are split off for 7.00; with all 5 chosen only the split card remains.
        if (const int stays = line.quantity - chosen[i]; stays > 0)
            remaining.push_back(card(stays, false));
        if (chosen[i] > 0)
            split.push_back(card(chosen[i], true));
    }

    const bool any = !m_selection.isEmpty();
    // Moving needs at least one unit left at the table, whereas paying is allowed for the whole
    // cart.
    const bool canMove = any && totals.remainingUnits > 0;
    // The hidden face is filled as well, so that place() can switch to it without rendering.
    for (Face* face : {m_wide.get(), m_narrowFace.get()}) {
        auto sync = [this](CardColumn* column, std::vector<SplitCard*>& cards, const std::vector<SplitCard::Content>& items) {
            column->sync(
                cards, items,
                [this] {
                    auto* card = new SplitCard;
                    // The tap reads the card's content when it fires, not when the card is made,
                    // so a card that was given another line acts on the one it shows.
                    connect(card, &TapCard::tapped, this, [this, card] {
                        if (card->content().splitSide)
                            tapSplit(card->content().index);
                        else
                            tapRemaining(card->content().index);
                    });
                    return card;
                },
                [](SplitCard* card, const SplitCard::Content& c, size_t) { card->setContent(c); });
        };
        sync(face->remaining, face->remainingCards, remaining);
        sync(face->split, face->splitCards, split);
        face->remainingAmount->setText(formatCurrency(totals.remainingAmount));
        face->splitAmount->setText(formatCurrency(totals.splitAmount));
        face->changed->setVisible(m_tableChanged);
        if (face->splitTab)
            face->splitTab->setText(QStringLiteral("Split (%1)").arg(totals.splitUnits));
        face->pay->setEnabled(any);
        face->pay->setColor(any ? material::green() : material::grey(400));
        face->move->setEnabled(canMove);
        face->move->setColor(any ? material::orange() : material::grey(400));
    }
}

// Reads the wide face whichever is visible, since both hold the same cards. The count is what
// stands before the first "x" of the detail: "3x à ..." gives "3", and with the name "3|Cola".
QStringList SplitDialog::remainingCards() const
{
    QStringList out;
    for (SplitCard* card : m_wide->remainingCards)
        out << card->content().detail.section(QLatin1Char('x'), 0, 0) + QLatin1Char('|') + card->content().name;
    return out;
}

QStringList SplitDialog::splitCards() const
{
    QStringList out;
    for (SplitCard* card : m_wide->splitCards)
        out << card->content().detail.section(QLatin1Char('x'), 0, 0) + QLatin1Char('|') + card->content().name;
    return out;
}

// Each face has its own pay and move button; these two return the one in the face that place()
// chose last, the wide one before that.
MaterialButton* SplitDialog::payButton() const { return m_narrow ? m_narrowFace->pay : m_wide->pay; }

MaterialButton* SplitDialog::moveButton() const { return m_narrow ? m_narrowFace->move : m_wide->move; }

}  // namespace vpos
