#include "core/models/catalog_data.h"

namespace vpos {

CatalogData CatalogData::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "CatalogData");
    return {
        .categories = r.requiredRecords<Category>("categories"),
        .products = r.requiredRecords<Product>("products"),
        .metaCategories = r.optionalRecords<MetaCategory>("metaCategories").value_or(std::vector<MetaCategory>()),
        .sides = r.optionalRecords<Side>("sides").value_or(std::vector<Side>()),
    };
}

}  // namespace vpos
