#include "storage/tables/fork/fork_records.hpp"

#include <algorithm>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/ids.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/rows/record_rows.hpp"

namespace korvell::storage {

namespace json = platform::json;

std::optional<Result<ForkRecordPayload>> ForkRecordPayloads::next() {
  if (failed_ || next_ >= source_ids_.size()) return std::nullopt;
  const std::string& source_id = source_ids_[next_++];
  auto entries = data_.find(source_id);
  if (entries == data_.end()) {
    failed_ = true;
    return Result<ForkRecordPayload>(storage_failed());
  }
  json::Object object;
  for (const auto& [field_id, value] : entries->second) {
    auto mapped = field_ids_.find(field_id);
    object.append(mapped != field_ids_.end() ? mapped->second : field_id, value);
  }
  auto id = new_prefixed_id(kForkRecordIdPrefix);
  if (!id) {
    failed_ = true;
    return Result<ForkRecordPayload>(std::unexpected(id.error()));
  }
  return Result<ForkRecordPayload>(ForkRecordPayload{std::move(*id), json::write(json::Value(std::move(object)))});
}

Result<std::vector<ForkRecordPayload>> ForkRecordPayloads::collect() {
  std::vector<ForkRecordPayload> payloads;
  while (auto payload = next()) {
    if (!*payload) return std::unexpected(payload->error());
    payloads.push_back(std::move(**payload));
  }
  return payloads;
}

ForkRecordPayloads fork_record_payloads(const std::vector<std::string>& source_ids, const SourceRecordData& data,
                                        const FieldIdMap& field_ids) {
  return ForkRecordPayloads(source_ids, data, field_ids);
}

Result<std::string> remap_stored_json(std::string_view json_text, const FieldIdMap& field_ids) {
  auto value = json::parse(json_text);
  if (!value) return storage_failed();
  remap_field_ids_in_value(*value, field_ids);
  return json::write(*value);
}

Result<model::FilterSpec> parse_stored_filter(std::string_view json_text) {
  auto filter = contract::filter_spec_from_json(json_text);
  if (!filter) return storage_failed();
  return std::move(*filter);
}

Result<model::SortSpec> parse_stored_sort(std::string_view json_text) {
  auto sort = contract::sort_spec_from_json(json_text);
  if (!sort) return storage_failed();
  return std::move(*sort);
}

ViewOrderIndex view_order_index(const std::vector<std::string>& row_ids_in_view_order, std::int64_t first_index) {
  ViewOrderIndex index;
  std::int64_t next = first_index;
  for (const auto& id : row_ids_in_view_order) index.emplace(id, next++);
  return index;
}

void keep_rows_in_view(std::vector<ForkRecordPayload>& records, const ViewOrderIndex& index) {
  std::erase_if(records, [&](const ForkRecordPayload& r) { return !index.contains(r.record_id); });
}

void sort_rows_by_view(std::vector<ForkRecordPayload>& records, const ViewOrderIndex& index) {
  std::stable_sort(records.begin(), records.end(), [&](const ForkRecordPayload& a, const ForkRecordPayload& b) {
    return index.find(a.record_id)->second < index.find(b.record_id)->second;
  });
}

Result<std::string> fork_provenance_json(std::string_view source_table_id, std::string_view commit_id,
                                         std::int64_t forked_at_utc_ms) {
  json::Object value;
  value.append("source_table_id", json::Value(source_table_id));
  value.append("commit_id", json::Value(commit_id));
  value.append("forked_at_utc_ms", json::Value(forked_at_utc_ms));
  return json::write(json::Value(std::move(value)));
}

Result<std::vector<ForkCellPayload>> fork_cell_payloads(std::string_view new_table_id,
                                                        const std::vector<ForkRecordPayload>& records,
                                                        const std::vector<FieldDef>& fields) {
  const FieldTypeMap types = field_type_map(fields);
  std::vector<ForkCellPayload> payloads;
  payloads.reserve(records.size());
  for (const auto& record : records) {
    if (auto ok = record_ref(new_table_id, record.record_id); !ok) return std::unexpected(ok.error());
    auto cells = decode_record_fields(record.fields_json, types, false);
    if (!cells) return std::unexpected(cells.error());
    payloads.push_back(ForkCellPayload{std::string(new_table_id), record.record_id, std::move(*cells)});
  }
  return payloads;
}

Result<void> queue_fork_sync_operations(WorkspaceStore& store, const CommitRecord& commit, const TableSchema& table,
                                        const std::vector<ForkCellPayload>& records) {
  return queue_sync_batch(store, commit, [&](const std::string& workspace_id) -> Result<std::vector<SyncOperation>> {
    auto ops = table_creation_operations(workspace_id, commit, table.id, table.name, table.fields);
    for (const auto& record : records) {
      const std::map<std::string, model::CellValue> cells(record.cells.begin(), record.cells.end());
      auto cell_ops = cell_sync_operations(workspace_id, commit, record.table_id, record.record_id, cells);
      if (!cell_ops) return std::unexpected(cell_ops.error());
      ops.insert(ops.end(), std::make_move_iterator(cell_ops->begin()), std::make_move_iterator(cell_ops->end()));
    }
    return ops;
  });
}

}  // namespace korvell::storage
