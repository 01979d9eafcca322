/*
 * Lays out and fills the report of one daily closing. The constructor builds every part once, with
 * empty texts and hidden sections; setReport() then hands a model's texts to the labels, tiles and
 * cards and shows or hides blocks by key. The rows of a section are painted by hand on one card,
 * whose height is the sum of the same row heights that the painting steps through. The read-back
 * methods ask the widgets themselves, so they tell what is shown rather than what the model held.
 */
#include "features/closing/presentation/closing_report_view.h"

#include "features/closing/presentation/closing_widgets.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace closing_ui;
using closing::BadgeTint;
using closing::ReportRow;
using closing::Tone;

namespace {

constexpr int kPad = 16;
constexpr int kBadge = 36;
constexpr int kRowWithBadge = 56;
constexpr int kPlainRow = 36;
constexpr int kDivider = 9;

// An icon, a letter or a subtitle makes a row 56 px high, a title alone 36, and a divider adds 9:
// a badge row with a divider takes 65. heightForWidth() sums these and paintEvent() steps by them,
// so new row content that needs more room must be counted here, or rows overlap.
int rowHeight(const ReportRow& row)
{
    const bool tall = !row.icon.isEmpty() || !row.letter.isEmpty() || !row.subtitle.isEmpty();
    return (tall ? kRowWithBadge : kPlainRow) + (row.dividerBefore ? kDivider : 0);
}

QColor badgeColor(BadgeTint tint)
{
    switch (tint) {
    case BadgeTint::cash:
        return accentColor(Accent::green);
    case BadgeTint::card:
    case BadgeTint::staff:
        return accentColor(Accent::blue);
    case BadgeTint::special:
        return accentColor(Accent::purple);
    case BadgeTint::neutral:
        // Leaves the switch for the grey below. There is no default label, so a compiler that
        // checks enum switches can point out a tint added later.
        break;
    }
    return accentColor(Accent::grey);
}

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::positive:
        return accentColor(Accent::green);
    case Tone::negative:
        return accentColor(Accent::red);
    case Tone::special:
        return accentColor(Accent::purple);
    case Tone::normal:
        break;
    }
    return theme::color(ColorRole::Text);
}

}  // namespace

// --- ReportSectionCard ---------------------------------------------------------------------

ReportSectionCard::ReportSectionCard(QWidget* parent) : QWidget(parent)
{
    // Fixed keeps a layout from stretching or squeezing the card away from the height its rows add
    // up to.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ReportSectionCard::setRows(std::vector<ReportRow> rows, bool tinted)
{
    if (rows == m_rows && tinted == m_tinted)
        return;
    m_rows = std::move(rows);
    m_tinted = tinted;
    // Other rows can mean another height, which the parent layout learns only through
    // updateGeometry(); update() alone would paint the new rows into the old height.
    updateGeometry();
    update();
}

// The width does not matter because long texts are elided, not wrapped. With 8 px above and below,
// two plain rows and one badge row give 16 + 36 + 36 + 56 = 144.
int ReportSectionCard::heightForWidth(int) const
{
    int h = 2 * 8;
    for (const ReportRow& row : m_rows)
        h += rowHeight(row);
    return h;
}

void ReportSectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inwards puts the 1 px outline on pixel centres, so that it stays sharp and is
    // not cut at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (m_tinted) {
        const QColor accent = accentColor(Accent::blue);
        p.fillPath(path, theme::tint(ColorRole::Card, accent, 10));
        p.setPen(QPen(material::withOpacity(accent, 40), 1));
    } else {
        p.fillPath(path, theme::color(ColorRole::Card));
        p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    }
    p.drawPath(path);

    int y = 8;
    for (const ReportRow& row : m_rows) {
        if (row.dividerBefore) {
            p.setPen(QPen(theme::color(ColorRole::Outline), 1));
            // Runs through the middle of the 9 px band that the divider takes above its row.
            p.drawLine(QPointF(kPad, y + 4.5), QPointF(width() - kPad, y + 4.5));
            y += kDivider;
        }
        // y has already passed the divider, so its 9 px come off here; otherwise they would count
        // twice and push the row's content down.
        const int h = rowHeight(row) - (row.dividerBefore ? kDivider : 0);
        int left = kPad;
        if (!row.icon.isEmpty() || !row.letter.isEmpty()) {
            paintBadge(p, QRect(left, y + (h - kBadge) / 2, kBadge, kBadge), badgeColor(row.tint), row.icon, row.letter, font());
            left += kBadge + 12;
        }
        const QFont valueFont = pixelFont(font(), row.bold ? 16 : 15, row.bold ? QFont::Bold : QFont::DemiBold);
        const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(row.value);
        // The value is placed first, at its full width against the right edge. The title and
        // subtitle get what is left, so they give way before an amount does.
        const QRect valueRect(width() - kPad - valueWidth, y, valueWidth, h);
        p.setFont(valueFont);
        p.setPen(toneColor(row.tone));
        p.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter, row.value);

        // On a card 480 wide, a value of 80 starts at 384 and text after a badge at 16 + 36 + 12 =
        // 64, which leaves 384 - 12 - 64 = 308. The lower bound of 0 covers a value that takes up
        // the whole row.
        const int textWidth = qMax(0, valueRect.left() - 12 - left);
        const QFont titleFont = pixelFont(font(), 15, row.bold ? QFont::Bold : QFont::Medium);
        p.setFont(titleFont);
        p.setPen(theme::color(ColorRole::Text));
        const QString title = QFontMetrics(titleFont).elidedText(row.title, Qt::ElideRight, textWidth);
        if (row.subtitle.isEmpty()) {
            p.drawText(QRect(left, y, textWidth, h), Qt::AlignLeft | Qt::AlignVCenter, title);
        } else {
            // Title and subtitle meet at the row's middle: in a 56 px row the title stands on y +
            // 28 and the subtitle starts at y + 29.
            p.drawText(QRect(left, y + h / 2 - 20, textWidth, 20), Qt::AlignLeft | Qt::AlignBottom, title);
            const QFont subFont = pixelFont(font(), 13, QFont::Normal);
            p.setFont(subFont);
            p.setPen(theme::color(ColorRole::TextMuted));
            p.drawText(QRect(left, y + h / 2 + 1, textWidth, 18), Qt::AlignLeft | Qt::AlignTop,
                       QFontMetrics(subFont).elidedText(row.subtitle, Qt::ElideRight, textWidth));
        }
        y += h;
    }
}

