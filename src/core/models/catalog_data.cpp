#include "core/models/catalog_data.h"

namespace vpos {

CatalogData CatalogData::fromJson(const json::Value& value)
{
    // The catalogue stays for the whole service, and its products repeat
    // their categories, colours and sides thousands of times.
    const json::SharedTexts shared;
    const json::RecordReader r(value, "CatalogData");
    return {
        .categories = r.requiredRecords<Category>("categories"),
        .products = r.requiredRecords<Product>("products"),
        .metaCategories = r.optionalRecords<MetaCategory>("metaCategories").value_or(std::vector<MetaCategory>()),
        .sides = r.optionalRecords<Side>("sides").value_or(std::vector<Side>()),
    };
}

}  // namespace vpos
