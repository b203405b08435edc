// Whether a table may go back to an earlier state: restoring the version
// right after a chosen change (`plan_table_restore`), and whether a change
// can be undone at all (`check_table_restore_point`). A refusal is a fixed
// sentence for the user, returned beside the data, not an error.
//
// The version kept for a commit shows the table before that commit, so the
// version right after a change is the one kept for the next commit of the
// same table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/tables/views/table_version_merge.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct Refusal {
  std::string sentence;
  bool operator==(const Refusal&) const = default;
};

inline constexpr std::size_t kLaterChangeLimit = 5'000;
inline constexpr std::size_t kReportedListLength = 50;

namespace refusals {
inline constexpr std::string_view kNotThisTable = "This change is not a change to this table.";
inline constexpr std::string_view kEnrichmentRunning =
    "An enrichment run is still writing this table. Try again when it finishes.";
inline constexpr std::string_view kTooManyLaterChanges =
    "More than 5,000 later changes to this table were made, so this version cannot be restored.";
inline constexpr std::string_view kAlreadyCurrent = "This is already the current version.";
inline constexpr std::string_view kNextVersionNotKept =
    "The version right after this change was not kept, so it cannot be restored.";
inline constexpr std::string_view kOverRowLimit =
    "No version of the table was kept for this change. Versions are kept for tables up to 100,000 rows, and this "
    "table now has more.";
inline constexpr std::string_view kEnrichmentNotKept =
    "Enrichment results are not kept for undo. Run the column again or clear its cells.";
inline constexpr std::string_view kNotSignificant =
    "Only Significant changes (imports, rows added or deleted, fields) can be undone.";
inline constexpr std::string_view kNoVersionBefore =
    "No version of the table from before this change was kept, so it cannot be undone.";
}  // namespace refusals

struct LaterChange {
  std::string commit_id;
  std::string message;
  CommitKind kind = CommitKind::ManualEditBatch;
  std::optional<std::string> job_id;
  std::int64_t created_at_utc_ms = 0;
  std::optional<std::string> manifest_id;
};

struct TableRestorePlan {
  CommitRecord commit;
  TableVersion version;
};

// Whether enrichment runs still have records of the table to write: a
// prepared cloud intent of the table (without a pending list: the whole
// table), queued or dispatched items of a live run, or a live run at all.
Result<bool> enrichment_run_writing_table(WorkspaceStore& store, std::string_view table_id);
// The table's commits written after the chosen one, view changes left out,
// oldest first; nothing when there are more than 5,000.
Result<std::optional<std::vector<LaterChange>>> later_table_changes(WorkspaceStore& store, std::string_view table_id,
                                                                    std::string_view commit_id);
// The version kept for `next` when it shows the table right after `chosen`.
Result<std::optional<std::string>> next_version_manifest(WorkspaceStore& store, std::string_view table_id,
                                                         const CommitRecord& chosen, const LaterChange& next);
Result<bool> table_over_version_row_limit(WorkspaceStore& store, std::string_view table_id);

Result<std::variant<TableRestorePlan, Refusal>> plan_table_restore(WorkspaceStore& store, std::string_view table_id,
                                                                   std::string_view commit_id);
// Nothing: the change can be undone.
Result<std::optional<Refusal>> check_table_restore_point(WorkspaceStore& store, std::string_view table_id,
                                                         std::string_view commit_id);

// The commit by id; InvalidValue "commit" when there is none.
Result<CommitRecord> require_commit(WorkspaceStore& store, std::string_view commit_id);
// The version kept for the table before the commit: the commit's
// `snapshot_ref`, or, for a commit without one (several tables), the version
// filed under the commit for this table.
Result<std::optional<std::string>> version_before_commit(WorkspaceStore& store, const CommitRecord& commit,
                                                         std::string_view table_id);
bool commit_touches_table(const CommitRecord& commit, std::string_view table_id);

}  // namespace korvell::storage
