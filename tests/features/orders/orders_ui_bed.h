#pragma once
// The orders screen in the till's window against the fake back end: a few
// invoices of branch "wien" (today is 14 March on the fake clock), the route
// to the screen, and reading what the screen shows.
#include "core/routing/routes.h"
#include "features/orders/presentation/order_detail_view.h"
#include "features/orders/presentation/orders_screen.h"
#include "shared/routing/app_router.h"

#include "ui/ui_fixture.h"

#include <QStringList>
#include <QTest>

namespace vpos::test {

// A time of 14 March 2026 (or another day) in the local zone, as the back end sends it (UTC).
inline std::string ordersLocalIso(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

inline Json orderLine(const char* name, int quantity, double total, double taxRate, const char* notes = nullptr)
{
    Json line{{"productName", name}, {"quantity", quantity}, {"unitPrice", total / quantity}, {"total", total},
              {"tax", 0}, {"taxRate", taxRate}};
    if (notes)
        line["notes"] = notes;
    return line;
}

inline Json invoiceJson(int number, int day, int hour, bool paid, bool canceled, const char* seat, const char* section,
                        const char* staff, double total, double tip, Json items, const char* payment = "Bar")
{
    return Json{{"id", "/invoice/" + std::to_string(number)},
                {"seatId", std::string("/seat/") + seat},
                {"sectionId", std::string("/section/") + section},
                {"seatName", seat},
                {"sectionName", section},
                {"invoiceNumber", std::to_string(number)},
                {"invoicePrefix", "RE-"},
                {"subtotal", total / 1.15},
                {"tax", total - total / 1.15},
                {"total", total},
                {"tip", tip},
                {"isPaid", paid},
                {"isCanceled", canceled},
                {"cancelReason", canceled ? Json("Küchenfehler") : Json(nullptr)},
                {"paymentMethod", payment},
                {"staffName", staff},
                {"createdAt", ordersLocalIso(day, hour, 0)},
                {"completedAt", nullptr},
                {"items", std::move(items)}};
}

// Five invoices in the back end's order: three of today, one of late
// yesterday, one of a few days ago; one of today paid and cancelled, the
// oldest neither paid nor cancelled.
inline Json sampleInvoices()
{
    return Json::array({
        invoiceJson(1005, 14, 11, true, false, "T2", "Stube", "Maria Gruber", 26.30, 2.0,
                    Json::array({orderLine("Märzen 0,5 l", 2, 9.80, 0.2), orderLine("Schweinsbraten", 1, 16.50, 0.1, "ohne Kraut")})),
        invoiceJson(1004, 14, 10, true, true, "B2", "Bar", "Lisa Wimmer", 7.80, 0, Json::array({orderLine("Melange", 2, 7.80, 0.2)})),
        invoiceJson(1003, 14, 9, true, false, "G4", "Gastgarten", "Thomas Berger", 45.80, 0,
                    Json::array({orderLine("Wiener Schnitzel vom Kalb", 2, 45.80, 0.1)}), "Bankomat"),
        invoiceJson(1002, 13, 23, true, false, "T1", "Stube", "Stefan Hofer", 12.0, 0, Json::array()),
        invoiceJson(1001, 10, 19, false, false, "T5", "Stube", "Sophie Moser", 3.90, 0, Json::array({orderLine("Cola", 1, 3.90, 0.2)})),
    });
}

inline OrdersScreen* ordersScreen(UiFixture& f) { return qobject_cast<OrdersScreen*>(f.page()); }

// Signs in to Wien and opens its orders screen; waits for the list.
inline OrdersScreen* openOrders(UiFixture& f, QSize size = QSize(1280, 800))
{
    // Two branches: none is chosen by itself behind the test's back.
    f.setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
    f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Maria", "Gruber")}));
    f.data.posSettings["wien"] = Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", false}};
    f.data.mapData["wien"] = Json{{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                                  {"sections", Json::array({{{"id", "/section/stube"}, {"name", "Stube"}}})},
                                  {"seats", Json::array({{{"id", "/seat/T2"}, {"name", "T2"}, {"section", "/section/stube"}}})},
                                  {"carts", Json::array()}};
    f.start(size);
    f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
    f.router()->go(routes::orders(QStringLiteral("wien")));
    f.waitForLocation(QStringLiteral("/orders/wien"));
    waitFor([&f] { return ordersScreen(f) != nullptr; }, QStringLiteral("the orders screen"));
    return ordersScreen(f);
}

inline QStringList shownNumbers(const OrdersScreen* screen)
{
    QStringList out;
    for (const Order* o : screen->shownOrders())
        out << o->fullInvoiceNumber();
    return out;
}

// Taps the card of a shown invoice.
inline void tapCard(OrdersScreen* screen, const QString& fullNumber)
{
    const std::vector<const Order*> shown = screen->shownOrders();
    for (size_t row = 0; row < shown.size(); ++row) {
        if (shown[row]->fullInvoiceNumber() != fullNumber)
            continue;
        OrderListView* list = screen->listView();
        list->scrollTo(list->model()->index(int(row), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(int(row)).center());
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no card ") + fullNumber));
}

}  // namespace vpos::test
