// A table's recent history and the undo and redo targets derived from it
// on every call (nothing about undo is stored), the revert of one change
// (the table's fields and cells right after it), and the lineage that tells
// which changes a restore went back over.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/cell_value.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/tables/revert/restore_checks.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::size_t kTableHistoryLimit = 5'000;

struct TableHistoryEntry {
  std::string id;
  std::string message;
  CommitKind kind = CommitKind::ManualEditBatch;
  std::optional<std::string> job_id;
  std::optional<std::string> manifest_id;  // a version from before the commit
  std::int64_t created_at_utc_ms = 0;
};

struct UndoRedoTargets {
  std::optional<std::string> undo_commit_id;
  std::optional<std::string> redo_commit_id;
  bool operator==(const UndoRedoTargets&) const = default;
};

struct RevertedRow {
  std::string table_id;
  std::string record_id;
  std::map<std::string, model::CellValue> cells;
};
struct RevertedTable {
  std::vector<FieldDef> fields;
  std::vector<RevertedRow> rows;
};

// Newest first, view changes left out, at most 5,000.
Result<std::vector<TableHistoryEntry>> table_history_entries(WorkspaceStore& store, std::string_view table_id);
Result<UndoRedoTargets> step_table_history(WorkspaceStore& store, std::string_view table_id);
Result<std::variant<RevertedTable, Refusal>> revert_table_commit(WorkspaceStore& store, std::string_view table_id,
                                                                 std::string_view commit_id);

// Per entry in time order (oldest first): the index it links to, if any.
using HistoryLinks = std::vector<std::optional<std::size_t>>;
// The links of entries given oldest first: a restore with a job id links to
// the restored commit (none when it is not among them), every other entry to
// the one before it.
HistoryLinks history_links(const std::vector<TableHistoryEntry>& oldest_first);
std::set<std::size_t> history_lineage(const HistoryLinks& links, std::size_t index);
// For each restore with a job id, in time order: its index and lineage; the
// (restore id, restored id) pairs are added to `restored_by`.
std::vector<std::pair<std::size_t, std::set<std::size_t>>> restore_lineages(
    const std::vector<TableHistoryEntry>& oldest_first, std::map<std::string, std::string>& restored_by);

}  // namespace korvell::storage
