#pragma once
// Address lines of receipts.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

// The city line of an address object with "zip" and "city": both trimmed and
// joined by one blank, the one present alone, or "" when neither is (or there
// is no address). A value that is not text counts with its JSON form (a zip
// sent as the number 1010 reads "1010"); null counts as absent.
QString buildCityLine(const std::optional<json::Value>& address);

}  // namespace vpos
