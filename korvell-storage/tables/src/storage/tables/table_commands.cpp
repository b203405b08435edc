#include "storage/tables/table_commands.hpp"

#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/table_creation.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

namespace {

CommitScope table_scope(std::string_view table_id) {
  CommitScope scope;
  scope.table_ids.push_back(std::string(table_id));
  return scope;
}

// The store's workspace is not blank and owns the table.
Result<void> require_own_table(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(store.workspace_id())) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  return ensure_table_in_workspace(store.connection(), store.workspace_id(), table_id);
}

}  // namespace

Result<std::string> create_table_command(WorkspaceStore& store, const std::optional<std::string>& name) {
  auto plan = plan_new_table(store, name);
  if (!plan) return std::unexpected(plan.error());
  CommitSummaryRecord summary;
  summary.fields_added = plan->fields.size();
  auto commit =
      prepare_change(store, ChangeSpec{"Create table", CommitKind::TableCreated, table_scope(plan->id), summary});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = create_table(store, store.workspace_id(), *plan, *commit); !ok) return std::unexpected(ok.error());
  return plan->id;
}

Result<void> rename_table(WorkspaceStore& store, std::string_view table_id, std::string_view new_name) {
  std::string trimmed = trim_text(new_name);
  auto changed = run_change(
      store, ChangeSpec{"Rename table", CommitKind::TableRenamed, table_scope(table_id), {}},
      {.check_arguments = [&]() -> Result<void> {
         if (auto ok = require_identifier(table_id, "table"); !ok) return ok;
         return check_table_name(new_name);
       },
       .check_state = [&](const CommitRecord&) { return require_own_table(store, table_id); },
       .write = [&](Change& change) -> Result<void> {
         Connection& c = change.connection();
         auto now = now_utc_ms();
         if (!now) return std::unexpected(now.error());
         auto stmt = c.cached("UPDATE local_tables SET name = ?1, updated_at_utc_ms = ?2 WHERE id = ?3");
         if (!stmt || !(*stmt)->bind(1, std::string_view(trimmed)) || !(*stmt)->bind(2, *now) ||
             !(*stmt)->bind(3, table_id)) {
           return storage_failed();
         }
         if (auto r = (*stmt)->run(); !r) return r;
         if (changed_rows(c) != 1) return invalid_value("table");
         change.queue_sync([&] { return queue_table_rename_sync_op(store, change.commit(), table_id, trimmed); });
         return {};
       }});
  if (!changed) return std::unexpected(changed.error());
  return {};
}

Result<std::optional<std::string>> delete_table(WorkspaceStore& store, std::string_view table_id) {
  std::optional<std::string> next;
  auto changed =
      run_change(store, ChangeSpec{"Delete table", CommitKind::TableDeleted, table_scope(table_id), {}},
                 {.check_arguments = [&]() -> Result<void> {
                    if (auto ok = require_identifier(table_id, "table"); !ok) return ok;
                    auto tables = list_workspace_tables(store, store.workspace_id());
                    if (!tables) return std::unexpected(tables.error());
                    for (const auto& t : *tables) {
                      if (t.id != table_id) {
                        next = t.id;
                        break;
                      }
                    }
                    return {};
                  },
                  .check_state = [&](const CommitRecord& commit) -> Result<void> {
                    if (auto ok = require_own_table(store, table_id); !ok) return ok;
                    if (commit.kind != CommitKind::TableDeleted) return invalid_value("commit kind");
                    bool listed = false;
                    for (const auto& id : commit.scope.table_ids) listed = listed || id == table_id;
                    if (!listed) return invalid_value("commit scope");
                    return {};
                  },
                  .write = [&](Change& change) -> Result<void> {
                    Connection& c = change.connection();
                    auto stmt = c.cached("DELETE FROM local_tables WHERE id = ?1");
                    if (!stmt || !(*stmt)->bind(1, table_id)) return storage_failed();
                    if (auto r = (*stmt)->run(); !r) return r;
                    if (changed_rows(c) != 1) return invalid_value("table");
                    change.queue_sync([&] { return queue_table_delete_sync_op(store, change.commit(), table_id); });
                    return {};
                  }});
  if (!changed) return std::unexpected(changed.error());
  return next;
}

}  // namespace korvell::storage
