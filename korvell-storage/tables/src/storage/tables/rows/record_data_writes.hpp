// The writes of record data for the table cell writer. Each goes through the
// search module's upkeep (storage/search/search_upkeep.hpp), which keeps the
// cell index current and holds the write-owner marker around the update.
// All run inside the caller's write transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct RecordPatch {
  std::string record_id;
  // JSON object text, field id -> new value: a value replaces the cell whole
  // (objects are not merged), null removes the cell.
  std::string patch;
  // Some value is an object, which a merge patch would merge into the stored
  // one instead of replacing it.
  bool has_object_value = false;
};

// One pass over the batch with one prepared update; a record missing from
// the table is left as it is. `field_ids`: the fields the patches name, each
// once, in the order the patches first name them.
Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::vector<RecordPatch>& patches, const std::vector<std::string>& field_ids,
                               std::int64_t now);

}  // namespace korvell::storage
