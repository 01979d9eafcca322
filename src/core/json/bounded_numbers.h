#pragma once
// What the till counts and charges, read within sane bounds: a line's
// quantity from 1 to 1 000 000, units already handled (printed, accepted)
// from 0 to 1 000 000, euro amounts within ±10 000 000. Anything outside is a
// fault of the sender and fails to read with a German problem, so that no
// total, receipt, split or announcement can overflow on it.
#include "core/json/json.h"

#include <optional>
#include <string_view>

namespace vpos::json {

inline constexpr int kMaxQuantity = 1'000'000;
inline constexpr double kMaxAmount = 10'000'000.0;

int requiredQuantity(const RecordReader& r, std::string_view key);
std::optional<int> optionalUnitCount(const RecordReader& r, std::string_view key);
// A count that a paid-out line may give negative: 1 to 1 000 000 either way.
std::optional<int> optionalSignedQuantity(const RecordReader& r, std::string_view key);

double requiredAmount(const RecordReader& r, std::string_view key);
std::optional<double> optionalAmount(const RecordReader& r, std::string_view key);
double amount(const RecordReader& r, std::string_view key, double fallback);

// For readers that take numbers loosely and check the whole number they made.
void checkQuantity(const RecordReader& r, std::string_view key, int quantity);
void checkUnitCount(const RecordReader& r, std::string_view key, int count);

}  // namespace vpos::json
