// Records in memory and their readers. A record's place lives in
// local_records, its values in one JSONB object per record in
// local_record_data (member = field id, value = stored cell), the table's
// counters in local_table_stats.
//
// Stored cells become typed values by the field's type. Strict reading:
//   Text, Url, Email, Phone, SingleSelect: strings
//   Number: numbers that read as finite doubles
//   Boolean: true / false
//   Date: integer numbers (milliseconds)
//   Json: strings holding one JSON document
//   Formula: strings holding a manual override
//   Enrichment: strings (JSON text when they hold an object or array), finite
//               numbers, booleans
//   MultiSelect: strings holding a JSON object or array
// Everything else is dropped. Lenient reading keeps what strict reading drops
// in a plain form (booleans, finite numbers, strings as text, arrays and
// objects as JSON text); null is always dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

using CellMap = std::map<std::string, model::CellValue, std::less<>>;
using FieldTypeMap = std::map<std::string, model::FieldType, std::less<>>;

struct RecordRow {
  std::string id;
  std::string table_id;
  std::int64_t position = 0;
  CellMap fields;
  bool operator==(const RecordRow&) const = default;
};

inline constexpr std::size_t kRecordReadChunk = 500;

FieldTypeMap field_type_map(const std::vector<FieldDef>& fields);

// InvalidValue "record fields" unless the text is one JSON object.
Result<CellMap> decode_record_fields(std::string_view fields_json, const FieldTypeMap& types, bool lenient);
Result<std::map<std::string, CellMap>> load_records_fields(WorkspaceStore& store, std::string_view table_id,
                                                           const std::vector<std::string>& record_ids,
                                                           const FieldTypeMap& types);
Result<std::optional<RecordRow>> load_record(WorkspaceStore& store, std::string_view record_id);
// Every record in (position, id) order, leniently read; the visitor's first
// error ends the visit.
Result<void> for_each_table_record(WorkspaceStore& store, std::string_view table_id,
                                   const std::function<Result<void>(const RecordRow&)>& visitor);
// A table without a statistics row is a storage failure: every table has one.
Result<std::uint64_t> table_record_count(WorkspaceStore& store, std::string_view table_id);

}  // namespace korvell::storage
