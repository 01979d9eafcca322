#pragma once
// The tickets the order screen prints when a table is left or cleared:
// storno tickets for cancelled units that the kitchen or bar already had, and
// kitchen and bar tickets for the units they have not had yet. Lines are
// routed to kitchen or bar as the checkout routes them; deposit lines never
// go. Each station prints on its own printer through the till's devices.
#include "core/models/catalog_data.h"
#include "core/models/pos_settings.h"
#include "features/order/models/line_edits.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace vpos {

class CheckoutDevices;

struct OrderTicketJob {
    QString tableName;
    QString staffName;
    POSSettings settings;
    std::shared_ptr<const CatalogData> catalog;  // may be none: lines are routed by their own tax
};

class OrderTickets {
public:
    explicit OrderTickets(std::shared_ptr<CheckoutDevices> devices);

    // "STORNO KÜCHE" and "STORNO THEKE" with the cancelled units of the entries;
    // true when every ticket that was due printed.
    QCoro::Task<bool> printCancellations(std::vector<PendingCancellation> entries, OrderTicketJob job) const;
    // The storno of everything printed of the lines (clearing a table).
    QCoro::Task<bool> printFullCancellation(OrderLines lines, OrderTicketJob job) const;
    // "KÜCHE" and "THEKE" with the units not yet printed; gives the lines with
    // the units of the stations that printed counted as printed.
    QCoro::Task<OrderLines> printNewUnits(OrderLines lines, OrderTicketJob job) const;

private:
    QCoro::Task<bool> printStorno(std::vector<CartItem> lines, OrderTicketJob job) const;
    std::shared_ptr<CheckoutDevices> m_devices;
};

}  // namespace vpos
