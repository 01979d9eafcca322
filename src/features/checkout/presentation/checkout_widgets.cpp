/*
 * Paints the payment chip and the toggle by hand in theme colours, and builds the receipt line and
 * split payment row from labels, fields and buttons. Owners push data in through setters such as
 * setFace, setLine and setEntry, which compare it with what is already held before touching the
 * widget. User input travels back as signals, and the split row tags its own with the index it was
 * last given. The split row also remembers the amount its field stands for, so that an update
 * caused by typing does not rewrite the text under the cursor.
 */
#include "features/checkout/presentation/checkout_widgets.h"

#include "features/checkout/presentation/checkout_format.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

namespace {

// Works on a copy of the widget's font, so family and other traits stay while size and weight
// change. PaymentChip calls it with the same values for measuring and for painting, which keeps
// the label's width equal in both.
QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// A drop-down whose arrow is the icon font's, in the theme's colour (the
// style sheet gives the box its face and leaves the arrow to us).
class MethodComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The base class paints first and the arrow goes on top; the other way round the box would
    // cover it. The icon sits 6 px from the right edge and is centred in height: in a 48 px high
    // box its top is at (48 - 24) / 2 = 12.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        const int size = 24;
        const QColor colour = theme::color(isEnabled() ? ColorRole::Icon : ColorRole::TextFaint);
        p.drawPixmap(width() - size - 6, (height() - size) / 2, icons::pixmap("arrow_drop_down", colour, size));
    }
};

}  // namespace

// --- PaymentChip ----------------------------------------------------------------

PaymentChip::PaymentChip(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // With a fixed policy the layout gives the chip exactly its sizeHint(), so whatever changes
    // that hint must also call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PaymentChip::setFace(const QString& iconName, const QString& label, bool isDefault)
{
    if (iconName == m_icon && label == m_label && isDefault == m_default)
        return;
    m_icon = iconName;
    m_label = label;
    m_default = isDefault;
    setAccessibleName(label);
    // Label and tick both count in sizeHint(), so the layout has to ask for the size again;
    // update() alone would repaint the new face at the old width.
    updateGeometry();
    update();
}

void PaymentChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // A repaint is enough here, because selection changes only colours and border width, neither
    // of which enters sizeHint().
    update();
}

QSize PaymentChip::sizeHint() const
{
    const QFontMetrics label(pixelFont(font(), 14, QFont::DemiBold));
    // Left margin, icon, gap, label, right margin. A label 60 px wide gives 16 + 20 + 10 + 60 + 16
    // = 122, and the tick adds its gap and badge for 150. paintEvent() places things by the same
    // numbers, so both must change together.
    int width = 16 + 20 + 10 + label.horizontalAdvance(m_label) + 16;
    if (m_default)
        width += 6 + 22;
    return {width, 48};
}

void PaymentChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is drawn centred on the path, so half of a 2 px pen lies outside it. The inset
    // of 1 px keeps that half within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    const QColor fill = m_selected ? theme::color(ColorRole::AccentSoft) : theme::color(ColorRole::Card);
    p.fillPath(path, fill);
    // Laid over the fill, so a selected chip also reacts to the pointer. Pressed is asked first
    // because a chip held down is normally under the mouse as well.
    if (isDown() || underMouse())
        p.fillPath(path, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Hover));
    p.setPen(QPen(m_selected ? theme::color(ColorRole::Accent) : theme::color(ColorRole::CardBorder), m_selected ? 2 : 1));
    p.drawPath(path);

    const QColor ink = m_selected ? theme::color(ColorRole::OnAccentSoft) : theme::color(ColorRole::Text);
    const int iconSize = 20;
    // The target rectangle fixes the icon at 20 logical pixels; the device pixel ratio is handed
    // over for the pixmap itself.
    p.drawPixmap(QRect(16, (height() - iconSize) / 2, iconSize, iconSize),
                 icons::pixmap(m_icon.toStdString(), ink, iconSize, devicePixelRatioF()));
    const QFont labelFont = pixelFont(font(), 14, QFont::DemiBold);
    p.setFont(labelFont);
    p.setPen(ink);
    const int labelX = 16 + iconSize + 10;
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(m_label);
    p.drawText(QRect(labelX, 0, labelWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    if (m_default) {
        // Starts 6 px after the label. With a 60 px label that is 46 + 60 + 6 = 112, so the badge
        // ends at 134 and leaves the 16 px right margin of a 150 px chip.
        const QRectF badge(labelX + labelWidth + 6, (height() - 18) / 2.0, 22, 18);
        QColor badgeFill = theme::color(ColorRole::Accent);
        // 38 of 255 is about 15 % opacity, which tints the chip's fill and leaves the solid accent
        // colour to the tick.
        badgeFill.setAlpha(38);
        QPainterPath badgePath;
        badgePath.addRoundedRect(badge, 6, 6);
        p.fillPath(badgePath, badgeFill);
        p.setPen(theme::color(ColorRole::Accent));
        p.setFont(pixelFont(font(), 11, QFont::Bold));
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("✓"));
    }
}

