// Deleting one or several columns of a table: the field's values leave every
// record, its conditions and sort keys leave every view of the table, the
// gaps in field and view column positions close, and one commit ("Delete
// column", "Delete enrichment column" or "Delete columns") is written with,
// in a journalled workspace, one "delete_field" operation per field and one
// "upsert_view" per view whose filter or sort changed. A field that other
// columns read, the last field of a table and a Kit's field stay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/tables/fields/column_commands.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxDeletedColumns = 20;

Result<ColumnChange> delete_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id);
// Returns the commit id.
Result<std::string> delete_columns(WorkspaceStore& store, std::string_view table_id,
                                   const std::vector<std::string>& field_ids);
// The writer of one deletion under a commit of kind field_deleted scoped to
// the table and the field.
Result<void> remove_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          std::string_view field_id, const CommitRecord& commit);
// FieldInUse (the readers in table order) when fields outside the removed
// list read one of them; the Kit error when such a reader is a Kit's.
Result<void> check_field_dependents(WorkspaceStore& store, std::string_view table_id,
                                    const std::vector<std::string>& removed_ids);
// The ids of the fields the field reads: a formula's references, an
// enrichment column's inputs; nothing for other types.
std::vector<std::string> fields_read_by(const std::vector<FieldDef>& fields, const FieldDef& field);
Result<void> queue_changed_view_sync_ops(WorkspaceStore& store, std::string_view table_id,
                                         const std::vector<std::string>& view_ids);
// False for a formula field, whose values are not stored; InvalidValue
// "field" when the table has no such field.
Result<bool> field_holds_values(Connection& connection, std::string_view table_id, std::string_view field_id);
// Takes the field's value out of every record of the table, keeping the
// search index in step, and frees its search slot.
Result<void> purge_field_values(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                std::int64_t now_ms);

}  // namespace korvell::storage
