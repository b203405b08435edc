#include "storage/tables/views/view_query.hpp"

#include <algorithm>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/filter_walk.hpp"
#include "contract/interface/sort_json.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/table_creation.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/view_columns.hpp"

namespace korvell::storage {

namespace {

std::string sort_keys_json(const std::vector<model::SortKey>& keys) {
  return contract::sort_spec_to_json(model::SortSpec{keys});
}

}  // namespace

void prune_filter_field(model::FilterGroup& group, std::string_view field_id) {
  std::erase_if(group.items, [&](const model::FilterCondition& c) { return c.field_id == field_id; });
  for (auto& sub : group.groups) prune_filter_field(sub, field_id);
  std::erase_if(group.groups, [](const model::FilterGroup& sub) { return model::filter_is_empty(sub); });
}

std::size_t filter_condition_count(const model::FilterGroup& group) {
  auto walk = contract::all_filter_conditions(group);
  std::size_t n = 0;
  while (contract::next_filter_condition(walk) != nullptr) ++n;
  return n;
}

Result<void> save_view_query(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                             const std::optional<std::string>& view_id, const model::FilterSpec& filter,
                             const std::vector<model::SortKey>& sort_keys) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  Connection& c = store.connection();
  if (auto ok = ensure_table_in_workspace(c, workspace_id, table_id); !ok) return ok;
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  if (auto ok = query::validate_filter(filter.root, *fields); !ok) return ok;
  if (auto ok = query::validate_sort_keys(sort_keys, *fields); !ok) return ok;
  std::string filter_json = contract::filter_spec_to_json(filter);
  std::string sort_json = sort_keys_json(sort_keys);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto tx = WriteTransaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  if (auto ok = ensure_default_view(c, table_id, *now); !ok) return ok;
  auto target = resolve_active_view_id(c, table_id, view_id);
  if (!target) return std::unexpected(target.error());
  if (auto ok = run_sql(c,
                        "UPDATE local_table_views SET filter_json = ?1, sort_json = ?2, updated_at_utc_ms = ?3 "
                        "WHERE id = ?4",
                        filter_json, sort_json, *now, *target);
      !ok) {
    return ok;
  }
  if (changed_rows(c) != 1) return storage_failed();
  if (auto ok = queue_view_sync_operation(store, table_id, *target); !ok) return ok;
  return tx->commit();
}

Result<std::vector<std::string>> rewrite_view_filters(Connection& connection, std::string_view table_id,
                                                      std::string_view field_id, std::int64_t now_ms) {
  struct Row {
    std::string id, filter_json, sort_json;
  };
  std::vector<Row> rows;
  {
    auto stmt = connection.cached("SELECT id, filter_json, sort_json FROM local_table_views WHERE table_id = ?1");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      rows.push_back({(*stmt)->column_text(0), (*stmt)->column_text(1), (*stmt)->column_text(2)});
    }
  }
  std::vector<std::string> rewritten;
  for (const auto& row : rows) {
    auto filter = contract::filter_spec_from_json(row.filter_json);
    auto sort = contract::sort_spec_from_json(row.sort_json);
    if (!filter || !sort) return storage_failed();
    std::size_t conditions = filter_condition_count(filter->root);
    std::size_t keys = sort->keys.size();
    prune_filter_field(filter->root, field_id);
    std::erase_if(sort->keys, [&](const model::SortKey& k) { return k.field_id == field_id; });
    if (filter_condition_count(filter->root) == conditions && sort->keys.size() == keys) continue;
    if (auto ok = run_sql(connection,
                          "UPDATE local_table_views SET filter_json = ?1, sort_json = ?2, updated_at_utc_ms = ?3 "
                          "WHERE id = ?4",
                          contract::filter_spec_to_json(*filter), sort_keys_json(sort->keys), now_ms, row.id);
        !ok) {
      return std::unexpected(ok.error());
    }
    rewritten.push_back(row.id);
  }
  return rewritten;
}

}  // namespace korvell::storage
