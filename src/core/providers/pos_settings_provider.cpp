/*
 * Loads the till settings for the branch held in currentBranchIdProvider, and again when that
 * branch or the server address changes. The settings service depends on neither and is kept across
 * both.
 */
#include "core/providers/pos_settings_provider.h"

#include "core/error/exceptions.h"
#include "core/providers/server_config_provider.h"

namespace vpos {

const state::Provider<std::shared_ptr<POSSettingsService>> posSettingsServiceProvider(
    [](state::Ref&) { return std::make_shared<POSSettingsService>(); }, "posSettingsServiceProvider");

const state::StateProvider<std::optional<QString>> currentBranchIdProvider(
    [](state::Ref&) { return std::optional<QString>(); }, "currentBranchIdProvider");

const state::FutureProvider<POSSettings> posSettingsProvider(
    [](state::Ref ref) -> QCoro::Task<POSSettings> {
        // Settings of one server are no use on another: a change of server loads them anew.
        ref.watch(serverUrlProvider);
        // Watched before the check, so the failure below gives way to a new load once a branch is
        // set.
        const std::optional<QString> branchId = ref.watch(currentBranchIdProvider);
        // An id that is set but empty passes this check.
        if (!branchId)
            throw ServiceException(QStringLiteral("No branchId set for POS settings"));
        const auto service = ref.read(posSettingsServiceProvider);
        co_return co_await service->loadSettings(*branchId);
    },
    "posSettingsProvider");

}  // namespace vpos
