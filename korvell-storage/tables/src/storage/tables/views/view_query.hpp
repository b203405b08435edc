// A view's filter and sort: saving them after testing them against the
// table's fields, and dropping a removed field from every view of a table.
// Neither writes a commit; saving queues (or merges) the view's
// "upsert_view" operation in a journalled workspace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

class WorkspaceStore;

// Without a view id the table's active view (else its default view) is written.
Result<void> save_view_query(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                             const std::optional<std::string>& view_id, const model::FilterSpec& filter,
                             const std::vector<model::SortKey>& sort_keys);

// Inside the caller's transaction; the ids of the views whose filter or sort
// named the field and were rewritten. The caller queues their sync operations.
Result<std::vector<std::string>> rewrite_view_filters(Connection& connection, std::string_view table_id,
                                                      std::string_view field_id, std::int64_t now_ms);

// Removes every condition on the field at any depth, then the nested groups
// left without a condition at any depth; the root stays, even when empty.
void prune_filter_field(model::FilterGroup& group, std::string_view field_id);

// The root's conditions and those of every nested group.
std::size_t filter_condition_count(const model::FilterGroup& group);

}  // namespace korvell::storage