// --- ClosingReportView ---------------------------------------------------------------------

ClosingReportView::ClosingReportView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("closingReport"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(buildHeader());
    v->addWidget(buildRevenueCard());
    v->addWidget(buildCancellations());
    // The order here is the order on screen and in shownSections(). setReport() looks for exactly
    // these keys, so a model section with another key is not shown until it gets an entry here.
    const std::pair<const char*, const char*> sections[] = {
        {"payments", "Zahlungsarten"}, {"vouchers", "Gutscheine"}, {"taxes", "Steuerübersicht"}, {"cash", "Kassen-Soll"},
        {"staff", "Personal"},         {"special", "Sonderbuchungen"}, {"categories", "Kategorien"}};
    for (const auto& [key, heading] : sections) {
        // Only the cash section gets a note label. qstrcmp() compares the characters, where ==
        // would compare two addresses.
        m_sections.push_back(buildSection(QString::fromLatin1(key), QString::fromUtf8(heading), qstrcmp(key, "cash") == 0));
        v->addWidget(m_sections.back().block);
    }
    v->addStretch(1);
    QWidget* holder = centred(column, 760, QMargins(16, 16, 16, 24));
    setWidget(holder);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches background filling on for the widget it is given, so this
    // has to come after it.
    holder->setAutoFillBackground(false);
}

QWidget* ClosingReportView::buildHeader()
{
    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(4, 0, 0, 0);
    h->setSpacing(12);
    auto* icon = new QLabel(icons::glyph("summarize"));
    icon->setFont(icons::font(28));
    theme::setTextRole(icon, ColorRole::Accent);
    h->addWidget(icon);
    m_title = textLabel(QString(), 20, QFont::Bold, ColorRole::Text, "reportTitle");
    h->addWidget(m_title, 1);
    QToolButton* print = appBarButton("print", QStringLiteral("Bon drucken"), "reportPrint");
    // The view knows no closing id; it passes the click on and leaves it to the owner what to
    // print.
    connect(print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(); });
    h->addWidget(print);
    return header;
}

QWidget* ClosingReportView::buildRevenueCard()
{
    auto* card = new CardPanel;
    card->setObjectName(QStringLiteral("reportRevenue"));
    card->setAccent(Accent::green);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(4);
    v->addWidget(textLabel(QStringLiteral("Bruttoumsatz"), 13, QFont::DemiBold, ColorRole::Success, "reportGrossLabel"));
    m_gross = textLabel(QString(), 34, QFont::Bold, ColorRole::Success, "reportGross");
    v->addWidget(m_gross);
    v->addSpacing(10);
    auto* heroes = new QWidget;
    auto* flow = new FlowLayout(heroes);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(24);
    flow->setRowSpacing(8);
    const char* names[] = {"reportNet", "reportTax", "reportInvoices", "reportAverage"};
    const char* labels[] = {"Netto", "MwSt", "Rechnungen", "Ø Bon"};
    // Names, labels and tiles share one index, and setReport() fills the tiles by that index from
    // the model's heroes, taking just the value. The model therefore has to list them in this
    // order, or a figure lands under the wrong label.
    for (size_t i = 0; i < m_heroes.size(); ++i) {
        m_heroes[i] = new FigureTile(QString::fromUtf8(labels[i]), std::nullopt, names[i]);
        m_heroes[i]->setMinimumWidth(120);
        flow->addWidget(m_heroes[i]);
    }
    v->addWidget(heroes);
    return card;
}

