/*
 * Shows the open carts as rows under a card with count, total and section chips, or a single text
 * when there are none. setMap() drives it all: openTablesView() works out what to show for the
 * filter, and the result becomes labels, chips and row contents made of finished strings. A tapped
 * row or chip only emits a signal; the list itself changes when setMap() is called again. Rows are
 * reused between calls and paint the content they hold.
 */
#include "features/map/presentation/open_tables_list.h"

#include "core/utils/currency_format.h"
#include "features/map/presentation/widgets/map_selectors.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vpos {

namespace {

QFont pixelFont(QFont f, int size, QFont::Weight weight = QFont::Normal)
{
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

// The header card: the surface colour with a hairline.
class HeaderCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(path, theme::color(ColorRole::Surface));
        p.setPen(QPen(theme::color(ColorRole::Divider), 1));
        p.drawPath(path);
    }
};

}  // namespace

// --- a row ---------------------------------------------------------------------------

OpenTableRow::OpenTableRow(QWidget* parent) : TapCard(parent) {}

// An unchanged row is not repainted on a refresh. The object name follows the cart, since a reused
// row may come to show another one.
void OpenTableRow::setContent(const Content& content)
{
    if (content == m_content)
        return;
    m_content = content;
    setObjectName(QStringLiteral("openTable-") + content.cartId);
    update();
}

void OpenTableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, theme::color(ColorRole::Card));
    p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    p.drawPath(path);

    // At the right: the amount above the number of items.
    const QFont amountFont = pixelFont(font(), 20, QFont::ExtraBold);
    const QFont smallFont = pixelFont(font(), 13);
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(m_content.amount);
    const int right = width() - 16;
    // The column is as wide as the wider of its two texts, which share the right edge. Neither is
    // elided; the table's title and section give way instead.
    const int rightWidth = std::max(amountWidth, QFontMetrics(smallFont).horizontalAdvance(m_content.positions));
    p.setFont(amountFont);
    p.setPen(theme::color(ColorRole::Primary));
    p.drawText(QRect(right - rightWidth, 14, rightWidth, 28), Qt::AlignRight | Qt::AlignVCenter, m_content.amount);
    p.setFont(smallFont);
    p.setPen(theme::color(ColorRole::TextMuted));
    p.drawText(QRect(right - rightWidth, 44, rightWidth, 22), Qt::AlignRight | Qt::AlignVCenter, m_content.positions);

    // At the left: the table, its section, the last activity.
    const int left = 16;
    // What remains between the left margin and a gap of 16 before the amounts. In a row 400 wide
    // with amounts 100 wide that is 384 - 100 - 16 - 16 = 252.
    const int textWidth = right - rightWidth - 16 - left;
    const QFont titleFont = pixelFont(font(), 16, QFont::Bold);
    p.setFont(titleFont);
    p.setPen(theme::color(ColorRole::Text));
    const bool withSection = !m_content.section.isEmpty();
    // Keeps the lines roughly centred in the row's height of 84: three lines run from 10 to 74,
    // and two, without a section, from 18 to 62.
    const int titleTop = withSection ? 10 : 18;
    p.drawText(QRect(left, titleTop, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(m_content.title, Qt::ElideRight, textWidth));
    int y = titleTop + 24;
    p.setFont(smallFont);
    if (withSection) {
        p.setPen(theme::color(ColorRole::TextSecondary));
        p.drawText(QRect(left, y, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(smallFont).elidedText(m_content.section, Qt::ElideRight, textWidth));
        y += 20;
    }
    p.setPen(theme::color(ColorRole::TextMuted));
    p.setFont(icons::font(14));
    p.drawText(QRect(left, y, 14, 20), Qt::AlignCenter, icons::glyph("schedule"));
    p.setFont(smallFont);
    p.drawText(QRect(left + 20, y, textWidth - 20, 20), Qt::AlignLeft | Qt::AlignVCenter, m_content.activity);
}

// --- the list ------------------------------------------------------------------------

OpenTablesList::OpenTablesList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("openTablesList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget;
    layout->addWidget(m_faces);

    m_empty = new QLabel(QStringLiteral("Keine offenen Tische vorhanden"));
    m_empty->setObjectName(QStringLiteral("openTablesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(pixelFont(m_empty->font(), 16));
    theme::setTextRole(m_empty, ColorRole::TextMuted);
    // The first page added to a QStackedWidget becomes its current one, so this text shows until
    // setMap() finds open tables.
    m_faces->addWidget(m_empty);

    // This column gets no empty face of its own: without open tables the whole page is exchanged,
    // so the header with its count and total disappears as well.
    m_column = new CardColumn(10);
    m_column->setObjectName(QStringLiteral("openTablesRows"));
    auto* header = new HeaderCard;
    header->setObjectName(QStringLiteral("openTablesHeader"));
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(18, 18, 18, 18);
    hv->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Offene Tische"));
    title->setFont(pixelFont(title->font(), 18, QFont::Bold));
    theme::setTextRole(title, ColorRole::Text);
    hv->addWidget(title);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("openTablesCount"));
    m_count->setFont(pixelFont(m_count->font(), 14));
    theme::setTextRole(m_count, ColorRole::TextSecondary);
    hv->addWidget(m_count);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("openTablesTotal"));
    m_total->setFont(pixelFont(m_total->font(), 28, QFont::ExtraBold));
    theme::setTextRole(m_total, ColorRole::Primary);
    hv->addWidget(m_total);
    // The tap leaves m_filter as it is. It takes the new value when setMap() is called with it, so
    // filter() matches the rows on show.
    m_chips = new ChipFlow([this](const QString& id) {
        // The chosen chip stays chosen when tapped again.
        if (id != m_filter)
            Q_EMIT filterChosen(id);
    });
    m_chips->setObjectName(QStringLiteral("openTablesChips"));
    hv->addSpacing(8);
    hv->addWidget(m_chips);
    m_column->setHeader(header, 16);
    m_faces->addWidget(m_column);
}

void OpenTablesList::setMap(const MapData& map, const QString& filter)
{
    const opentables::View view = opentables::openTablesView(map, filter);
    // Taken from the view, not from the argument, because the view may fall back to all sections.
    // Set before the early return below, so filter() is right for an empty list too.
    m_filter = view.filter;
    // Labels, chips and rows stay as they were on the hidden page, so rows(), countText() and
    // totalText() still give the previous values. The next map with open tables updates them
    // before the page returns.
    if (view.shown.empty()) {
        m_faces->setCurrentWidget(m_empty);
        return;
    }
    m_count->setText(QStringLiteral("%1 Tische offen").arg(view.count));
    m_total->setText(formatCurrencyDeAt(view.total));

    std::vector<SelectorItem> chips;
    // "Alle" is added only alongside section chips; if the view offers none, the list stays empty
    // and the chip row is hidden.
    if (!view.chips.empty()) {
        chips.push_back({opentables::kAllSections, QStringLiteral("Alle"), nullptr, std::nullopt,
                         view.filter == opentables::kAllSections});
        for (const opentables::Chip& chip : view.chips)
            chips.push_back({chip.id, chip.name, nullptr, std::nullopt, chip.id == view.filter});
    }
    m_chips->setItems(chips);
    m_chips->setVisible(!chips.empty());

    std::vector<OpenTableRow::Content> rows;
    rows.reserve(view.shown.size());
    // Amounts and times are formatted here, so rows compare the very strings they paint, and a
    // change that does not alter the text causes no repaint.
    for (const opentables::Entry& e : view.shown) {
        rows.push_back({.cartId = e.cartId,
                        .seatKey = e.seatKey,
                        .title = e.title,
                        .section = e.sectionName,
                        .activity = e.lastActivity.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                        .amount = formatCurrencyDeAt(e.amount),
                        .positions = QStringLiteral("%1 Pos.").arg(e.positions)});
    }
    m_column->sync(
        m_rows, rows,
        [this] {
            auto* row = new OpenTableRow;
            // Reads the seat key at the time of the tap, because a later refresh may have given
            // this row another table.
            connect(row, &TapCard::tapped, this, [this, row] { Q_EMIT tableTapped(row->content().seatKey); });
            return row;
        },
        [](OpenTableRow* row, const OpenTableRow::Content& content, size_t) { row->setContent(content); });
    // Switched to last, once labels, chips and rows are up to date, so that coming from the empty
    // text no outdated rows appear.
    m_faces->setCurrentWidget(m_column);
}

QString OpenTablesList::countText() const { return m_count->text(); }

QString OpenTablesList::totalText() const { return m_total->text(); }

}  // namespace vpos
