/*
 * Turns the catalogue and the current selection into what the pane lists. Selection helpers choose
 * a meta category and a category, CatalogIndex prepares the products once so that its filter can
 * answer repeated taps and searches, and productSections spreads the filtered indices over
 * category headings. Products travel as indices into the catalogue and categories partly as
 * pointers into it, so results are valid only with the catalogue they were made from.
 */
#include "features/order/models/catalog_view.h"

#include <QSet>

#include <algorithm>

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
    // "#1E88E5" becomes "0xFF1E88E5". With eight digits, "#801E88E5" becomes "0xFF801E88E5"; the
    // extra FF lies above bit 31 and is ignored below, so the alpha is 0x80.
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
    // Values beyond the signed 64-bit range are refused as well, which also keeps the negation
    // below within range.
    if (!ok || value > quint64(std::numeric_limits<qint64>::max()))
        return kBlue;
    // A negative number is read by its two's complement bits: "-16777216" is 0xFF000000 in the low
    // 32 bits, an opaque black.
    if (negative)
        value = quint64(-qint64(value));
    // QColor takes alpha last, although it sits in the highest of the four bytes.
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
    // A missing id and an id that is not in the catalogue both end at the first meta category.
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
    // An empty result means that there is nothing to change, not that the selection should be
    // cleared.
    if (current.categoryId || catalog.categories.empty())
        return std::nullopt;
    if (!catalog.metaCategories.empty())
        return selectMetaCategory(catalog, catalog.metaCategories.front().id);
    return CatalogSelection{std::nullopt, catalog.categories.front().id};
}

CatalogSelection selectMetaCategory(const CatalogData& catalog, const QString& metaCategoryId)
{
    // The id is kept as given even if no meta category has it; only the category then falls back
    // to the catalogue's first.
    CatalogSelection s{metaCategoryId, std::nullopt};
    const MetaCategory* meta = nullptr;
    for (const MetaCategory& m : catalog.metaCategories) {
        if (m.id == metaCategoryId)
            meta = &m;
    }
    if (meta) {
        // Walks the catalogue rather than the meta category's own list, so catalogue order
        // decides: with categories a, b, c and a list of c, b the choice is b.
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
    // Without a selected meta category there is no limit and the row holds every active category.
    const MetaCategory* meta = metaCategoryId ? metaCategoryOrFirst(catalog, metaCategoryId) : nullptr;
    std::vector<const Category*> row;
    for (const Category& c : catalog.categories) {
        if (c.isActive && (!meta || meta->categoryIds.contains(c.id)))
            row.push_back(&c);
    }
    return row;
}

// Builds a whole index for a single answer; for repeated filtering of one catalogue, keep a
// CatalogIndex instead.
std::vector<int> filterProducts(const CatalogData& catalog, const ProductFilter& filter)
{
    // The index holds on to its catalogue; this one is borrowed for the call.
    return CatalogIndex(std::shared_ptr<const CatalogData>(&catalog, [](const CatalogData*) {})).filter(filter);
}

// One pass over the categories, then one for the product lists and one for the names. Entries in
// m_categoryOf and m_lowerNameAt exist for unlisted products too, because both are addressed by
// the product's catalogue index.
CatalogIndex::CatalogIndex(std::shared_ptr<const CatalogData> catalog) : m_catalog(std::move(catalog))
{
    QSet<QString> activeCategories;
    QHash<QString, int> categoryIndex;
    for (int i = 0; i < int(m_catalog->categories.size()); ++i) {
        const Category& c = m_catalog->categories[size_t(i)];
        if (c.isActive)
            activeCategories.insert(c.id);
        categoryIndex.insert(c.id, i);
    }
    m_categoryOf.reserve(m_catalog->products.size());
    for (int i = 0; i < int(m_catalog->products.size()); ++i) {
        const Product& p = m_catalog->products[size_t(i)];
        // Must stay ahead of the skip below, or the indices of all later products would shift.
        m_categoryOf.push_back(categoryIndex.value(p.category, -1));
        if (!p.isActive || !activeCategories.contains(p.category))
            continue;
        m_listed.push_back(i);
        m_byCategory[p.category].push_back(i);
    }
    // The total is only a guess for the reservation, since lower-casing can change the length of
    // some non-ASCII names.
    qsizetype length = 0;
    for (const Product& p : m_catalog->products)
        length += p.name.size();
    m_lowerNames.reserve(length);
    m_lowerNameAt.reserve(m_catalog->products.size() + 1);
    for (const Product& p : m_catalog->products) {
        // The start is noted before the name is appended: "Cola" and "Tee" give starts 0 and 4,
        // and the closing entry 7.
        m_lowerNameAt.push_back(m_lowerNames.size());
        // Plain ASCII names are lowered character by character straight into the text, without a
        // temporary string for each.
        const bool ascii = std::all_of(p.name.cbegin(), p.name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            m_lowerNames += p.name.toLower();
            continue;
        }
        for (QChar c : p.name)
            m_lowerNames += c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + ('a' - 'A')) : c;
    }
    // The closing entry lets the last name find its end at i + 1 like the others.
    m_lowerNameAt.push_back(m_lowerNames.size());
}

