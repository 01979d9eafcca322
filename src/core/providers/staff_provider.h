#pragma once
// Who may serve at a branch, and who serves now.
#include "core/auth/user.h"
#include "core/state/provider.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

// The staff list of GET /api/pos/staff/<branch key>: {"staff": [member, ...]},
// in the order of the answer. Throws json::FormatError for anything else.
std::vector<StaffMember> readStaffList(const json::Value& answer);

// The member shown when the chosen id is no longer in the branch's list, so
// that the screens that show the serving member keep working.
StaffMember placeholderStaffMember(const QString& staffId);

// The staff list of a branch (its id as stored, "/branch/<key>" or a bare
// key). Each branch's list is loaded once and kept; the staff selection
// drops a list that failed to load so that the next visit loads it again.
extern const state::FutureProviderFamily<std::vector<StaffMember>, QString> staffProvider;

// The serving member: none while the sign-in loads, failed, or lacks a branch
// or staff member; the placeholder member when the stored id is not in the
// branch's list. Fails when the branch's staff list fails.
extern const state::FutureProvider<std::optional<StaffMember>> currentStaffProvider;

}  // namespace vpos
