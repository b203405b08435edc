// The saved views of a table (rows of local_table_views): reading, listing in
// the user's order, creating, renaming and deleting, and the building blocks
// those commands and the duplicate command share. Every table has one default
// view, "view_default_{table_id}" named "Default", and at most 19 more.
//
// Ids of other views: "view_{created_ms}_{pid}_{counter}", the counter being
// one process-wide atomic value taken with fetch-and-add, so two views made
// in the same millisecond still differ.
//
// storage_metadata keys of views:
//   "table_view_order:{table_id}"   JSON array of view ids in display order
//   "active_table_view:{table_id}"  the id of the table's active view
//
// Changes run inside "BEGIN IMMEDIATE" (or join the caller's transaction),
// write the caller's prepared commit and, in a journalled workspace, queue
// one sync operation ("upsert_view" or "delete_view") under that commit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/sqlite/connection.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct TableViewDef {
  std::string id;
  std::string table_id;
  std::string name;
  bool is_default = false;
  std::string filter_json;
  std::string sort_json;
  std::int64_t created_at_utc_ms = 0;
  std::int64_t updated_at_utc_ms = 0;
  bool operator==(const TableViewDef&) const = default;
};

inline constexpr std::size_t kMaxViewsPerTable = 20;
inline constexpr std::size_t kMaxViewNameChars = 64;
inline constexpr std::string_view kActiveViewKeyPrefix = "active_table_view:";
inline constexpr std::string_view kViewOrderKeyPrefix = "table_view_order:";

std::string active_view_key(std::string_view table_id);
std::string view_order_key(std::string_view table_id);
// The columns of a TableViewDef row, for readers that add their own WHERE.
inline constexpr std::string_view kViewRowSelect =
    "SELECT id, table_id, name, is_default, filter_json, sort_json, created_at_utc_ms, updated_at_utc_ms "
    "FROM local_table_views ";
TableViewDef view_from_row(const Statement& statement);
// A fresh "view_{ms}_{pid}_{counter}" id.
std::string new_view_id(std::int64_t created_ms);

// Operations.
Result<std::vector<TableViewDef>> list_table_views(WorkspaceStore& store, std::string_view table_id);
// InvalidValue "view" when the view is not a view of this table.
Result<TableViewDef> load_view_row(Connection& connection, std::string_view table_id, std::string_view view_id);
// The new view becomes the table's active view.
Result<TableViewDef> create_view(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                 std::string_view name, const CommitRecord& commit);
Result<TableViewDef> rename_view(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                 std::string_view view_id, std::string_view new_name, const CommitRecord& commit);
// Removes a view other than the default view, its own layout rows and the
// active-view record when that record names it. The display order keeps the
// id; listing skips it.
Result<void> delete_view(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                         std::string_view view_id, const CommitRecord& commit);
// No commit and no sync operation.
Result<void> ensure_default_view_tx(WorkspaceStore& store, std::string_view table_id);

// Building blocks.
// The trimmed name; InvalidValue "view name" when blank, over 64 characters
// or holding a control character.
Result<std::string> validate_view_name(std::string_view name);
// InvalidValue "view count" at 20 views, "view name" for a taken name.
Result<TableViewDef> insert_view_row(Connection& connection, std::string_view table_id, std::string_view name,
                                     std::string_view filter_json, std::string_view sort_json, std::int64_t now_ms);
// Exact text comparison: names differing in letter case are different.
Result<void> ensure_view_name_free(Connection& connection, std::string_view table_id, std::string_view name);
Result<void> set_active_view_in_tx(Connection& connection, std::string_view table_id, std::string_view view_id);
// As load_view_row; the default view is refused with InvalidValue "view" too.
Result<TableViewDef> load_editable_view(Connection& connection, std::string_view table_id, std::string_view view_id);
Result<void> queue_view_upsert_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                  std::string_view view_id, std::string_view name, std::string_view filter_json,
                                  std::string_view sort_json);
Result<void> queue_view_delete_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                  std::string_view view_id);

}  // namespace korvell::storage
