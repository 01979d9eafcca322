#pragma once
#include "core/models/pos_settings.h"
#include "core/services/pos_settings_service.h"
#include "core/state/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace vpos {

// The till's one POSSettingsService.
extern const state::Provider<std::shared_ptr<POSSettingsService>> posSettingsServiceProvider;
// The branch of the screen in use (table map, order screen, checkout, kitchen
// monitor set it after their first frame); none at start, never reset.
extern const state::StateProvider<std::optional<QString>> currentBranchIdProvider;
// The till settings of the current branch. Fails with "No branchId set for
// POS settings" while no branch is set; otherwise never fails (fallback
// settings). Loaded again when the branch or the server changes.
extern const state::FutureProvider<POSSettings> posSettingsProvider;

}  // namespace vpos