std::vector<int> CatalogIndex::filter(const ProductFilter& filter) const
{
    const std::vector<Product>& products = m_catalog->products;
    const QString needle = filter.search.toLower();
    const MetaCategory* meta = nullptr;
    if (filter.showAll && filter.selection.metaCategoryId)
        meta = metaCategoryOrFirst(*m_catalog, filter.selection.metaCategoryId);

    static const std::vector<int> none;
    const std::vector<int>* candidates = &m_listed;
    // Only tab mode without a search is confined to one category. A search goes through all listed
    // products, whatever category or meta category is selected.
    if (needle.isEmpty() && !filter.showAll) {
        const auto it = filter.selection.categoryId ? m_byCategory.constFind(*filter.selection.categoryId)
                                                    : m_byCategory.constEnd();
        // No selected category, or one without listed products, shows nothing rather than
        // everything.
        candidates = it == m_byCategory.constEnd() ? &none : &*it;
    }
    std::vector<int> shown;
    shown.reserve(candidates == &m_listed ? 0 : candidates->size());
    for (int i : *candidates) {
        const Product& p = products[size_t(i)];
        // Applies in addition to the search or the selection, not in place of them.
        if (filter.depositReturn && !(p.isDepositArticle && p.depositKind == QLatin1String("return")))
            continue;
        if (!needle.isEmpty()) {
            const qsizetype at = m_lowerNameAt[size_t(i)];
            // Cutting out the single name keeps a match from spanning two neighbours: "at" occurs
            // in the joined "colatee" but in neither "cola" nor "tee".
            if (!QStringView(m_lowerNames).sliced(at, m_lowerNameAt[size_t(i) + 1] - at).contains(needle))
                continue;
        } else if (filter.showAll && meta && !meta->categoryIds.contains(p.category)) {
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
        // Should an id occur twice, its first active category gets the section and the later ones
        // are skipped.
        if (!c.isActive || (meta && !meta->categoryIds.contains(c.id)) || sectionOf.contains(c.id))
            continue;
        sectionOf.insert(c.id, int(sections.size()));
        sections.push_back({i, {}});
    }
    for (int index : products) {
        const auto it = sectionOf.constFind(catalog.products[size_t(index)].category);
        // Products whose category has no section, being inactive or outside the meta category,
        // drop out here.
        if (it != sectionOf.constEnd())
            sections[size_t(*it)].products.push_back(index);
    }
    // Has to come last: sectionOf holds positions in the full list, which removing sections would
    // shift.
    std::erase_if(sections, [](const ProductSection& s) { return s.products.empty(); });
    return sections;
}

QHash<QString, int> unitsByProduct(const OrderLines& lines)
{
    QHash<QString, int> units;
    // A product seen for the first time starts at 0, so lines of 2 and 1 units add up to 3.
    // Automatic deposit lines count under the deposit article's own id.
    for (const OrderScreenCartItem& line : lines)
        units[line.productId] += line.quantity;
    return units;
}

}  // namespace vpos::order
