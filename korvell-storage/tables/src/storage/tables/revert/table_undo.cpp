#include "storage/tables/revert/table_undo.hpp"

#include "platform/unicode/text_length.hpp"
#include "storage/tables/revert/table_rewrite.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/database/ids.hpp"

namespace korvell::storage {

Result<UndoOutcome> undo_table_change(WorkspaceStore& store, std::string_view table_id, std::string_view commit_id,
                                      bool force) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(commit_id)) return fail(ModelError::EmptyValue{"commit"});
  auto commit = require_commit(store, commit_id);
  if (!commit) return std::unexpected(commit.error());
  if (!commit_touches_table(*commit, table_id)) return UndoOutcome(Refusal{std::string(refusals::kNotThisTable)});
  auto running = enrichment_run_writing_table(store, table_id);
  if (!running) return std::unexpected(running.error());
  if (*running) return UndoOutcome(Refusal{std::string(refusals::kEnrichmentRunning)});

  std::optional<TableVersion> before;
  if (commit->kind != CommitKind::ProviderResultsApplied) {
    auto manifest = version_before_commit(store, *commit, table_id);
    if (!manifest) return std::unexpected(manifest.error());
    if (*manifest) {
      auto loaded = load_table_version(store, **manifest);
      if (!loaded) return std::unexpected(loaded.error());
      before = std::move(*loaded);
    }
  }
  if (!before) {
    auto check = check_table_restore_point(store, table_id, commit->id);
    if (!check) return std::unexpected(check.error());
    if (*check) return UndoOutcome(std::move(**check));
    return UndoOutcome(Refusal{std::string(refusals::kNoVersionBefore)});
  }
  auto current = load_current_table_version(store, table_id);
  if (!current) return std::unexpected(current.error());
  auto later = later_table_changes(store, table_id, commit->id);
  if (!later) return std::unexpected(later.error());
  if (!*later) return UndoOutcome(Refusal{std::string(refusals::kTooManyLaterChanges)});

  TableVersion target;
  if ((*later)->empty()) {
    target = std::move(*before);
  } else {
    auto manifest = next_version_manifest(store, table_id, *commit, (*later)->front());
    if (!manifest) return std::unexpected(manifest.error());
    std::optional<TableVersion> after;
    if (*manifest) {
      auto loaded = load_table_version(store, **manifest);
      if (!loaded) return std::unexpected(loaded.error());
      after = std::move(*loaded);
    }
    if (after) {
      MergedTableVersion merged = merge_table_versions(*before, *after, *current);
      if (!merged.conflicts.empty() && !force) {
        UndoBlocked blocked;
        blocked.conflicts.assign(merged.conflicts.begin(),
                                 merged.conflicts.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                merged.conflicts.size(), kReportedListLength)));
        return UndoOutcome(std::move(blocked));
      }
      target = std::move(merged.version);
    } else if (force) {
      target = std::move(*before);
    } else {
      UndoBlocked blocked;
      for (const auto& change : **later) {
        if (blocked.later_changes.size() == kReportedListLength) break;
        blocked.later_changes.push_back(change.message);
      }
      return UndoOutcome(std::move(blocked));
    }
  }
  std::string message = commit->kind == CommitKind::LocalUndo ? std::string("Redo") : "Undo: " + commit->message;
  // A message at the length limit would not fit behind "Undo: ".
  message = std::string(platform::unicode::truncate_bytes(message, kMaxCommitMessageBytes));
  auto id = rewrite_table_to_version(store, table_id, commit->id, std::move(message), CommitKind::LocalUndo, *current,
                                     target);
  if (!id) return std::unexpected(id.error());
  return UndoOutcome(UndoApplied{std::move(*id)});
}

}  // namespace korvell::storage
