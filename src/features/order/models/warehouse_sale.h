#pragma once
// Selling warehouse (ERP) articles at the order screen: what a scanned or
// typed text is looked up as, which articles the direct sale's grid shows,
// how an article becomes a cart line, and the texts of a tile or a row.
#include "core/models/warehouse_lookup_item.h"
#include "features/order/models/order_screen_cart_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {
class WarehouseLookupService;
}

namespace vpos::order {

// A text is asked for as a barcode first when it has at least 6 characters,
// all of them ASCII letters, digits or hyphens.
bool looksLikeBarcode(const QString& text);

// The articles of the grid, in catalogue order: with a query (trimmed, any
// case) those whose name, article number or barcode contains it, whatever
// the category; without one all articles, or those of the chosen category.
std::vector<WarehouseLookupItem> filterWarehouseArticles(const std::vector<WarehouseLookupItem>& items,
                                                         const QString& query,
                                                         const std::optional<QString>& categoryId);

// The lines with one unit of `article` added: the first line of that article
// without sides and without a note gets one unit more (and `now` as its last
// addition); else a new line of one unit is appended.
OrderLines addWarehouseArticle(const OrderLines& lines, const WarehouseLookupItem& article, const QString& now);

// The units of all lines of the article, merged into one or not.
int warehouseUnitsInCart(const OrderLines& lines, const QString& articleId);

// "Bestand: 12 Stk" (the stock to the nearest whole number; no trailing
// blank without a unit).
QString stockText(const WarehouseLookupItem& article);
// A row of the scan sheet: "Code: …", the stock and "Ausverkauft", each
// where it applies, joined by " · ".
QString warehouseSubtitle(const WarehouseLookupItem& article);

// What the direct sale's search field finds for a submitted text: the
// article of the barcode when the text looks like one and the back end knows
// it, else the one article the text search answers (none for no article or
// several). The lookups never fail.
QCoro::Task<std::optional<WarehouseLookupItem>> findWarehouseArticle(const WarehouseLookupService& service,
                                                                      QString text, QString branchId);

}  // namespace vpos::order
