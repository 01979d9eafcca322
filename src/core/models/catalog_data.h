#pragma once
// The whole catalogue as the catalogue answer gives it, each list in answer order.

#include "core/json/json.h"
#include "core/models/category.h"
#include "core/models/meta_category.h"
#include "core/models/product.h"
#include "core/models/side.h"

#include <vector>

namespace vpos {

struct CatalogData {
    std::vector<Category> categories;
    std::vector<Product> products;
    std::vector<MetaCategory> metaCategories;
    std::vector<Side> sides;

    // Reads the catalogue answer: "categories" and "products" are required arrays,
    // "metaCategories" and "sides" optional (absent or null gives an empty list).
    static CatalogData fromJson(const json::Value& value);

    bool operator==(const CatalogData&) const = default;
};

}  // namespace vpos
