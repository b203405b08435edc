// The match-key index: for each indexed field of a table, one normalised key
// per record (`cell_match_key` of the record's value), so that rows holding
// the same value in different spellings can be counted and listed without
// reading the table.
//
// Tables (workspace schema):
//   local_match_fields (table_id, field_id, indexed_type)   one row per indexed
//       field; indexed_type = the JSON form of the field type the keys were
//       computed for (NULL or a different text: rebuild)
//   local_match_keys (table_id, field_id, match_key, record_id)   one row per
//       record and indexed field whose value has a key
//   local_match_dirty (table_id, record_id)   records whose keys are stale
// Triggers mark records dirty when their data changes in a table that has an
// indexed field, and drop keys and marks of deleted records. Keys are
// recomputed lazily, here, before a look-up.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/field_type.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

// Dirty records re-keyed per statement round.
inline constexpr std::size_t kMatchKeyBatch = 5000;

// Registers the field for this type (rebuilding its keys when the stored type
// differs) and re-keys every dirty record of the table, in one write
// transaction. REQUIRES: table and field validated by the caller.
Result<void> ensure_match_index(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                const model::FieldType& field_type);

}  // namespace korvell::storage
