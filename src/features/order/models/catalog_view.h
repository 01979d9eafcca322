#pragma once
// What the order screen's catalogue pane shows of the catalogue: colours,
// the selection of meta category and category, the rows of tabs, the
// filtered products and their sections, the price a tile shows and the
// units of each product in the working cart. Pure functions of their inputs.
#include "core/models/catalog_data.h"
#include "features/order/models/order_screen_cart_item.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vpos::order {

// A colour of the catalogue: the first "#" stands for "0xFF", the rest is read
// as a whole number (hexadecimal after "0x", decimal otherwise) whose bits
// 24-31, 16-23, 8-15 and 0-7 are alpha, red, green and blue. "#1E88E5" is an
// opaque blue; anything that cannot be read (also "") is blue.
QColor parseCatalogColor(const QString& text);

// The unit price of a new line: minus the absolute price for a return deposit
// article, the absolute price for a deposit article, else the stored price.
double effectiveProductPrice(const Product& product);

// The meta category with the id, or the first one standing in; none without
// meta categories.
const MetaCategory* metaCategoryOrFirst(const CatalogData& catalog, const std::optional<QString>& id);

struct CatalogSelection {
    std::optional<QString> metaCategoryId;
    std::optional<QString> categoryId;
    bool operator==(const CatalogSelection&) const = default;
};

// The first selection once the catalogue is there; none when a category is
// already selected or the catalogue has no categories. Active flags are not
// consulted.
std::optional<CatalogSelection> initialSelection(const CatalogData& catalog, const CatalogSelection& current);

// A tap on a meta-category tab in tab mode: that meta category and the first
// category in catalogue order among its categories, else the catalogue's
// first category.
CatalogSelection selectMetaCategory(const CatalogData& catalog, const QString& metaCategoryId);

// The category tabs of tab mode: the active categories, limited to those of
// the selected meta category (the first standing in) when there are meta
// categories and one is selected.
std::vector<const Category*> categoryRow(const CatalogData& catalog, const std::optional<QString>& metaCategoryId);

struct ProductFilter {
    bool showAll = false;          // every category at once, in sections
    bool depositReturn = false;    // only return deposit articles
    QString search;                // in force as it stands; "" is no search
    CatalogSelection selection;
};

// Indices into catalog.products, in catalogue order, of the products shown.
std::vector<int> filterProducts(const CatalogData& catalog, const ProductFilter& filter);

// The same filter over a catalogue worked through once: the products that can
// show at all, those of each category, and every name in lower case, one
// after the other in one text. A tap on a category then costs its own
// products only, a search letter one comparison per product. Holds on to the
// catalogue it was made of; made again for a new one.
class CatalogIndex {
public:
    explicit CatalogIndex(std::shared_ptr<const CatalogData> catalog);
    const CatalogData& catalog() const { return *m_catalog; }
    std::vector<int> filter(const ProductFilter& filter) const;
    // The product's category as an index into catalog.categories (the last
    // of that id), -1 when there is none of its id.
    int categoryOf(int product) const { return m_categoryOf[size_t(product)]; }

private:
    std::shared_ptr<const CatalogData> m_catalog;
    std::vector<int> m_listed;                      // active products of active categories
    std::vector<int> m_categoryOf;
    QHash<QString, std::vector<int>> m_byCategory;  // the listed ones by their category
    QString m_lowerNames;                           // every product's name, in lower case
    std::vector<qsizetype> m_lowerNameAt;           // where each one starts; one more at the end
};

struct ProductSection {
    int category = -1;            // index into catalog.categories
    std::vector<int> products;    // indices into catalog.products
};

// The sections of show-all mode: the active categories (of the selected meta
// category, the first standing in, when one is selected) that hold any of the
// given products, in catalogue order.
std::vector<ProductSection> productSections(const CatalogData& catalog, const std::vector<int>& products,
                                            const std::optional<QString>& metaCategoryId);

// The units of each product in the working cart, all its lines together.
QHash<QString, int> unitsByProduct(const OrderLines& lines);

}  // namespace vpos::order
