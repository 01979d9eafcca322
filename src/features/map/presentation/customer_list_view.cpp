/*
 * Turns the seats of a customer section into searchable cards and reports taps and long presses
 * with the seat id. setSeats() joins each seat with its open cart into a plain content and keeps
 * the full list; render() filters that list by the search text and hands the result to the card
 * column. Typing runs render() again on the kept list, so a search needs neither seats nor map.
 * Cards are reused between renders and paint whatever content they hold at the time.
 */
#include "features/map/presentation/customer_list_view.h"

#include "features/map/models/table_map_rules.h"
#include "features/map/presentation/amount_text.h"
#include "features/map/presentation/seat_actions.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_text_field.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

bool matchesCustomerSearch(const QString& name, const QString& search)
{
    // Only the case is ignored: "MAY" finds "Mayer", but "may " with a blank at its end does not.
    return search.isEmpty() || name.toLower().contains(search.toLower());
}

// --- a card --------------------------------------------------------------------------

CustomerCard::CustomerCard(QWidget* parent) : TapCard(parent) {}

// Every render hands the shown cards their content again, so an equal one returns early and costs
// no repaint. The object name follows the seat, since a reused card may come to show another
// customer.
void CustomerCard::setContent(const Content& content)
{
    if (content == m_content)
        return;
    m_content = content;
    setObjectName(QStringLiteral("customer-") + content.seatId);
    setLongPressOffered(content.active);
    update();
}

void CustomerCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = m_content.active;
    QPainterPath path;
    const qreal border = active ? 1.5 : 1.0;
    // A pen is centred on its path, so the path moves in by half the border, 0.75 pixels for 1.5;
    // otherwise the widget's edge would cut off the outer half of the line.
    path.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
    p.fillPath(path, theme::color(active ? ColorRole::InfoContainer : ColorRole::Card));
    p.setPen(QPen(theme::color(active ? ColorRole::Accent : ColorRole::CardBorder), border));
    p.drawPath(path);

    // The badge with the person icon.
    const QColor accent = theme::color(active ? ColorRole::Accent : ColorRole::Icon);
    const QRect badge(16, (height() - 44) / 2, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(accent, 15));
    p.drawEllipse(badge);
    p.setFont(icons::font(24));
    p.setPen(accent);
    p.drawText(badge, Qt::AlignCenter, icons::glyph("person"));

    // The free right edge: arrow and pill each move it further left, and the name and detail below
    // are elided to the width that remains.
    int right = width() - 12;
    if (active) {
        p.setFont(icons::font(24));
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(right - 24, 0, 24, height()), Qt::AlignCenter, icons::glyph("chevron_right"));
        right -= 24 + 8;
        QFont bf = font();
        bf.setPixelSize(12);
        bf.setWeight(QFont::DemiBold);
        const QString label = QStringLiteral("Aktiv");
        const int bw = QFontMetrics(bf).horizontalAdvance(label) + 20;
        const QRectF pill(right - bw, height() / 2.0 - 12, bw, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(material::withOpacity(theme::color(ColorRole::Accent), 15));
        p.drawRoundedRect(pill, 12, 12);
        p.setFont(bf);
        p.setPen(theme::color(ColorRole::Accent));
        p.drawText(pill, Qt::AlignCenter, label);
        right -= bw + 12;
    }
    // QRect::right() is the last pixel inside, 16 + 44 - 1 = 59, so adding 17 gives 76, a gap of
    // 16 pixels after the badge.
    const int left = badge.right() + 17;
    QFont nf = font();
    nf.setPixelSize(16);
    nf.setBold(true);
    p.setFont(nf);
    p.setPen(theme::color(ColorRole::Text));
    const QRect nameRect(left, height() / 2 - 22, right - left, 22);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(nf).elidedText(m_content.name, Qt::ElideRight, nameRect.width()));
    QFont df = font();
    df.setPixelSize(13);
    p.setFont(df);
    p.setPen(theme::color(active ? ColorRole::Accent : ColorRole::TextMuted));
    const QRect detailRect(left, height() / 2 + 2, right - left, 20);
    p.drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(df).elidedText(m_content.detail, Qt::ElideRight, detailRect.width()));
}

// --- the list --------------------------------------------------------------------------

CustomerListView::CustomerListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customerList"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_column = new CardColumn(8);
    m_column->setObjectName(QStringLiteral("customerCards"));

    auto* header = new QWidget;
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(8);
    m_field = makeSearchField(QStringLiteral("Kunde suchen..."), "customerSearch", this, [this](const QString& text) {
        m_search = text;
        render();
    });
    hv->addWidget(m_field);
    m_results = new QLabel;
    m_results->setObjectName(QStringLiteral("customerResults"));
    QFont rf = m_results->font();
    rf.setPixelSize(13);
    m_results->setFont(rf);
    theme::setTextRole(m_results, ColorRole::TextMuted);
    m_results->hide();
    hv->addWidget(m_results);
    m_column->setHeader(header, 12);
    m_column->setEmptyFace(makeEmptyFace("person_search", QStringLiteral("Keine Kunden gefunden"), "customerEmpty"));
    v->addWidget(m_column);
    // Shows the empty face until setSeats() brings customers. It uses the results label and the
    // column, so it has to come after both are built.
    render();
}

// The contents hold all that the cards show, so neither the seat pointers nor the map are kept
// after this call. The cards follow the order of `seats`.
void CustomerListView::setSeats(const std::vector<const Seat*>& seats, const MapData& map)
{
    const tablemap::ActiveCarts carts(map);
    std::vector<CustomerCard::Content> all;
    all.reserve(seats.size());
    for (const Seat* seat : seats) {
        CustomerCard::Content c{.seatId = seat->id, .name = seat->name};
        if (const Cart* cart = carts.forSeat(seat->id)) {
            c.active = true;
            c.detail = QStringLiteral("%1 Artikel • € %2").arg(cart->items.size()).arg(formatPointAmount(cartItemsTotal(cart->items)));
        } else {
            c.detail = QStringLiteral("Kein offener Warenkorb");
        }
        all.push_back(std::move(c));
    }
    // A refresh that changes nothing visible ends here, before any card is touched; one more item
    // in a cart alters `detail` and gets through.
    if (all == m_all)
        return;
    m_all = std::move(all);
    render();
}

// Goes through the field, whose change handler sets m_search and renders; setting m_search
// directly would leave the old text in the field.
void CustomerListView::setSearch(const QString& text) { m_field->setText(text); }

void CustomerListView::render()
{
    std::vector<CustomerCard::Content> shown;
    for (const CustomerCard::Content& c : m_all)
        if (matchesCustomerSearch(c.name, m_search))
            shown.push_back(c);
    m_results->setVisible(!m_search.isEmpty());
    m_results->setText(QString::number(shown.size()) + (shown.size() == 1 ? QStringLiteral(" Ergebnis") : QStringLiteral(" Ergebnisse")));
    m_column->sync(
        m_cards, shown,
        [this] {
            auto* card = new CustomerCard;
            // Captures the card, not a seat id: the card may show another customer by the time it
            // is tapped, so the id is read from its content at that moment.
            connect(card, &TapCard::tapped, this, [this, card] { Q_EMIT customerTapped(card->content().seatId); });
            connect(card, &TapCard::longPressed, this, [this, card] {
                if (card->content().active)
                    Q_EMIT customerLongPressed(card->content().seatId);
            });
            return card;
        },
        [](CustomerCard* card, const CustomerCard::Content& content, size_t) { card->setContent(content); });
}

}  // namespace vpos
