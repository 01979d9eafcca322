#pragma once
// A small menu that opens beside the button that asked for it: one entry per
// choice, the current one marked. A tap on an entry closes it with that
// entry's index; a tap beside it or Escape closes it without a choice.
//
//     auto* menu = new ChoiceMenu(anchor, {"Heute", "Alle"}, current);
//     const int chosen = co_await menu->exec();   // -1: dismissed
//
// And a date picker in a dialog, for the filters that take a day.
#include "shared/widgets/overlay.h"
#include "shared/widgets/overlay_dialog.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

#include <optional>

class QCalendarWidget;

namespace vpos {

class ChoiceMenu : public Overlay {
    Q_OBJECT
public:
    // Entries are closed with their index + 1 (Overlay::done); use chosen().
    ChoiceMenu(QWidget* anchor, const QStringList& entries, int current);

    // Shows the menu; completes with the chosen index, -1 when dismissed.
    QCoro::Task<int> choose();

protected:
    void place() override;
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_panel;
};

class DatePickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget* context, QDate selected, QDate first, QDate last);
    QCalendarWidget* calendar() const { return m_calendar; }
    // Shows the dialog; the chosen day, none when cancelled.
    QCoro::Task<std::optional<QDate>> pick();

private:
    QCalendarWidget* m_calendar;
};

}  // namespace vpos
