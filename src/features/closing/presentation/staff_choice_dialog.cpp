/*
 * Offers a branch's staff as tick rows inside a dialog that shows one of four faces: a spinner, a
 * failure text, a text for an empty list, or the rows. The constructor builds all faces and
 * buttons first and then watches the staff provider, whose state picks the face; a loaded list
 * goes through render, which pairs rows and members by index. The ticks live in m_chosen alone. A
 * row only displays its tick and reports a tap, toggle then changes m_chosen and writes the result
 * back to the rows.
 */
#include "features/closing/presentation/staff_choice_dialog.h"

#include "core/error/exceptions.h"
#include "core/providers/staff_provider.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/closing/presentation/closing_widgets.h"
#include "features/map/presentation/list_cards.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vpos {

namespace {
constexpr LogCategory lcChoice("ShiftClosureScreen");
}  // namespace

StaffCheckRow::StaffCheckRow(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(theme::kTouchTarget + 4);
    setCursor(Qt::PointingHandCursor);
}

void StaffCheckRow::set(const QString& name, bool checked)
{
    // Both render and toggle write rows whether or not they changed, so equal content returns here
    // and only the rows that differ repaint.
    if (name == m_name && checked == m_checked)
        return;
    m_name = name;
    m_checked = checked;
    update();
}

void StaffCheckRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row does nothing, so a finger can slide off to cancel. The tick is not
    // flipped here; it changes when the dialog answers the signal by calling set.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT toggled();
}

void StaffCheckRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(8, (height() - 22) / 2, 22, 22);
    const QColor accent = theme::color(ColorRole::Accent);
    if (m_checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(box, 4, 4);
        p.setFont(icons::font(18));
        p.setPen(theme::color(ColorRole::OnAccent));
        p.drawText(box, Qt::AlignCenter, icons::glyph("check"));
    } else {
        p.setPen(QPen(theme::color(ColorRole::TextMuted), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 pixel pen draws one pixel to each side of its path. Pulling the path in by 1 keeps
        // the outline inside the box, as large as the filled one.
        p.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 3, 3);
    }
    QFont f = font();
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(theme::color(ColorRole::Text));
    // QRect::right() is left + width - 1, here 29. In a row 360 wide the text starts at 45 and is
    // 360 - 29 - 24 = 307 wide, ending 8 pixels before the edge.
    const QRect text(box.right() + 16, 0, width() - box.right() - 24, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(m_name, Qt::ElideRight, text.width()));
}

