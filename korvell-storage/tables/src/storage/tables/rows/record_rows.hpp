// The two low-level record writers: appending a record at its table's next
// position, and merging value changes into many records of one table as
// RFC 7396 merge patches (a null member removes the field). Neither opens a
// transaction nor writes a commit.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "query/filter/field_value_sql.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/search/search_upkeep.hpp"

namespace korvell::storage {

struct CellChange {
  struct Set {
    std::string field_id;
    std::string value_json;
  };
  struct Clear {
    std::string field_id;
  };
  std::variant<Set, Clear> change;
  const std::string& field_id() const;
};

// Set to the stored form of the value; Clear for the empty value.
Result<CellChange> cell_change_for(std::string field_id, const model::CellValue& value);

struct RecordCellPatch {
  std::string record_id;
  std::vector<CellChange> cells;
};

// The fields of one table that cell changes may write: the set the search
// index writes check.
using FieldIdSet = search::TableFieldSet;
inline FieldIdSet table_field_id_set(std::string_view table_id, const std::vector<FieldDef>& fields) {
  return search::table_field_set(table_id, fields);
}
using query::field_json_path;
// Both ids 1 to 128 ASCII letters, digits or "_" ("table", "record").
Result<void> record_ref(std::string_view table_id, std::string_view record_id);
// Ids, fields of the table and values fitting their types.
Result<void> check_record_values(const RecordRow& record, const std::vector<FieldDef>& fields);

Result<void> ensure_record_row(WorkspaceStore& store, std::string_view record_id, std::string_view table_id,
                               std::int64_t position, std::int64_t now, bool skip_auto_run);
// Every check runs before the first write.
Result<void> apply_cell_patches(WorkspaceStore& store, const FieldIdSet& field_set, std::string_view table_id,
                                const std::vector<RecordCellPatch>& patches, std::int64_t now);

}  // namespace korvell::storage
