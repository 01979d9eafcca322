/*
 * Loads daily closings and shift closures for the screens, one provider family for each kind of
 * query. Each loader gets the service through serviceFor, which also ties the loaded member to the
 * server address, and then awaits a single service call with the family's key.
 */
#include "features/closing/data/closing_providers.h"

#include "core/providers/server_config_provider.h"
#include "features/closing/services/closing_service.h"

namespace vpos {

namespace {
// The service of the server in use; the member is dropped when the server changes.
std::shared_ptr<ClosingService> serviceFor(state::Ref& ref)
{
    // Watched for the dependency alone; the value is not used. Without this line a member would
    // depend on closingServiceProvider only.
    ref.watch(backendAddressProvider);
    return ref.watch(closingServiceProvider);
}
}  // namespace

// The loaders take ref and key by value because a coroutine outlives the call that starts it:
// copies live in its frame, while references could dangle after the first suspension. The service
// pointer returned by serviceFor lasts until the awaited call has finished.
const state::FutureProviderFamily<ClosingData, ClosingDateKey> closingDataProvider(
    [](state::Ref ref, ClosingDateKey key) -> QCoro::Task<ClosingData> {
        co_return co_await serviceFor(ref)->getClosingData(key.branchId, key.date);
    },
    "closingDataProvider");

const state::FutureProviderFamily<ClosingData, QString> turnoverDetailProvider(
    [](state::Ref ref, QString id) -> QCoro::Task<ClosingData> { co_return co_await serviceFor(ref)->getTurnover(id); },
    "turnoverDetailProvider");

const state::FutureProviderFamily<std::vector<TurnoverHistoryEntry>, QString> turnoverHistoryProvider(
    [](state::Ref ref, QString branchId) -> QCoro::Task<std::vector<TurnoverHistoryEntry>> {
        co_return co_await serviceFor(ref)->getTurnoverHistory(branchId);
    },
    "turnoverHistoryProvider");

const state::FutureProviderFamily<std::vector<ShiftClosureHistoryEntry>, QString> shiftClosureHistoryProvider(
    [](state::Ref ref, QString branchId) -> QCoro::Task<std::vector<ShiftClosureHistoryEntry>> {
        co_return co_await serviceFor(ref)->getShiftClosureHistory(branchId);
    },
    "shiftClosureHistoryProvider");

const state::FutureProviderFamily<ShiftClosureData, QString> shiftClosureDetailProvider(
    [](state::Ref ref, QString id) -> QCoro::Task<ShiftClosureData> { co_return co_await serviceFor(ref)->getShiftClosure(id); },
    "shiftClosureDetailProvider");

}  // namespace vpos
