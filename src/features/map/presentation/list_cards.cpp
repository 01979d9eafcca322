/*
 * Gives the map's lists their common parts: a card that turns mouse events into taps and long
 * presses, a scrolling column that places cards, and helpers for search fields, close buttons and
 * empty faces. A card passes its events to a SeatPress and sends on what that reports. The column
 * keeps a fixed order in one layout: header and gap, cards, empty face, and a stretch that stays
 * last.
 */
#include "features/map/presentation/list_cards.h"

#include "features/map/presentation/widgets/seat_press.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

TapCard::TapCard(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    const QString self = QStringLiteral("card");
    // The whole card is one target, so every position yields the same id and the handlers below
    // can drop it. The second function reads m_longPress when it is asked, so a later
    // setLongPressOffered() needs no new SeatPress.
    m_press = new SeatPress([self](const QPointF&) { return std::optional<QString>(self); },
                            [this](const QString&) { return m_longPress; }, this);
    connect(m_press, &SeatPress::tapped, this, [this] { Q_EMIT tapped(); });
    connect(m_press, &SeatPress::longPressed, this, [this] { Q_EMIT longPressed(); });
}

void TapCard::mousePressEvent(QMouseEvent* e)
{
    if (!m_press->press(e))
        QWidget::mousePressEvent(e);
}

void TapCard::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_press->move(e))
        QWidget::mouseMoveEvent(e);
}

void TapCard::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt sends the release to the card that was pressed even when the pointer has left it. The hit
    // test above accepts every position, so a release outside must be caught here to not count as
    // a tap.
    if (!rect().contains(e->position().toPoint())) {
        m_press->cancel();
        return;
    }
    if (!m_press->release(e))
        QWidget::mouseReleaseEvent(e);
}

// A press under way ends with the card's disappearance, so it cannot turn into a long press on a
// hidden card.
void TapCard::hideEvent(QHideEvent*) { m_press->cancel(); }

CardColumn::CardColumn(int spacing, QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cardColumnContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(spacing);
    m_column->addStretch(1);
    setWidget(content);
    // Has to follow setWidget(), which switches the content's background filling on and before
    // which there is no content to change.
    makeTransparent(this);
}

void makeTransparent(QScrollArea* area)
{
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    if (QWidget* content = area->widget())
        content->setAutoFillBackground(false);
}

void CardColumn::setHeader(QWidget* header, int gapBelow)
{
    m_header = header;
    m_column->insertWidget(0, header);
    // The layout adds its own spacing between header and first card, so the spacer holds just the
    // rest: a gap of 12 with a spacing of 8 needs 4. A gap below the spacing ends up as the
    // spacing.
    m_column->insertSpacing(1, qMax(0, gapBelow - m_column->spacing()));
    m_headerItems = 2;
}

void CardColumn::setEmptyFace(QWidget* face)
{
    m_empty = face;
    m_empty->hide();
    // Placed just before the closing stretch. Cards are inserted at m_headerItems + index, thus
    // ahead of the face: after a header and its spacer the first card takes position 2 and pushes
    // the face to 3.
    m_column->insertWidget(m_column->count() - 1, face);
}

void CardColumn::insertCard(QWidget* card, int index) { m_column->insertWidget(m_headerItems + index, card); }

void CardColumn::showEmpty(bool empty)
{
    if (m_empty)
        m_empty->setVisible(empty);
}

MaterialTextField* makeSearchField(const QString& hint, const char* objectName, QObject* context,
                                   std::function<void(const QString&)> onChange)
{
    auto* field = new MaterialTextField;
    field->setObjectName(QString::fromLatin1(objectName));
    field->setHint(hint);
    field->setLeadingIcon(QStringLiteral("search"));
    QObject::connect(field, &MaterialTextField::textChanged, context, [field, onChange = std::move(onChange)](const QString& text) {
        field->setTrailingIcon(text.isEmpty() ? QString() : QStringLiteral("close"));
        onChange(text);
    });
    // Clearing goes through the field's text, so the handler above removes the button and tells
    // `onChange` about the empty text.
    QObject::connect(field, &MaterialTextField::trailingClicked, context, [field] { field->setText({}); });
    return field;
}

QToolButton* makeDialogCloseButton(OverlayDialog* dialog, const char* objectName)
{
    auto* close = new QToolButton;
    close->setObjectName(QString::fromLatin1(objectName));
    close->setProperty("appBarButton", true);
    close->setText(icons::glyph("close"));
    close->setFont(icons::font(24));
    close->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    close->setAccessibleName(QStringLiteral("Schließen"));
    QObject::connect(close, &QToolButton::clicked, dialog, [dialog] { dialog->done(Overlay::Rejected); });
    return close;
}

QWidget* makeEmptyFace(const char* icon, const QString& text, const char* objectName, QLabel** textLabel)
{
    auto* face = new QWidget;
    face->setObjectName(QString::fromLatin1(objectName));
    auto* v = new QVBoxLayout(face);
    v->setContentsMargins(16, 48, 16, 48);
    v->setSpacing(12);
    auto* glyph = new QLabel(icons::glyph(icon));
    glyph->setFont(icons::font(64));
    glyph->setAlignment(Qt::AlignCenter);
    theme::setTextRole(glyph, ColorRole::TextFaint);
    v->addWidget(glyph);
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Text"));
    QFont f = label->font();
    f.setPixelSize(16);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    theme::setTextRole(label, ColorRole::TextMuted);
    v->addWidget(label);
    if (textLabel)
        *textLabel = label;
    return face;
}

}  // namespace vpos
