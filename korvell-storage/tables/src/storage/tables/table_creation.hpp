// Creating a table in two steps: `plan_new_table` decides the id, the name
// and the first field (key "name", label "Name", Text) without writing;
// `create_table` writes the table row, its fields, its statistics row and its
// default view with the prepared commit and its sync operations in one write
// transaction. Also the list of a workspace's tables in creation order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_type.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

struct NewTablePlan {
  std::string id;
  std::string name;
  std::vector<FieldDef> fields;
};

struct TableSummary {
  std::string id;
  std::string name;
  std::int64_t ordinal = 0;
  std::int64_t updated_at_utc_ms = 0;
  bool forked = false;
};

inline constexpr std::string_view kEmptyViewFilterJson = R"({"root":{"combinator":"and","items":[]}})";
inline constexpr std::string_view kEmptyViewSortJson = R"({"keys":[]})";
inline constexpr std::string_view kTableForkMetadataPrefix = "table_fork:";

Result<NewTablePlan> plan_new_table(WorkspaceStore& store, const std::optional<std::string>& name);
Result<FieldDef> make_field_def(std::string id, std::string key, std::string label, model::FieldType type);
Result<void> create_table(WorkspaceStore& store, std::string_view workspace_id, const NewTablePlan& plan,
                          const CommitRecord& commit);
Result<void> insert_table_stats(Connection& connection, std::string_view table_id, std::int64_t utc_ms);
Result<void> ensure_default_view(Connection& connection, std::string_view table_id, std::int64_t utc_ms);
Result<std::vector<TableSummary>> list_workspace_tables(WorkspaceStore& store, std::string_view workspace_id);
// At most 80 bytes and an acceptable label ("table name").
Result<void> check_table_name(std::string_view name);

}  // namespace korvell::storage
