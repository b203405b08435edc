// Taking back one change of a table while keeping what came after it: the
// versions before and right after the change are merged with the table as
// it is now, and the result is written by the table rewrite with a commit
// of kind "local_undo" ("Redo" when the change was itself an undo).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/tables/revert/restore_checks.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/tables/views/table_version_merge.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct UndoApplied {
  std::string commit_id;
  bool operator==(const UndoApplied&) const = default;
};
// Exactly one list is filled: the merge's conflicts, or the messages of the
// later changes when the version right after the change was not kept.
struct UndoBlocked {
  std::vector<MergeConflict> conflicts;
  std::vector<std::string> later_changes;
  bool operator==(const UndoBlocked&) const = default;
};
using UndoOutcome = std::variant<UndoApplied, Refusal, UndoBlocked>;

Result<UndoOutcome> undo_table_change(WorkspaceStore& store, std::string_view table_id, std::string_view commit_id,
                                      bool force);

}  // namespace korvell::storage
