/*
 * Holds the rules behind the pre-order list as functions without state: reading items from JSON,
 * amounts, status and time filters, and the German texts. Functions that depend on the time take
 * `now` as a parameter, so one caller can use the same moment for a whole list.
 * filteredPreOrders() joins the two filters with the text search and the sorting, while the others
 * turn single fields into what a card or menu shows. Missing fields lead to a default or an empty
 * result, not to an error.
 */
#include "features/map/presentation/pre_order_rules.h"

#include "core/models/date_time.h"
#include "features/map/models/table_map_rules.h"
#include "features/map/presentation/amount_text.h"
#include "shared/theme/material_colors.h"

#include <algorithm>
#include <cmath>

namespace vpos::preorders {

namespace {

// A value of the wrong type counts as missing: a product name sent as a number gives no name, and
// the item is then shown as "?".
std::optional<QString> textOf(const json::Value& object, std::string_view key)
{
    const std::optional<json::Value> v = object.find(key);
    return v && v->isString() ? std::optional(v->toString()) : std::nullopt;
}

// Numbers sent as text are not converted, so a quantity of "2" in quotes counts as missing and
// becomes the default 1.
std::optional<double> numberOf(const json::Value& object, std::string_view key)
{
    const std::optional<json::Value> v = object.find(key);
    return v && v->isNumber() ? std::optional(v->toDouble()) : std::nullopt;
}

struct StatusInfo {
    const char* value;
    const char* label;
    material::Hue hue;
};

// The first entry doubles as the fallback of statusInfo(), so "pending" must stay at the top when
// statuses are added or sorted.
constexpr StatusInfo kStatuses[] = {
    {"pending", "Ausstehend", material::Hue::Orange},
    {"confirmed", "Bestätigt", material::Hue::Blue},
    {"in-preparation", "In Zubereitung", material::Hue::Purple},
    {"ready", "Bereit", material::Hue::Green},
    {"completed", "Abgeschlossen", material::Hue::Grey},
    {"cancelled", "Storniert", material::Hue::Red},
};

// The reference points into the constant table and stays valid for the whole run.
const StatusInfo& statusInfo(const std::optional<QString>& status)
{
    if (status)
        for (const StatusInfo& info : kStatuses)
            if (*status == QLatin1String(info.value))
                return info;
    return kStatuses[0];  // absent or unknown: pending
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

// --- items -------------------------------------------------------------------------

std::vector<PreOrderItem> readItems(const std::optional<std::vector<json::Value>>& items)
{
    std::vector<PreOrderItem> out;
    if (!items)
        return out;
    for (const json::Value& value : *items) {
        // An element that is not an object is skipped and the rest is still read. An object always
        // gives an item, even an empty one: quantity 1, price 0 and no name.
        if (!value.isObject())
            continue;
        PreOrderItem item;
        item.productName = textOf(value, "productName");
        item.quantity = numberOf(value, "quantity").value_or(1);
        item.price = numberOf(value, "price").value_or(0);
        if (const std::optional<json::Value> sides = value.find("sides"); sides && sides->isArray())
            for (const json::Value& side : sides->items())
                if (side.isObject())
                    item.sides.push_back({textOf(side, "name").value_or(QString()), numberOf(side, "price").value_or(0)});
        out.push_back(std::move(item));
    }
    return out;
}

// Sides are priced per unit and so multiplied with the item: 8.50 with sides at 1.00 and 0.50,
// ordered twice, is 10.00 x 2 = 20.00.
double lineTotal(const PreOrderItem& item)
{
    double unit = item.price;
    for (const PreOrderSide& side : item.sides)
        unit += side.price;
    return unit * item.quantity;
}

double itemsTotal(const std::vector<PreOrderItem>& items)
{
    double total = 0;
    for (const PreOrderItem& item : items)
        total += lineTotal(item);
    return total;
}

QString eurAmount(double amount) { return formatPointAmount(amount) + QStringLiteral(" EUR"); }

QString itemChip(const PreOrderItem& item)
{
    const QString name = item.productName.value_or(QStringLiteral("?"));
    // A single item carries no number: quantity 1 gives just the name, and 3 gives "3x " before
    // it.
    if (item.quantity > 1)
        return QString::number(qint64(std::trunc(item.quantity))) + QStringLiteral("x ") + name;
    return name;
}

// --- statuses ------------------------------------------------------------------------

QString statusLabel(const std::optional<QString>& status) { return QString::fromUtf8(statusInfo(status).label); }

QColor statusColor(const std::optional<QString>& status) { return material::color(statusInfo(status).hue); }

bool matchesStatus(const QString& statusFilter, const std::optional<QString>& status)
{
    // A missing status counts as pending, as it does for the label and colour, so such a pre-order
    // is found under "open" and "pending".
    const QString s = status.value_or(QStringLiteral("pending"));
    if (statusFilter == QLatin1String("all"))
        return true;
    if (statusFilter == QLatin1String("open"))
        return s == QLatin1String("pending") || s == QLatin1String("confirmed") || s == QLatin1String("in-preparation") ||
               s == QLatin1String("ready");
    return s == statusFilter;
}

// Built at the first call and then kept, so the returned reference stays valid.
// statusFilterLabel() takes its texts from here, which gives a new entry its header text without
// further work.
const std::vector<MenuEntry>& statusMenuEntries()
{
    static const std::vector<MenuEntry> entries = {
        {QStringLiteral("open"), QStringLiteral("Offen (alle)")},
        {QStringLiteral("pending"), QStringLiteral("Ausstehend")},
        {QStringLiteral("confirmed"), QStringLiteral("Bestätigt")},
        {QStringLiteral("in-preparation"), QStringLiteral("In Zubereitung")},
        {QStringLiteral("ready"), QStringLiteral("Bereit")},
        {QStringLiteral("completed"), QStringLiteral("Abgeschlossen")},
        {QStringLiteral("cancelled"), QStringLiteral("Storniert")},
        {QStringLiteral("all"), QStringLiteral("Alle Status")},
    };
    return entries;
}

QString statusFilterLabel(const QString& statusFilter)
{
    // Tested before the menu is searched, because the header uses a shorter word than the menu's
    // "Offen (alle)".
    if (statusFilter == QLatin1String("open"))
        return QStringLiteral("Offen");
    for (const MenuEntry& entry : statusMenuEntries())
        if (entry.value == statusFilter)
            return entry.label;
    return {};
}

// --- time ------------------------------------------------------------------------------

std::optional<QDateTime> dueTime(const std::optional<QString>& scheduledFor)
{
    if (!scheduledFor || scheduledFor->isEmpty())
        return std::nullopt;
    return parseIsoDateTime(*scheduledFor);
}

std::optional<QDate> filterDate(const QString& timeFilter)
{
    // The filter is the prefix followed by the day. The prefix alone, which is the value of the
    // menu's date entry, leaves an empty rest and so gives no date.
    if (!timeFilter.startsWith(kDateEntry))
        return std::nullopt;
    const QDate date = QDate::fromString(timeFilter.mid(kDateEntry.size()), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QDateTime startOfLocalDay(const QDate& day) { return day.startOfDay(Qt::LocalTime); }

// Pre-orders without a due time pass under "upcoming" and "today", so they are not overlooked, but
// not under "past" or a chosen day, which need a time to compare with.
bool matchesTime(const QString& timeFilter, const std::optional<QDateTime>& due, const QDateTime& now)
{
    // Reads `due` without a test, so each use must check it first, as the || and && below do. Both
    // ends are excluded.
    auto within = [&](const QDateTime& after, const QDateTime& before) { return *due > after && *due < before; };
    // From 15 minutes ago to one hour ahead: at 18:00 this takes in what is due after 17:45 and
    // before 19:00, so a pre-order that is slightly late stays in view.
    if (timeFilter == QLatin1String("upcoming"))
        return !due || within(now.addSecs(-15 * 60), now.addSecs(60 * 60));
    if (timeFilter == QLatin1String("today")) {
        const QDate today = now.toLocalTime().date();
        // The end is the start of the next calendar day and not 24 hours later, because days on
        // which the clocks change are 23 or 25 hours long.
        return !due || within(startOfLocalDay(today), startOfLocalDay(today.addDays(1)));
    }
    if (timeFilter == QLatin1String("past"))
        return due && *due < now;
    if (timeFilter.startsWith(kDateEntry)) {
        const std::optional<QDate> day = filterDate(timeFilter);
        if (!day)
            return true;  // an unreadable date filters nothing by time
        return due && within(startOfLocalDay(*day), startOfLocalDay(day->addDays(1)));
    }
    return true;  // "all" and any other value
}

QString timeFilterLabel(const QString& timeFilter)
{
    if (timeFilter == QLatin1String("upcoming"))
        return QStringLiteral("Bald fällig (1 Std.)");
    if (timeFilter == QLatin1String("today"))
        return QStringLiteral("Heute");
    if (timeFilter == QLatin1String("all"))
        return QStringLiteral("Alle");
    if (timeFilter == QLatin1String("past"))
        return QStringLiteral("Vergangene");
    if (const std::optional<QDate> day = filterDate(timeFilter))
        return day->toString(QStringLiteral("dd.MM.yyyy"));
    return {};
}

QString emptyText(const QString& timeFilter)
{
    if (timeFilter == QLatin1String("upcoming"))
        return QStringLiteral("Keine Vorbestellungen in der nächsten Stunde");
    if (timeFilter == QLatin1String("today"))
        return QStringLiteral("Keine Vorbestellungen heute");
    if (timeFilter == QLatin1String("past"))
        return QStringLiteral("Keine vergangenen Vorbestellungen");
    if (timeFilter.startsWith(kDateEntry))
        return QStringLiteral("Keine Vorbestellungen am ") + timeFilterLabel(timeFilter);
    return QStringLiteral("Keine Vorbestellungen vorhanden");
}

std::vector<MenuEntry> timeMenuEntries(const QString& currentFilter)
{
    // A chosen day shows up in the label only; the entry's value stays the bare prefix, so
    // selecting it again can be told from a filter that already has a day.
    const std::optional<QDate> day = filterDate(currentFilter);
    const QString dateLabel =
        day ? QStringLiteral("Datum: ") + day->toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("Datum wählen...");
    return {{QStringLiteral("upcoming"), QStringLiteral("Bald fällig (1 Std.)")},
            {QStringLiteral("today"), QStringLiteral("Heute")},
            {kDateEntry, dateLabel},
            {QStringLiteral("all"), QStringLiteral("Alle anzeigen")},
            {QStringLiteral("past"), QStringLiteral("Vergangene")}};
}

QString formatScheduledTime(const std::optional<QString>& scheduledFor, const QDateTime& now)
{
    const std::optional<QDateTime> due = dueTime(scheduledFor);
    if (!due)
        return QStringLiteral("Keine Zeitangabe");
    const QDateTime local = due->toLocalTime();
    const QString time = twoDigits(local.time().hour()) + QLatin1Char(':') + twoDigits(local.time().minute());
    // Days are compared by the local calendar, not by hours apart: at 23:50 a pre-order due twenty
    // minutes later reads "Morgen, 00:10".
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("Heute, ") + time;
    if (day == today.addDays(1))
        return QStringLiteral("Morgen, ") + time;
    if (day == today.addDays(-1))
        return QStringLiteral("Gestern, ") + time;
    return twoDigits(day.day()) + QLatin1Char('.') + twoDigits(day.month()) + QLatin1Char('.') + QString::number(day.year()) +
           QStringLiteral(", ") + time;
}

QString timeUntil(const std::optional<QString>& scheduledFor, const QDateTime& now)
{
    const std::optional<QDateTime> due = dueTime(scheduledFor);
    if (!due)
        return {};
    // The sign chooses the prefix and must be read before the absolute value removes it.
    qint64 ms = now.msecsTo(*due);
    const QString prefix = ms < 0 ? QStringLiteral("vor ") : QStringLiteral("in ");
    ms = std::abs(ms);
    // The divisions cut off the rest, so each unit shows full steps only: 35 minutes 50 seconds
    // ahead is "in 35 Min.", 90 minutes is "in 1 Std.", 47 hours is "in 1 Tag(en)", and five
    // minutes late is "vor 5 Min.".
    const qint64 minutes = ms / 60000;
    if (minutes < 60)
        return prefix + QString::number(minutes) + QStringLiteral(" Min.");
    const qint64 hours = ms / 3600000;
    if (hours < 24)
        return prefix + QString::number(hours) + QStringLiteral(" Std.");
    return prefix + QString::number(ms / 86400000) + QStringLiteral(" Tag(en)");
}

bool isOverdue(const std::optional<QString>& scheduledFor, const QDateTime& now)
{
    const std::optional<QDateTime> due = dueTime(scheduledFor);
    // Without a due time nothing can be overdue. One that is due at exactly this moment is not
    // overdue yet.
    return due && *due < now;
}

// --- the list ----------------------------------------------------------------------------

std::vector<Seat> filteredPreOrders(const std::vector<Seat>& seats, const QString& timeFilter,
                                    const QString& statusFilter, const QString& search, const QDateTime& now)
{
    // Surrounding spaces are dropped, so a search of spaces alone filters nothing. Both sides are
    // compared in lower case.
    const QString needle = search.trimmed().toLower();
    // The parsed time is kept beside the seat, so sorting does not parse it again at each
    // comparison. The pointers refer to the caller's list, and the seats are copied only once the
    // order is settled.
    struct Listed {
        const Seat* seat;
        std::optional<QDateTime> due;
    };
    std::vector<Listed> listed;
    for (const Seat& seat : seats) {
        // Callers rely on this test: each seat returned has a pre-order id.
        if (!seat.preOrderId || !matchesStatus(statusFilter, seat.preOrderStatus))
            continue;
        const std::optional<QDateTime> due = dueTime(seat.preOrderScheduledFor);
        if (!matchesTime(timeFilter, due, now))
            continue;
        if (!needle.isEmpty()) {
            bool hit = seat.name.toLower().contains(needle) || seat.preOrderNotes.value_or(QString()).toLower().contains(needle);
            // Items are read from JSON only when name and notes did not match, as this is the
            // costliest part of the search.
            if (!hit)
                for (const PreOrderItem& item : readItems(seat.preOrderItems))
                    if (item.productName && item.productName->toLower().contains(needle)) {
                        hit = true;
                        break;
                    }
            if (!hit)
                continue;
        }
        listed.push_back({&seat, due});
    }
    // Earliest first, with those without a time at the end. Equal times, and two without any, keep
    // the order of the input, so the cards do not swap places between refreshes.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.due && b.due)
            return *a.due < *b.due;
        return a.due.has_value() && !b.due.has_value();
    });
    std::vector<Seat> out;
    out.reserve(listed.size());
    for (const Listed& l : listed)
        out.push_back(*l.seat);
    return out;
}

QString headerLine(const QString& timeFilter, const QString& statusFilter, int count)
{
    // Gives for example "Heute · Offen — 1 Vorbestellung"; 0 takes the plural as well.
    return timeFilterLabel(timeFilter) + QStringLiteral(" · ") + statusFilterLabel(statusFilter) + QStringLiteral(" — ") +
           QString::number(count) + (count == 1 ? QStringLiteral(" Vorbestellung") : QStringLiteral(" Vorbestellungen"));
}

std::optional<QString> targetSeatKey(const Seat& preOrder)
{
    // A table comes before a customer, so a pre-order with both ids goes to the table's cart.
    if (preOrder.preOrderSeatId && !preOrder.preOrderSeatId->isEmpty())
        return tablemap::seatKey(*preOrder.preOrderSeatId);
    if (preOrder.preOrderCustomerId && !preOrder.preOrderCustomerId->isEmpty()) {
        QString key = *preOrder.preOrderCustomerId;
        // The 10 is the length of "/customer/" and must change with it. "/customer/42" and a bare
        // "42" both become "customer-42".
        const qsizetype at = key.indexOf(QLatin1String("/customer/"));
        if (at >= 0)
            key.remove(at, 10);
        return QStringLiteral("customer-") + key;
    }
    return std::nullopt;
}

bool isClosed(const std::optional<QString>& status)
{
    // A missing or unknown status is not closed, so a tap on such a pre-order loads it into the
    // cart.
    return status && (*status == QLatin1String("completed") || *status == QLatin1String("cancelled"));
}

}  // namespace vpos::preorders
