#include "features/order/models/catalog_view.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace vpos::order {

namespace {

const QColor kBlue(0x21, 0x96, 0xF3);

}  // namespace

QColor parseCatalogColor(const QString& text)
{
    QString t = text;
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        t.replace(hash, 1, QStringLiteral("0xFF"));
    t = t.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    bool ok = false;
    quint64 value = 0;
    if (t.startsWith(QLatin1String("0x")))
        value = t.mid(2).toULongLong(&ok, 16);
    else if (!t.isEmpty() && t.front().isDigit())
        value = t.toULongLong(&ok, 10);
    if (!ok || value > quint64(std::numeric_limits<qint64>::max()))
        return kBlue;
    if (negative)
        value = quint64(-qint64(value));
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), int((value >> 24) & 0xFF));
}

double effectiveProductPrice(const Product& product)
{
    if (product.isDepositArticle && product.depositKind == QLatin1String("return"))
        return -std::abs(product.price);
    if (product.isDepositArticle && product.depositKind == QLatin1String("deposit"))
        return std::abs(product.price);
    return product.price;
}

const MetaCategory* metaCategoryOrFirst(const CatalogData& catalog, const std::optional<QString>& id)
{
    if (catalog.metaCategories.empty())
        return nullptr;
    if (id) {
        for (const MetaCategory& m : catalog.metaCategories) {
            if (m.id == *id)
                return &m;
        }
    }
    return &catalog.metaCategories.front();
}

std::optional<CatalogSelection> initialSelection(const CatalogData& catalog, const CatalogSelection& current)
{
    if (current.categoryId || catalog.categories.empty())
        return std::nullopt;
    if (!catalog.metaCategories.empty())
        return selectMetaCategory(catalog, catalog.metaCategories.front().id);
    return CatalogSelection{std::nullopt, catalog.categories.front().id};
}

CatalogSelection selectMetaCategory(const CatalogData& catalog, const QString& metaCategoryId)
{
    CatalogSelection s{metaCategoryId, std::nullopt};
    const MetaCategory* meta = nullptr;
    for (const MetaCategory& m : catalog.metaCategories) {
        if (m.id == metaCategoryId)
            meta = &m;
    }
    if (meta) {
        for (const Category& c : catalog.categories) {
            if (meta->categoryIds.contains(c.id)) {
                s.categoryId = c.id;
                return s;
            }
        }
    }
    if (!catalog.categories.empty())
        s.categoryId = catalog.categories.front().id;
    return s;
}

std::vector<const Category*> categoryRow(const CatalogData& catalog, const std::optional<QString>& metaCategoryId)
{
    const MetaCategory* meta = metaCategoryId ? metaCategoryOrFirst(catalog, metaCategoryId) : nullptr;
    std::vector<const Category*> row;
    for (const Category& c : catalog.categories) {
        if (c.isActive && (!meta || meta->categoryIds.contains(c.id)))
            row.push_back(&c);
    }
    return row;
}

std::vector<int> filterProducts(const CatalogData& catalog, const ProductFilter& filter)
{
    QSet<QString> activeCategories;
    for (const Category& c : catalog.categories) {
        if (c.isActive)
            activeCategories.insert(c.id);
    }
    const QString needle = filter.search.toLower();
    const MetaCategory* meta = nullptr;
    if (filter.showAll && filter.selection.metaCategoryId)
        meta = metaCategoryOrFirst(catalog, filter.selection.metaCategoryId);

    std::vector<int> shown;
    for (int i = 0; i < int(catalog.products.size()); ++i) {
        const Product& p = catalog.products[size_t(i)];
        if (!p.isActive || !activeCategories.contains(p.category))
            continue;
        if (filter.depositReturn && !(p.isDepositArticle && p.depositKind == QLatin1String("return")))
            continue;
        if (!needle.isEmpty()) {
            if (!p.name.toLower().contains(needle))
                continue;
        } else if (!filter.showAll) {
            if (p.category != filter.selection.categoryId)
                continue;
        } else if (meta && !meta->categoryIds.contains(p.category)) {
            continue;
        }
        shown.push_back(i);
    }
    return shown;
}

std::vector<ProductSection> productSections(const CatalogData& catalog, const std::vector<int>& products,
                                            const std::optional<QString>& metaCategoryId)
{
    const MetaCategory* meta = metaCategoryId ? metaCategoryOrFirst(catalog, metaCategoryId) : nullptr;
    QHash<QString, int> sectionOf;
    std::vector<ProductSection> sections;
    for (int i = 0; i < int(catalog.categories.size()); ++i) {
        const Category& c = catalog.categories[size_t(i)];
        if (!c.isActive || (meta && !meta->categoryIds.contains(c.id)) || sectionOf.contains(c.id))
            continue;
        sectionOf.insert(c.id, int(sections.size()));
        sections.push_back({i, {}});
    }
    for (int index : products) {
        const auto it = sectionOf.constFind(catalog.products[size_t(index)].category);
        if (it != sectionOf.constEnd())
            sections[size_t(*it)].products.push_back(index);
    }
    std::erase_if(sections, [](const ProductSection& s) { return s.products.empty(); });
    return sections;
}

QHash<QString, int> unitsByProduct(const OrderLines& lines)
{
    QHash<QString, int> units;
    for (const OrderScreenCartItem& line : lines)
        units[line.productId] += line.quantity;
    return units;
}

}  // namespace vpos::order
