/*
 * Chooses how a typed or scanned text is looked up, narrows and describes the warehouse articles,
 * and puts an article into the cart lines. A line made here carries the article's id as
 * sourceWarehouseId, and both merging and counting go by that field. The cart functions work on
 * the lines passed in and leave storing the result to the caller.
 */
#include "features/order/models/warehouse_sale.h"

#include "core/services/warehouse_lookup_service.h"

#include <QStringList>

#include <cmath>

namespace vpos::order {

bool looksLikeBarcode(const QString& text)
{
    if (text.size() < 6)
        return false;
    for (const QChar c : text) {
        // Plain ranges keep letters such as umlauts out: "ABC-12" passes and "Käse12" does not. An
        // ordinary word such as "Kaffee" passes too, which is why findWarehouseArticle goes on to
        // the text search when no barcode fits.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::vector<WarehouseLookupItem> filterWarehouseArticles(const std::vector<WarehouseLookupItem>& items,
                                                         const QString& query,
                                                         const std::optional<QString>& categoryId)
{
    const QString q = query.trimmed().toLower();
    std::vector<WarehouseLookupItem> shown;
    for (const WarehouseLookupItem& item : items) {
        bool keep = true;
        if (!q.isEmpty()) {
            // A missing number or barcode is read as empty and cannot match, since the query is
            // not empty here.
            keep = item.name.toLower().contains(q) || item.articleNumber.value_or(QString()).toLower().contains(q) ||
                   item.barcode.value_or(QString()).toLower().contains(q);
        } else if (categoryId) {
            keep = item.posCategory == *categoryId;
        }
        if (keep)
            shown.push_back(item);
    }
    return shown;
}

OrderLines addWarehouseArticle(const OrderLines& lines, const WarehouseLookupItem& article, const QString& now)
{
    OrderLines result = lines;
    for (OrderScreenCartItem& line : result) {
        // A line with a side or a note is left alone, as the added plain unit would otherwise take
        // on its extras.
        const bool plain = line.selectedSides.empty() && line.notes.value_or(QString()).isEmpty();
        if (line.sourceWarehouseId == article.id && plain) {
            line = line.copyWith(line.quantity + 1, std::nullopt, std::nullopt, now);
            return result;
        }
    }
    OrderScreenCartItem line;
    line.productId = article.id;
    line.name = article.name;
    line.price = article.sellPrice;
    line.quantity = 1;
    line.tax = article.sellTax;
    line.addedAt = now;
    line.sourceWarehouseId = article.id;
    result.push_back(std::move(line));
    return result;
}

int warehouseUnitsInCart(const OrderLines& lines, const QString& articleId)
{
    int units = 0;
    for (const OrderScreenCartItem& line : lines) {
        if (line.sourceWarehouseId == articleId)
            units += line.quantity;
    }
    return units;
}

QString stockText(const WarehouseLookupItem& article)
{
    // A stock that is not finite shows as 0. -0.4 rounds to -0.0, and adding +0.0 makes it a plain
    // 0.
    const double stock = (std::isfinite(article.stock) ? std::round(article.stock) : 0.0) + 0.0;  // never "-0"
    return (QStringLiteral("Bestand: ") + QString::number(stock, 'f', 0) + QLatin1Char(' ') + article.unit).trimmed();
}

QString warehouseSubtitle(const WarehouseLookupItem& article)
{
    QStringList parts;
    if (article.barcode && !article.barcode->isEmpty())
        parts << QStringLiteral("Code: ") + *article.barcode;
    parts << stockText(article);
    if (!article.available)
        parts << QStringLiteral("Ausverkauft");
    return parts.join(QStringLiteral(" · "));
}

// The texts are taken by value because the coroutine can outlive the caller's arguments. The
// service is a reference, so the caller must keep it alive until the task ends.
QCoro::Task<std::optional<WarehouseLookupItem>> findWarehouseArticle(const WarehouseLookupService& service,
                                                                      QString text, QString branchId)
{
    if (looksLikeBarcode(text)) {
        if (std::optional<WarehouseLookupItem> hit = co_await service.findByBarcode(text, branchId))
            co_return hit;
    }
    const std::vector<WarehouseLookupItem> found = co_await service.search(text, branchId);
    // Several hits count as none, so an ambiguous text does not put a guessed article into the
    // cart.
    if (found.size() == 1)
        co_return found.front();
    co_return std::nullopt;
}

}  // namespace vpos::order
