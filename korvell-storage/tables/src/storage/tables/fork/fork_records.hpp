// The record steps of forking a table from a stored version: the new
// records' field objects under new field ids, the stored view filter and
// sort carried over to the new ids, the rows of a view in the view's order,
// the provenance value, the cell payloads of the new records and their sync
// operations. Everything runs inside the fork's write transaction; on any
// failure the caller rolls the whole fork back.
//
// Provenance value (storage_metadata "table_fork:" + new table id), compact:
//   {"source_table_id":"…","commit_id":"…","forked_at_utc_ms":n}
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "platform/json/value.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/fork/field_id_remap.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::string_view kForkRecordIdPrefix = "record";

// Source record id -> its stored field entries (field id, value) in stored order.
using SourceRecordData = std::map<std::string, std::vector<std::pair<std::string, platform::json::Value>>>;

struct ForkRecordPayload {
  std::string record_id;    // new record id
  std::string fields_json;  // compact JSON object
  bool operator==(const ForkRecordPayload&) const = default;
};

// One payload per source id, made on demand; the first failure ends the run.
class ForkRecordPayloads {
 public:
  ForkRecordPayloads(const std::vector<std::string>& source_ids, const SourceRecordData& data,
                     const FieldIdMap& field_ids)
      : source_ids_(source_ids), data_(data), field_ids_(field_ids) {}
  // None when done. A missing source record is StorageFailed.
  std::optional<Result<ForkRecordPayload>> next();
  // Every remaining payload, or the first failure.
  Result<std::vector<ForkRecordPayload>> collect();

 private:
  const std::vector<std::string>& source_ids_;
  const SourceRecordData& data_;
  const FieldIdMap& field_ids_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

ForkRecordPayloads fork_record_payloads(const std::vector<std::string>& source_ids, const SourceRecordData& data,
                                        const FieldIdMap& field_ids);

// The JSON text with source field ids replaced; StorageFailed when it does not parse.
Result<std::string> remap_stored_json(std::string_view json_text, const FieldIdMap& field_ids);
// StorageFailed for any decoding failure.
Result<model::FilterSpec> parse_stored_filter(std::string_view json_text);
Result<model::SortSpec> parse_stored_sort(std::string_view json_text);

// Row id -> its index in the view's order, counting from `first_index`.
using ViewOrderIndex = std::map<std::string, std::int64_t, std::less<>>;
ViewOrderIndex view_order_index(const std::vector<std::string>& row_ids_in_view_order, std::int64_t first_index);
// The records present in the index, in their order.
void keep_rows_in_view(std::vector<ForkRecordPayload>& records, const ViewOrderIndex& index);
// REQUIRES: every record is in the index.
void sort_rows_by_view(std::vector<ForkRecordPayload>& records, const ViewOrderIndex& index);

Result<std::string> fork_provenance_json(std::string_view source_table_id, std::string_view commit_id,
                                         std::int64_t forked_at_utc_ms);

struct ForkCellPayload {
  std::string table_id;
  std::string record_id;
  CellMap cells;
};
// InvalidValue "table" / "record" for ids outside the identifier rule; the
// decoding failure of a record's fields.
Result<std::vector<ForkCellPayload>> fork_cell_payloads(std::string_view new_table_id,
                                                        const std::vector<ForkRecordPayload>& records,
                                                        const std::vector<FieldDef>& fields);

// Nothing in a local-only workspace; otherwise the table upsert, one field
// upsert per field and the cell operations of every record, numbered and
// chained after the newest outbox operation.
Result<void> queue_fork_sync_operations(WorkspaceStore& store, const CommitRecord& commit, const TableSchema& table,
                                        const std::vector<ForkCellPayload>& records);

}  // namespace korvell::storage
