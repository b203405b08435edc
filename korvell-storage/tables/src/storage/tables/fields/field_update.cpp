#include "storage/tables/fields/field_update.hpp"

#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

Result<void> update_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          const FieldDef& field, std::uint64_t position, const CommitRecord& commit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = refuse_kit_field(store, field.id); !ok) return ok;
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldDef written = field;
  written.label = unique_field_label(field.label, *fields, field.id);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto at = static_cast<std::int64_t>(position);
  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    if (auto ok = insert_field(store, table_id, written, at, *now); !ok) return ok;
    change.queue_sync([&] { return queue_commit_sync_op(store, commit, table_id, written, at); });
    return {};
  });
}

}  // namespace korvell::storage