// --- ToggleSwitch ----------------------------------------------------------------

ToggleSwitch::ToggleSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    // Being checkable makes the base class flip the state on a click; the painting below only
    // reads isChecked(). The title is kept as the button's own text.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {QFontMetrics(pixelFont(font(), 15)).horizontalAdvance(text()) + 16 + 48, 44};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(pixelFont(font(), 15, QFont::Medium));
    p.setPen(theme::color(isEnabled() ? ColorRole::Text : ColorRole::TextFaint));
    // The title's area ends 56 px before the right edge and the track starts at 48 px, which
    // leaves a gap of 8 px.
    p.drawText(rect().adjusted(0, 0, -56, 0), Qt::AlignVCenter | Qt::AlignLeft, text());

    // The track is 44 px wide and ends 4 px before the widget's edge. The corner radius of 12 used
    // below is half its height, so its ends are half circles.
    const QRectF track(width() - 48, (height() - 24) / 2.0, 44, 24);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 12, 12);
    p.fillPath(trackPath, isChecked() ? theme::color(ColorRole::Accent) : theme::color(ColorRole::Disabled));
    const qreal knob = 18;
    // The 18 px knob keeps 3 px to the track on each side: its left edge is 3 px into the track
    // when off and 44 - 18 - 3 = 23 px when on.
    const qreal x = isChecked() ? track.right() - knob - 3 : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : theme::color(ColorRole::Surface));
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

// --- TapFrame ----------------------------------------------------------------------

void TapFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is relative to the frame, so a press that is dragged off and released outside
    // emits nothing, and neither does another mouse button.
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// --- ReceiptLineTile ---------------------------------------------------------------

ReceiptLineTile::ReceiptLineTile(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("checkoutLine"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("checkoutLineName"));
    // A long name wraps to more lines in the stretching column, while the total stays level with
    // the first line through its top alignment.
    m_name->setWordWrap(true);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("checkoutLineTotal"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignTop);
    top->addWidget(m_name, 1);
    top->addWidget(m_total, 0, Qt::AlignTop);
    column->addLayout(top);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("checkoutLineDetail"));
    column->addWidget(m_detail);
    m_sides = new QLabel(this);
    m_sides->setObjectName(QStringLiteral("checkoutLineSides"));
    // setLine() builds this text as HTML, so whatever comes from the cart must be escaped there
    // before it is inserted.
    m_sides->setTextFormat(Qt::RichText);
    m_sides->setWordWrap(true);
    column->addWidget(m_sides);
}

void ReceiptLineTile::setLine(const CartItem& line, bool compact)
{
    // m_line is empty until the first call and an empty optional equals no line, so the first call
    // fills the labels even for a default-made item.
    if (m_line == line && m_compact == compact)
        return;
    m_line = line;
    m_compact = compact;
    // The compact form hides the detail label, so the quantity moves in front of the name: three
    // of "Suppe" reads "3x  Suppe".
    m_name->setText(compact ? QString::number(line.quantity) + QStringLiteral("x  ") + line.productName : line.productName);
    m_total->setText(checkout::moneyText(lineTotalCents(line)));
    m_detail->setText(QString::number(line.quantity) + QStringLiteral("x à ") + checkout::moneyText(centsFromEuros(line.price)));
    m_detail->setVisible(!compact);

    QStringList rows;
    if (line.sides) {
        for (const CartItemSide& side : *line.sides) {
            const Cents price = centsFromEuros(side.price);
            // Sign and amount are split: a side at -50 cents shows "−" and the text for 50, and a
            // free one shows "+". The three-argument arg() fills all places in one pass, so a "%1"
            // within a side's name stays as it is.
            rows << QStringLiteral("&nbsp;&nbsp;&nbsp;%1 %2 <span style='float:right'>%3</span>")
                        .arg(price < 0 ? QStringLiteral("−") : QStringLiteral("+"), side.name.toHtmlEscaped(),
                             checkout::moneyText(price < 0 ? -price : price));
        }
    }
    if (line.notes && !line.notes->trimmed().isEmpty())
        rows << QStringLiteral("&nbsp;&nbsp;&nbsp;✎ <i>%1</i>").arg(line.notes->toHtmlEscaped());
    m_sides->setText(rows.join(QStringLiteral("<br>")));
    // An empty label would still take up room and spacing in the column, so it is hidden when
    // there is neither a side nor a note.
    m_sides->setVisible(!compact && !rows.isEmpty());
}

