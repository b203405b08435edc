// Rows for the table method tests: records appended to a table with their
// values written through the normal cell patch path.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "storage/records/cell_json.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage::testing {

using Cells = std::map<std::string, model::CellValue>;

// Appends a record at the table's next position with the given cells.
inline void add_row(WorkspaceStore& store, const std::string& table_id, const std::string& record_id,
                    const Cells& cells) {
  auto fields = load_table_fields(store, table_id);
  ASSERT_TRUE(fields);
  auto position =
      query_int(store.connection(), "SELECT next_position FROM local_table_stats WHERE table_id = ?1", table_id);
  ASSERT_TRUE(position);
  auto tx = store.begin_write();
  ASSERT_TRUE(tx);
  ASSERT_TRUE(ensure_record_row(store, record_id, table_id, *position, 1000, true));
  RecordCellPatch patch{record_id, {}};
  for (const auto& [field_id, value] : cells) {
    auto text = cell_value_text(value);
    ASSERT_TRUE(text && *text);
    patch.cells.push_back(CellChange{CellChange::Set{field_id, **text}});
  }
  if (!patch.cells.empty()) {
    auto ok = apply_cell_patches(store, table_field_id_set(table_id, *fields), table_id, {patch}, 1000);
    ASSERT_TRUE(ok) << ok.error().message();
  }
  ASSERT_TRUE(tx->commit());
}

inline model::CellValue text(const std::string& s) { return model::CellValue::text(s); }

}  // namespace korvell::storage::testing
