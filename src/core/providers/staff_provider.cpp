#include "core/providers/staff_provider.h"

#include "core/auth/auth_provider.h"
#include "core/network/api_client.h"
#include "core/providers/server_config_provider.h"

#include <QUrl>

namespace vpos {

std::vector<StaffMember> readStaffList(const json::Value& answer)
{
    json::RecordReader r(answer, "StaffList");
    return r.requiredRecords<StaffMember>("staff");
}

StaffMember placeholderStaffMember(const QString& staffId)
{
    return StaffMember{staffId, QStringLiteral("Unknown"), QStringLiteral("User"), QString(), std::nullopt};
}

const state::FutureProviderFamily<std::vector<StaffMember>, QString> staffProvider(
    [](state::Ref ref, QString branchId) -> QCoro::Task<std::vector<StaffMember>> {
        // The staff and their PINs belong to the server they came from: another
        // server may use the same branch keys for another restaurant.
        ref.watch(backendAddressProvider);
        auto client = ref.watch(apiClientProvider);
        // The key is one path segment: a character that would end it or start
        // a query goes out escaped.
        const QString key = QString::fromLatin1(QUrl::toPercentEncoding(idKey(branchId)));
        const ApiResponse response = co_await client->get(QStringLiteral("/api/pos/staff/") + key);
        co_return readStaffList(response.data);
    },
    "staffProvider");

const state::FutureProvider<std::optional<StaffMember>> currentStaffProvider(
    [](state::Ref ref) -> QCoro::Task<std::optional<StaffMember>> {
        const state::AsyncValue<AuthState> auth = ref.watch(authStateProvider);
        if (auth.isLoading() || auth.hasError() || !auth.hasValue())
            co_return std::nullopt;
        const AuthState& s = auth.value();
        if (!s.selectedStaffId || !s.selectedBranchId)
            co_return std::nullopt;
        const QString staffId = *s.selectedStaffId;
        const std::vector<StaffMember> staff = co_await ref.watchFuture(staffProvider(*s.selectedBranchId));
        for (const StaffMember& m : staff)
            if (m.id == staffId)
                co_return m;
        co_return placeholderStaffMember(staffId);
    },
    "currentStaffProvider");

}  // namespace vpos
