/*
 * Builds a popup list of choices and a calendar dialog, both awaited as coroutines. A menu entry
 * closes the overlay with its index plus one, and choose() takes the one off again. place() puts
 * the panel under its anchor and keeps it inside the window. The date picker copies the selected
 * day into shared storage as it changes, because the calendar can no longer be asked once exec()
 * has completed.
 */
#include "features/map/presentation/choice_menu.h"

#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

namespace {

// An entry: its mark (filled in the primary colour for the current choice) and text.
class ChoiceEntry : public QAbstractButton {
public:
    ChoiceEntry(const QString& text, bool current, QWidget* parent) : QAbstractButton(parent), m_current(current)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // The fixed policy holds a row at the 48 pixels of sizeHint(), while its width stretches
        // to the panel.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Measured in the current entry's weight, so that no entry is cut when it is the current one.
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        // Left margin, mark, gap, text, and 24 at the right. paintEvent() keeps only 16 free
        // there, so the text has 8 pixels to spare. A text 100 pixels wide gives 176.
        return {16 + 24 + 12 + QFontMetrics(f).horizontalAdvance(text()) + 24, 48};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(path, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Hover));
        }
        p.setFont(icons::font(22));
        p.setPen(theme::color(m_current ? ColorRole::Primary : ColorRole::Icon));
        p.drawText(QRect(16, 0, 24, height()), Qt::AlignCenter,
                   icons::glyph(m_current ? "radio_button_checked" : "radio_button_unchecked"));
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(m_current ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(rect().adjusted(16 + 24 + 12, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    // paintEvent() reads underMouse() for the hover fill, so entering and leaving must each ask
    // for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    bool m_current;
};

class MenuPanel : public QWidget {
public:
    explicit MenuPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("choiceMenuPanel")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, theme::color(ColorRole::Menu));
    }
    // Accepts presses that land on the panel's own margin; without this they would travel up to
    // the overlay behind it.
    void mousePressEvent(QMouseEvent*) override {}
};

}  // namespace

// With a null anchor the base class gets no window from here, and place() uses its corner
// position. A current outside the list, such as -1, leaves all entries unmarked.
ChoiceMenu::ChoiceMenu(QWidget* anchor, const QStringList& entries, int current)
    : Overlay(anchor ? anchor->window() : nullptr, anchor), m_anchor(anchor), m_panel(new MenuPanel(this))
{
    setObjectName(QStringLiteral("choiceMenu"));
    setPanelShadow(m_panel, 24, QPoint(0, 6), QColor(0, 0, 0, 80), 12);
    auto* v = new QVBoxLayout(m_panel);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(0);
    for (int i = 0; i < entries.size(); ++i) {
        auto* entry = new ChoiceEntry(entries[i], i == current, m_panel);
        entry->setObjectName(QStringLiteral("choice-") + QString::number(i));
        connect(entry, &QAbstractButton::clicked, this, [this, i] { done(i + 1); });
        v->addWidget(entry);
    }
    watchPanel(m_panel);
}

QCoro::Task<int> ChoiceMenu::choose()
{
    // Nothing of the menu is touched after the await: it deletes itself when closed.
    const int result = co_await exec();
    // The third entry closes with 3 and yields index 2; a result of 0 yields -1, the value for no
    // choice.
    co_return result - 1;
}

void ChoiceMenu::place()
{
    QWidget* window = host();
    if (!window)
        return;
    m_panel->adjustSize();
    // Short entries still get a menu 220 pixels wide.
    const QSize size = m_panel->sizeHint().expandedTo(QSize(220, 0));
    // Top right corner of the window, used when there is no anchor or it was destroyed in the
    // meantime.
    QPoint at(window->width() - size.width() - 16, 16);
    if (m_anchor) {
        // Below the button, its right edge on the button's right edge, inside the window.
        const QPoint bottomRight = m_anchor->mapTo(window, QPoint(m_anchor->width(), m_anchor->height()));
        at = QPoint(bottomRight.x() - size.width(), bottomRight.y() + 4);
    }
    // The inner max keeps the upper bound from falling below 8, which std::clamp requires. In a
    // window 200 wide, a 220 wide panel gives 200 - 220 - 8 = -28, so the bound becomes 8 and the
    // panel starts there, cut at the right.
    at.setX(std::clamp(at.x(), 8, std::max(8, window->width() - size.width() - 8)));
    at.setY(std::clamp(at.y(), 8, std::max(8, window->height() - size.height() - 8)));
    m_panel->setGeometry(QRect(at, size));
}

void ChoiceMenu::paintEvent(QPaintEvent*)
{
    // A menu leaves the page as it is: no scrim.
}

// --- the date picker -----------------------------------------------------------------------

DatePickerDialog::DatePickerDialog(QWidget* context, QDate selected, QDate first, QDate last) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("datePickerDialog"));
    setCardWidth(400);
    auto* title = new QLabel(QStringLiteral("Datum wählen"));
    title->setObjectName(QStringLiteral("datePickerTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    theme::setTextRole(title, ColorRole::Text);
    body()->addWidget(title);
    m_calendar = new QCalendarWidget;
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    // The calendar lets the user select only days from first to last, both included.
    m_calendar->setMinimumDate(first);
    m_calendar->setMaximumDate(last);
    m_calendar->setSelectedDate(selected);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Month and weekday names follow this locale, whatever language the system uses.
    m_calendar->setLocale(QLocale(QLocale::German, QLocale::Austria));
    m_calendar->setMinimumHeight(300);
    body()->addWidget(m_calendar);
    addAction(QStringLiteral("Abbrechen"), Rejected)->setObjectName(QStringLiteral("datePickerCancel"));
    addAction(QStringLiteral("OK"), Accepted, true)->setObjectName(QStringLiteral("datePickerOk"));
}

// Starts from the day already selected, so OK without a click on the calendar returns that one.
QCoro::Task<std::optional<QDate>> DatePickerDialog::pick()
{
    // The day is kept as it is chosen: the dialog deletes itself when closed.
    auto day = std::make_shared<QDate>(m_calendar->selectedDate());
    // The handler and this coroutine share ownership of the day, so it outlives the calendar that
    // fills it.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this, day] { *day = m_calendar->selectedDate(); });
    const int result = co_await exec();
    if (result != Accepted)
        co_return std::nullopt;
    co_return *day;
}

}  // namespace vpos
