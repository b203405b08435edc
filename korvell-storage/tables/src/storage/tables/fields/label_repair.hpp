// Repair of repeated field labels before a field is added to a table. Labels
// of a table are unique by their trimmed, lower-cased form; when a table
// still holds repeats, the later fields are relabelled (" 2", " 3" ...) in a
// change of their own, committed as "Repair duplicate field labels", and the
// table is read again.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::string_view kRepairLabelsMessage = "Repair duplicate field labels";

Result<TableSchema> load_table_repairing_labels(WorkspaceStore& store, std::string_view table_id);

// One "upsert_field" operation per (field, position), numbered "{commit}_opN"
// and chained, when the workspace journals its changes.
Result<void> queue_field_sync_ops(WorkspaceStore& store, const CommitRecord& commit,
                                  const std::vector<std::pair<FieldDef, std::int64_t>>& changes,
                                  std::string_view table_id);

}  // namespace korvell::storage
