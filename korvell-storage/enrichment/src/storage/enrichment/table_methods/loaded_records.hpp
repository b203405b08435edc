// Given records of one table read with their positions and the values of
// chosen fields: the rows a table method enriches, sends or matched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records/record_reading.hpp"

namespace korvell::storage {

struct LoadedRecord {
  std::string id;
  std::string table_id;
  std::int64_t position = 0;
  CellMap values;  // requested fields that hold a value
  bool operator==(const LoadedRecord&) const = default;
};

// In request order (repeats repeated); ids that are no record of the table
// are left out. EmptyValue "table" / "record" for blank ids, before any SQL.
Result<std::vector<LoadedRecord>> load_records_by_ids(WorkspaceStore& store, std::string_view table_id,
                                                      const std::vector<std::string>& record_ids,
                                                      const std::vector<std::string>& field_ids);

}  // namespace korvell::storage
