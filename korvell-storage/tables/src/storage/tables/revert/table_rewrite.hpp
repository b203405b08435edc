// Making a table equal to a target version in one transaction, writing only
// what differs (fields, view filters that lost reinstated fields, records,
// cells), with its commit and, in a journalled workspace, its sync
// operations. Restore and undo both end here.
//
// The target's fields are checked as a set before any is written (count,
// enrichment count, labels unique), so fields that trade labels or keys with
// each other come back; keys that move between fields are first parked on
// values no field key can take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/filter_spec.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/tables/revert/restore_checks.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/tables/views/table_version_merge.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::size_t kRewriteScopeFieldLimit = 64;
inline constexpr std::size_t kRewriteRecordSampleLimit = 32;

// The id of the new commit. `target_commit_id` becomes the commit scope's
// job id. `current` must have been read from the store just before.
Result<std::string> rewrite_table_to_version(WorkspaceStore& store, std::string_view table_id,
                                             std::string_view target_commit_id, std::string message, CommitKind kind,
                                             const TableVersion& current, const TableVersion& target);

// The version right after the commit, through `plan_table_restore`; the new
// commit's id, or the plan's refusal.
Result<std::variant<std::string, Refusal>> restore_table_to_commit(WorkspaceStore& store, std::string_view table_id,
                                                                   std::string_view commit_id);

// Positions 0..n-1: the target's records in its order, then the others in
// their current order; next_position = n.
Result<void> renumber_record_positions(Connection& connection, std::string_view table_id,
                                       const std::vector<std::string>& order);

// Removes every condition on the listed fields at any depth, then the nested
// groups left without a condition; the root stays.
void prune_filter_fields(model::FilterGroup& group, const std::vector<std::string>& field_ids);

}  // namespace korvell::storage
