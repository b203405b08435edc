// A table of a workspace in memory (`TableSchema`: id, name and fields in
// field order) and its readers. Field order: ascending position, ties broken
// by id. Fields are the formula language's `FieldDef` (id, key, label, type).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_def.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;
class Connection;

using FieldDef = model::FieldDef;

struct TableSchema {
  std::string id;
  std::string name;
  std::vector<FieldDef> fields;
};

inline constexpr std::size_t kMaxTableNameBytes = 80;
inline constexpr std::size_t kMaxFieldLabelBytes = 80;

// No table for an unknown id; EmptyValue "table" for a blank one.
Result<std::optional<TableSchema>> load_table_with_fields(WorkspaceStore& store, std::string_view table_id);
// Empty for an unknown table; StorageFailed when a field's type cannot be read.
Result<std::vector<FieldDef>> load_table_fields(WorkspaceStore& store, std::string_view table_id);
Result<std::vector<FieldDef>> load_table_fields(Connection& connection, std::string_view table_id);
Result<std::vector<TableSchema>> load_workspace_tables(WorkspaceStore& store, std::string_view workspace_id);
Result<std::optional<std::string>> table_workspace_id(WorkspaceStore& store, std::string_view table_id);
Result<std::int64_t> table_field_count(WorkspaceStore& store, std::string_view table_id);
// Id, key, label, formula definition, type options; first fault only.
Result<void> validate_field_def(const FieldDef& field);
// At most 80 bytes and an acceptable label, under the given subject.
Result<void> check_short_label(std::string_view label, std::string_view subject);
// The field with this id, or null.
const FieldDef* find_table_field(const std::vector<FieldDef>& fields, std::string_view id);

}  // namespace korvell::storage
