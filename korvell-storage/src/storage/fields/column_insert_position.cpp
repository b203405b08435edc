#include "storage/fields/column_insert_position.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "storage/views/active_view.hpp"

namespace korvell::storage {

Result<std::int64_t> column_insert_position(WorkspaceStore& store, const TableSchema& table,
                                            std::string_view anchor_field_id, bool after) {
  auto columns = active_view_columns(store, table.id);
  if (!columns) return std::unexpected(columns.error());
  std::vector<std::pair<std::string_view, std::int64_t>> order;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    std::int64_t key = static_cast<std::int64_t>(i);
    for (const auto& column : *columns) {
      if (column.field_id == table.fields[i].id) {
        key = column.position;
        break;
      }
    }
    order.emplace_back(table.fields[i].id, key);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].first == anchor_field_id) return static_cast<std::int64_t>(i) + (after ? 1 : 0);
  }
  return invalid_value("field");
}

}  // namespace korvell::storage