// --- SplitEntryRow --------------------------------------------------------------------

SplitEntryRow::SplitEntryRow(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_method = new MethodComboBox(this);
    m_method->setObjectName(QStringLiteral("splitMethod"));
    m_method->setPlaceholderText(QStringLiteral("Zahlungsart"));
    m_method->setMinimumHeight(48);
    m_amount = new MaterialTextField(this);
    m_amount->setObjectName(QStringLiteral("splitAmount"));
    m_amount->setLabel(QStringLiteral("Betrag"));
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_half = new MaterialButton(QStringLiteral("50%"), this);
    m_half->setObjectName(QStringLiteral("splitHalf"));
    m_half->setVariant(MaterialButton::Variant::Outlined);
    m_half->setColorRole(ColorRole::Accent);
    m_half->setVerticalPadding(12);
    m_half->setFontPixelSize(14);
    m_remove = new MaterialButton(QString(), this);
    m_remove->setObjectName(QStringLiteral("splitRemove"));
    m_remove->setVariant(MaterialButton::Variant::Text);
    m_remove->setIconName(QStringLiteral("delete"));
    m_remove->setColorRole(ColorRole::Danger);
    m_remove->setAccessibleName(QStringLiteral("Entfernen"));
    // Narrow buttons leave the amount field room for its label.
    m_half->setFixedWidth(64);
    m_remove->setFixedWidth(44);
    row->addWidget(m_method, 3);
    row->addWidget(m_amount, 2);
    row->addWidget(m_half);
    row->addWidget(m_remove);

    // activated comes only from the user's choice, not from setCurrentIndex(). The handlers read
    // m_index when they fire, so a row that setEntry() has given another index reports the new
    // one.
    connect(m_method, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && size_t(i) < m_methodIds.size())
            Q_EMIT methodChosen(m_index, m_methodIds[size_t(i)]);
    });
    connect(m_amount, &MaterialTextField::textChanged, this, [this](const QString& text) {
        // Unreadable counts as 0; the field keeps what was typed.
        const Cents amount = parseEuroInput(text).value_or(0);
        // Noted before the signal goes out: if a listener answers with setEntry() and the same
        // amount, the comparison there finds no change and leaves the half-typed text alone.
        m_shownAmount = amount;
        Q_EMIT amountTyped(m_index, amount);
    });
    connect(m_half, &QAbstractButton::clicked, this, [this] { Q_EMIT halfPressed(m_index); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removePressed(m_index); });
}

void SplitEntryRow::setEntry(int index, const PaymentSplitEntry& entry, const std::vector<PaymentMethod>& methods,
                             bool removable)
{
    m_index = index;
    setObjectName(QStringLiteral("splitRow-%1").arg(index));

    std::vector<QString> ids;
    for (const PaymentMethod& method : methods)
        ids.push_back(method.id);
    // The order counts in this comparison, so a reordered list is refilled too. m_methodIds must
    // match the items one to one, since the handler above looks up the chosen id by position.
    if (ids != m_methodIds) {
        // Clearing and filling can move the current index, and the blocker keeps that from being
        // signalled. The right index is set further down.
        const QSignalBlocker quiet(m_method);
        m_method->clear();
        for (const PaymentMethod& method : methods)
            m_method->addItem(method.name);
        m_methodIds = std::move(ids);
    }
    // Stays -1 when the part has no method yet or one that is not on offer; the box then shows its
    // placeholder.
    int current = -1;
    for (size_t i = 0; i < m_methodIds.size(); ++i) {
        if (entry.paymentMethod && entry.paymentMethod->id == m_methodIds[i])
            current = int(i);
    }
    if (m_method->currentIndex() != current) {
        const QSignalBlocker quiet(m_method);
        m_method->setCurrentIndex(current);
    }

    // A new text only when the amount changed from outside the field.
    if (m_shownAmount != entry.amount) {
        // A new row holds no amount, so its first call gets here even for 0, which is shown as an
        // empty field. As the blocker also silences the handler that normally notes the amount, it
        // is noted by hand. 1250 cents become "12.50".
        m_shownAmount = entry.amount;
        const QSignalBlocker quiet(m_amount);
        m_amount->setText(entry.amount > 0 ? QString::number(eurosFromCents(entry.amount), 'f', 2) : QString());
    }
    m_remove->setEnabled(removable);
}

}  // namespace vpos
