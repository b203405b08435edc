// The writes of record data with their full-text search upkeep. Record data
// changes only while local_search_write_owner holds its row (the schema
// refuses every other write); these writes put the row in place around their
// update and remove it afterwards. Each cell of a field with a search slot
// has one entry in local_search_cells_fts, rowid = record rowid * 1024 +
// slot, holding the cell's text (at most 2048 characters, JSON over 512 bytes
// not indexed) followed by two U+001F. All run inside the caller's write
// transaction.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;
class Connection;

inline constexpr std::int64_t kSearchSlotsPerRecord = 1024;

// Gives the field a free slot (0 to 1023) when it has none.
Result<void> ensure_search_slot(Connection& connection, std::string_view table_id, std::string_view field_id);
struct RecordPatch {
  std::string record_id;
  std::string patch;  // the merge patch object as JSON text
};

// `patch_list` is the JSON array of [record id, merge patch text] pairs.
Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::set<std::string, std::less<>>& touched_field_ids,
                               const std::vector<RecordPatch>& patches, std::int64_t now);
Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::set<std::string, std::less<>>& touched_field_ids,
                               std::string_view patch_list, std::int64_t now);
Result<void> write_cell_values(WorkspaceStore& store, std::string_view table_id, std::string_view record_id,
                               std::string_view field_id, std::string_view value_json, std::int64_t now);
Result<void> clear_cell_value(WorkspaceStore& store, std::string_view record_id, std::string_view field_id);

}  // namespace korvell::storage
