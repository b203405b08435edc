// Adding one field to a table at a chosen position: later fields and the
// view columns of every view of the table move up by one, the label is made
// unique (" 2", " 3" ...), and the field is written with its commit and sync
// operation in one write transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

Result<void> create_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          const FieldDef& field, std::int64_t position, const CommitRecord& commit);
// The label, made unique among the other fields' labels (trimmed, any case).
std::string unique_field_label(std::string_view label, const std::vector<FieldDef>& fields,
                               const std::optional<std::string>& own_field_id);
Result<void> shift_field_positions(WorkspaceStore& store, std::string_view table_id, std::int64_t from,
                                   std::int64_t delta, std::int64_t now);
Result<void> shift_view_column_positions(WorkspaceStore& store, std::string_view table_id, std::int64_t from,
                                         std::int64_t delta, std::int64_t now);

}  // namespace korvell::storage
