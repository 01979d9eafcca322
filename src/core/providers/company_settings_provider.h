#pragma once
#include "core/models/company_settings.h"
#include "core/state/provider.h"

#include <optional>

namespace vpos {

// The tenant's company settings; none when the back end has none. Loaded at
// the first read and kept while the server stays the same; a change of
// server loads them from the new one. A failed load is the error state,
// which keeps the administration closed.
extern const state::FutureProvider<std::optional<CompanySettings>> companySettingsProvider;

}  // namespace vpos
