#pragma once
// The pre-order list's rules as plain functions of the seats and the current
// time: which pre-orders pass the time and status filters and the search, in
// which order, and the texts of their due times, statuses and amounts.
//
// "Today" and a chosen date are calendar days of the local time zone: from
// the midnight that starts the day to the midnight that starts the next one,
// so a day of 23 or 25 hours (a change of daylight saving time) is still
// exactly that day.
#include "core/json/json.h"
#include "core/models/seat.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::preorders {

// --- items -------------------------------------------------------------------------

struct PreOrderSide {
    QString name;
    double price = 0;  // 0 when absent or not a number
    bool operator==(const PreOrderSide&) const = default;
};

struct PreOrderItem {
    std::optional<QString> productName;
    double quantity = 1;
    double price = 0;  // unit price
    std::vector<PreOrderSide> sides;
    bool operator==(const PreOrderItem&) const = default;
};

// The items that are JSON objects; values of another type than expected count
// as absent.
std::vector<PreOrderItem> readItems(const std::optional<std::vector<json::Value>>& items);
// (unit price + the side prices) × quantity.
double lineTotal(const PreOrderItem& item);
double itemsTotal(const std::vector<PreOrderItem>& items);
// "12.50 EUR"
QString eurAmount(double amount);
// "2x Schnitzel" for more than one, the name alone otherwise ("?" without one).
QString itemChip(const PreOrderItem& item);

// --- statuses ------------------------------------------------------------------------

// "Ausstehend", "Bestätigt", ...; absent or unknown: "Ausstehend".
QString statusLabel(const std::optional<QString>& status);
QColor statusColor(const std::optional<QString>& status);
bool matchesStatus(const QString& statusFilter, const std::optional<QString>& status);
// "Offen", ..., "Alle Status"; "" for an unknown filter.
QString statusFilterLabel(const QString& statusFilter);

struct MenuEntry {
    QString value;
    QString label;
};
// The status menu's entries in order.
const std::vector<MenuEntry>& statusMenuEntries();

// --- time ------------------------------------------------------------------------------

// The due time: an ISO-8601 date or date-time; a text with a zone is that
// instant, one without is local time.
std::optional<QDateTime> dueTime(const std::optional<QString>& scheduledFor);

// The date of a "date:yyyy-MM-dd" filter; none for another filter or a date that does not parse.
std::optional<QDate> filterDate(const QString& timeFilter);
// The midnight that starts the local day.
QDateTime startOfLocalDay(const QDate& day);

// Whether a pre-order passes the time filter at `now` (bounds are strict).
bool matchesTime(const QString& timeFilter, const std::optional<QDateTime>& due, const QDateTime& now);
// "Bald fällig (1 Std.)", "Heute", "dd.MM.yyyy", "Alle", "Vergangene"; "" otherwise.
QString timeFilterLabel(const QString& timeFilter);
// The empty list's text for the time filter.
QString emptyText(const QString& timeFilter);
// The time menu's entries in order; the date entry reads "Datum: dd.MM.yyyy"
// while a date filter is set and "Datum wählen..." otherwise.
std::vector<MenuEntry> timeMenuEntries(const QString& currentFilter);
inline const QString kDateEntry = QStringLiteral("date:");

// "Heute, 18:30", "Morgen, 09:00", "Gestern, 23:15", "07.03.2026, 18:30";
// "Keine Zeitangabe" without a readable time.
QString formatScheduledTime(const std::optional<QString>& scheduledFor, const QDateTime& now);
// "in 59 Min.", "in 1 Std.", "vor 1 Tag(en)"; "" without a readable time.
QString timeUntil(const std::optional<QString>& scheduledFor, const QDateTime& now);
bool isOverdue(const std::optional<QString>& scheduledFor, const QDateTime& now);

// --- the list ----------------------------------------------------------------------------

// The pre-orders among `seats` that pass both filters and the search (trimmed,
// ignoring case: name, notes or a product name), earliest due first, those
// without a readable time last.
std::vector<Seat> filteredPreOrders(const std::vector<Seat>& seats, const QString& timeFilter,
                                    const QString& statusFilter, const QString& search, const QDateTime& now);
// "<time label> · <status label> — 1 Vorbestellung" / "— n Vorbestellungen".
QString headerLine(const QString& timeFilter, const QString& statusFilter, int count);

// The order page's seat of a pre-order: its table's key, else "customer-" and
// the customer key; none for a pre-order of neither.
std::optional<QString> targetSeatKey(const Seat& preOrder);
// Completed and cancelled pre-orders only open their details.
bool isClosed(const std::optional<QString>& status);

}  // namespace vpos::preorders