StaffChoiceDialog::StaffChoiceDialog(QWidget* context, const QString& branchId, QStringList preselected)
    : AlertDialog(context, QStringLiteral("Zwischenabschluss erstellen")), m_chosen(std::move(preselected))
{
    setObjectName(QStringLiteral("staffChoiceDialog"));
    setCardWidth(760);

    m_faces = new QStackedWidget;
    m_loading = new QWidget;
    m_loading->setFixedHeight(120);
    auto* spinner = new QVBoxLayout(m_loading);
    spinner->addWidget(new LoadingIndicator(m_loading), 0, Qt::AlignCenter);
    // The first widget added to a QStackedWidget becomes its current one, so the spinner shows
    // until the provider reports something else.
    m_faces->addWidget(m_loading);

    auto message = [](const QString& text, const char* name) {
        QLabel* label = closing_ui::textLabel(text, 15, QFont::Normal, ColorRole::TextMuted, name);
        label->setWordWrap(true);
        return label;
    };
    m_failed = message(QStringLiteral("Mitarbeiter konnten nicht geladen werden."), "staffChoiceFailed");
    m_faces->addWidget(m_failed);
    m_empty = message(QStringLiteral("Keine Mitarbeiter vorhanden."), "staffChoiceEmpty");
    m_faces->addWidget(m_empty);

    m_list = new QWidget;
    auto* v = new QVBoxLayout(m_list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(message(QStringLiteral("Mitarbeiter für den Abschluss auswählen:"), "staffChoicePrompt"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("staffChoiceList"));
    scroll->setFixedHeight(240);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHolder = new QWidget;
    auto* rows = new QVBoxLayout(m_rowsHolder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The stretch stays the last item and takes the spare height, which keeps a short list at the
    // top. New rows have to go in before it.
    rows->addStretch(1);
    scroll->setWidget(m_rowsHolder);
    makeTransparent(scroll);
    v->addWidget(scroll);
    m_faces->addWidget(m_list);
    content()->addWidget(m_faces);

    addAction(QStringLiteral("Abbrechen"), Rejected)->setObjectName(QStringLiteral("staffChoiceCancel"));
    addAction(QStringLiteral("Ohne Bondruck abschließen"), kWithoutPrint)->setObjectName(QStringLiteral("staffChoiceWithoutPrint"));
    addAction(QStringLiteral("Abschließen & Bondrucken"), kWithPrint, true)->setObjectName(QStringLiteral("staffChoiceWithPrint"));

    // Read afresh: a PIN or a member added on the back end since counts now.
    auto& container = state::container();
    container.invalidate(staffProvider(branchId));
    container.watch(staffProvider(branchId), this, [this](const state::AsyncValue<std::vector<StaffMember>>& staff) {
        // value() is read only once loading and error are ruled out. The callback may run again
        // for a later state, so each branch can be repeated without building the faces anew.
        if (staff.isLoading()) {
            showFace(m_loading);
        } else if (staff.hasError()) {
            lcChoice(QStringLiteral("❌ Staff list: ") + errorText(staff.error()));
            showFace(m_failed);
        } else {
            render(staff.value());
        }
    });
}

void StaffChoiceDialog::showFace(QWidget* face)
{
    if (m_faces->currentWidget() != face)
        m_faces->setCurrentWidget(face);
}

void StaffChoiceDialog::render(const std::vector<StaffMember>& staff)
{
    // The copy has to be replaced before the rows are synced, because a tap finds its member by
    // the row's position in m_staff.
    m_staff = staff;
    syncTiles(
        m_rows, m_staff,
        [this] {
            auto* row = new StaffCheckRow;
            auto* layout = static_cast<QVBoxLayout*>(m_rowsHolder->layout());
            // The new row is not in m_rows yet, so its size is the next free place: with three
            // rows the index is 3, right before the stretch.
            layout->insertWidget(int(m_rows.size()), row);
            // Captures the row and not a member id: rows are reused, and after a reload the same
            // row can stand for another member. The member is looked up at the moment of the tap.
            connect(row, &StaffCheckRow::toggled, this, [this, row] {
                if (const StaffMember* member = closing_ui::itemOf(m_rows, m_staff, row))
                    toggle(member->id);
            });
            return row;
        },
        [this](StaffCheckRow* row, const StaffMember& member, size_t i) {
            row->setObjectName(QStringLiteral("staffChoice-") + member.id);
            // The tick comes from m_chosen and not from the row's former state, so it follows the
            // member when a reload changes the order.
            row->set(member.fullName(), m_chosen.contains(member.id));
            Q_UNUSED(i);
        });
    showFace(m_staff.empty() ? static_cast<QWidget*>(m_empty) : m_list);
}

void StaffChoiceDialog::toggle(const QString& staffId)
{
    // Ticking again moves a member to the end: with A and B chosen, unticking and ticking A leaves
    // B, A. This also works before the list has loaded, when there are no rows to refresh.
    if (m_chosen.contains(staffId))
        m_chosen.removeAll(staffId);
    else
        m_chosen.append(staffId);
    for (size_t i = 0; i < m_rows.size() && i < m_staff.size(); ++i)
        m_rows[i]->set(m_staff[i].fullName(), m_chosen.contains(m_staff[i].id));
}

}  // namespace vpos
