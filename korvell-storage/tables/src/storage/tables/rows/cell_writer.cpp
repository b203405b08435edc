#include "storage/tables/rows/cell_writer.hpp"

#include <algorithm>
#include <cmath>

#include "model/cell_override.hpp"
#include "model/identifier.hpp"
#include "model/json_document.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellValue;
using model::FieldTypeKind;

Result<void> check_cell_size(const CellValue& value) {
  if (const auto* text = value.if_text_or_json(); text != nullptr && text->size() > model::kMaxCellTextBytes) {
    return invalid_value("cell value");
  }
  if (value.is_number() && !std::isfinite(value.as_number())) return invalid_value("number");
  return {};
}

Result<std::string> record_table_id(WorkspaceStore& store, std::string_view record_id) {
  auto table = query_optional_string(store.connection(), "SELECT table_id FROM local_records WHERE id = ?1", record_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("record");
  return **table;
}

Result<void> check_records_in_table(WorkspaceStore& store, std::string_view table_id,
                                    const std::vector<std::string>& record_ids) {
  std::vector<std::string> ids = record_ids;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string list = json_string_array(ids);
  auto count = query_int(store.connection(),
                         "SELECT COUNT(*) FROM local_records WHERE table_id = ?1 AND id IN "
                         "(SELECT value FROM json_each(?2))",
                         table_id, list);
  if (!count) return std::unexpected(count.error());
  if (*count == static_cast<std::int64_t>(ids.size())) return {};
  for (const auto& id : ids) {
    auto owner = record_table_id(store, id);
    if (!owner) return std::unexpected(owner.error());
    if (*owner != table_id) return invalid_value("record table");
  }
  return storage_failed();
}

Result<void> queue_cell_sync_ops(WorkspaceStore& store, const CommitRecord& commit, const CellBatch& cells,
                                 std::string_view table_id) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    std::vector<SyncOperation> ops;
    for (const auto& [record_id, record_cells] : cells) {
      auto record_ops = cell_sync_operations(ws, commit, table_id, record_id, record_cells);
      if (!record_ops) return std::unexpected(record_ops.error());
      for (auto& op : *record_ops) ops.push_back(std::move(op));
    }
    return ops;
  });
}

Result<std::size_t> write_cells(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                const std::vector<CellWrite>& cells, const CommitRecord& commit,
                                const std::optional<AuditEvent>& audit, ComputedCells computed) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (cells.empty() || cells.size() > kMaxCellsPerWrite) return invalid_value("cells");
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  if (commit.kind != CommitKind::ManualEditBatch) return invalid_value("commit kind");
  const auto& scoped = commit.scope.table_ids;
  if (std::find(scoped.begin(), scoped.end(), table_id) == scoped.end()) return invalid_value("commit scope");
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());

  CellBatch batch;
  for (const auto& cell : cells) {
    if (!model::is_valid_identifier(cell.record_id)) return invalid_value("record");
    if (!model::is_valid_identifier(cell.field_id)) return invalid_value("field");
    const FieldDef* field = find_table_field(*fields, cell.field_id);
    if (field == nullptr) return invalid_value("field");
    FieldTypeKind kind = field->type.kind();
    if (kind == FieldTypeKind::Enrichment) return invalid_value("computed field");
    if (kind == FieldTypeKind::Formula) {
      if (computed == ComputedCells::Refuse) return invalid_value("computed field");
      if (!cell.value.is_null() && !model::parse_override_cell(cell.value)) return invalid_value("computed field");
      if (auto ok = check_cell_size(cell.value); !ok) return std::unexpected(ok.error());
    } else {
      if (auto ok = check_cell_size(cell.value); !ok) return std::unexpected(ok.error());
      if (kind == FieldTypeKind::Json && cell.value.is_json()) {
        if (auto ok = model::parse_json_document(cell.value.as_json()); !ok) return std::unexpected(ok.error());
      } else if (auto ok = model::check_cell_json_type(cell.value, field->type); !ok) {
        return std::unexpected(ok.error());
      }
    }
    if (!batch[cell.record_id].emplace(cell.field_id, cell.value).second) return invalid_value("cell");
  }
  FieldIdSet field_set = table_field_id_set(table_id, *fields);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  auto written = write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    std::vector<std::string> record_ids;
    record_ids.reserve(batch.size());
    for (const auto& entry : batch) record_ids.push_back(entry.first);
    if (auto ok = check_records_in_table(store, table_id, record_ids); !ok) return std::unexpected(ok.error());
    // One patch per record, written in one pass.
    std::vector<RecordCellPatch> patches;
    patches.reserve(batch.size());
    for (const auto& [record_id, record_cells] : batch) {
      if (auto ok = record_ref(table_id, record_id); !ok) return std::unexpected(ok.error());
      RecordCellPatch patch{record_id, {}};
      for (const auto& [field_id, value] : record_cells) {
        auto cell_change = cell_change_for(field_id, value);
        if (!cell_change) return std::unexpected(cell_change.error());
        patch.cells.push_back(std::move(*cell_change));
      }
      patches.push_back(std::move(patch));
    }
    if (auto ok = apply_cell_patches(store, field_set, table_id, patches, *now); !ok)
      return std::unexpected(ok.error());
    change.queue_sync([&] { return queue_cell_sync_ops(store, commit, batch, table_id); });
    if (audit) change.record_audit(*audit);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return cells.size();
}

}  // namespace korvell::storage
