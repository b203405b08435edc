// The column commands of a table: add a column at the end, insert one left
// or right of another column, rename one. Each is one change with one commit
// ("Add column", "Insert column", "Rename column", prepared with a restore
// point) and, in a journalled workspace, one "upsert_field" operation. Adding
// repairs repeated labels first, as a change of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_type.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

enum class ColumnSide : std::uint8_t { Left, Right };

struct ColumnChange {
  std::string field_id;
  std::string commit_id;
};

inline constexpr std::size_t kMaxScopeNoteBytes = 512;

Result<ColumnChange> add_column(WorkspaceStore& store, std::string_view table_id,
                                const std::optional<std::string>& label, const model::FieldType& type);
Result<ColumnChange> insert_column(WorkspaceStore& store, std::string_view table_id, std::string_view anchor_field_id,
                                   ColumnSide side, const std::optional<std::string>& label,
                                   const model::FieldType& type);
Result<ColumnChange> rename_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                   std::string_view label);
// The writer of a rename, for callers that prepared their own commit of kind
// field_renamed scoped to the table and the field.
Result<void> rename_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          std::string_view field_id, std::string_view label, const CommitRecord& commit);

// A new field's definition: the label (default "Field {count + 1}") made
// unique among the table's labels, a unique key and a fresh "field_" id.
Result<FieldDef> new_field_definition(const std::vector<FieldDef>& fields, const std::optional<std::string>& label,
                                      const model::FieldType& type);
// The place of a new column beside the anchor, in the order the active view
// shows the fields; InvalidValue "field" for an anchor not in the table.
Result<std::int64_t> insert_position(WorkspaceStore& store, const TableSchema& table, std::string_view anchor_field_id,
                                     ColumnSide side);
// "{trimmed label}|{type tag}" within 512 bytes; none for a blank label.
std::optional<std::string> commit_scope_field_entry(std::string_view label, const model::FieldType& type);
// "text", "number", ... "single_select", "multi_select".
std::string_view field_type_tag(model::FieldTypeKind kind);
// At most 80 bytes as passed, then an acceptable label ("field label").
Result<void> check_field_label(std::string_view label);

}  // namespace korvell::storage