QWidget* ClosingReportView::buildCancellations()
{
    m_cancelBox = new CardPanel;
    m_cancelBox->setObjectName(QStringLiteral("reportCancellations"));
    m_cancelBox->setAccent(Accent::red);
    auto* h = new QHBoxLayout(m_cancelBox);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(10);
    auto* icon = new QLabel(icons::glyph("cancel"));
    icon->setFont(icons::font(22));
    theme::setTextRole(icon, ColorRole::Danger);
    h->addWidget(icon);
    m_cancelText = textLabel(QString(), 15, QFont::DemiBold, ColorRole::Danger, "reportCancellationsText");
    h->addWidget(m_cancelText, 1);
    m_cancelBox->hide();
    return m_cancelBox;
}

// The caller must put the returned block into a layout, which gives it a parent. The block stays
// hidden until setReport() finds its key in a model, and note stays null unless withNote is set.
ClosingReportView::Section ClosingReportView::buildSection(const QString& key, const QString& heading, bool withNote)
{
    Section s;
    s.key = key;
    s.block = new QWidget;
    s.block->setObjectName(QStringLiteral("reportSection-") + key);
    auto* v = new QVBoxLayout(s.block);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(8);
    v->addWidget(sectionHeading(heading, "reportSectionHeading"));
    s.card = new ReportSectionCard;
    s.card->setObjectName(QStringLiteral("reportCard-") + key);
    v->addWidget(s.card);
    if (withNote) {
        auto* note = new QWidget;
        auto* h = new QHBoxLayout(note);
        h->setContentsMargins(4, 0, 4, 0);
        h->setSpacing(8);
        auto* icon = new QLabel(icons::glyph("info_outline"));
        icon->setFont(icons::font(18));
        theme::setTextRole(icon, ColorRole::TextMuted);
        h->addWidget(icon, 0, Qt::AlignTop);
        s.note = textLabel(QString(), 13, QFont::Normal, ColorRole::TextMuted, "reportNote");
        s.note->setWordWrap(true);
        h->addWidget(s.note, 1);
        v->addWidget(note);
    }
    s.block->hide();
    return s;
}

// Can be called again with another closing: titles, figures and cancellations are overwritten each
// time, and each section is looked up anew by its key.
void ClosingReportView::setReport(const closing::ClosingReportModel& model)
{
    m_title->setText(model.title);
    m_gross->setText(model.grossRevenue);
    for (size_t i = 0; i < m_heroes.size(); ++i)
        m_heroes[i]->setValue(model.heroes[i].second);
    m_cancelBox->setVisible(model.cancellations.has_value());
    m_cancelText->setText(model.cancellations.value_or(QString()));
    for (Section& s : m_sections) {
        const auto it = std::find_if(model.sections.begin(), model.sections.end(),
                                     [&](const closing::ReportSection& m) { return m.key == s.key; });
        if (it == model.sections.end()) {
            // The card keeps its earlier rows while hidden, so shownSections() tells whether what
            // section() returns belongs to the current report.
            s.block->hide();
            continue;
        }
        s.card->setRows(it->rows, it->tinted);
        if (s.note)
            s.note->setText(it->note);
        s.block->show();
    }
}

QString ClosingReportView::title() const { return m_title->text(); }
QString ClosingReportView::grossRevenue() const { return m_gross->text(); }

std::vector<QString> ClosingReportView::heroValues() const
{
    std::vector<QString> values;
    for (const FigureTile* tile : m_heroes)
        values.push_back(tile->value());
    return values;
}

std::optional<QString> ClosingReportView::cancellations() const
{
    // isVisibleTo() asks whether the box would show if the scrolled widget did. The answer thus
    // holds while the view is off screen, where isVisible() would be false.
    return m_cancelBox->isVisibleTo(widget()) ? std::optional<QString>(m_cancelText->text()) : std::nullopt;
}

QStringList ClosingReportView::shownSections() const
{
    QStringList keys;
    for (const Section& s : m_sections)
        if (s.block->isVisibleTo(widget()))
            keys << s.key;
    return keys;
}

// Returns the card even while its section is hidden, and null for a key that is not in the
// constructor's table.
const ReportSectionCard* ClosingReportView::section(const QString& key) const
{
    for (const Section& s : m_sections)
        if (s.key == key)
            return s.card;
    return nullptr;
}

}  // namespace vpos
