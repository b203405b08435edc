#include "storage/interface_reads/table_block_request.hpp"

#include <algorithm>
#include <set>

#include "filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/tables/ids.hpp"

namespace korvell::storage {

Result<void> check_table_block_request(const contract::TableBlockSource& source, std::span<const FieldDef> fields) {
  if (auto ok = require_identifier(source.table_id, "table"); !ok) return ok;
  if (source.page_size < 1 || source.page_size > kMaxTableBlockPageSize ||
      source.field_ids.size() > kMaxTableBlockFields) {
    return invalid_value("interface table source");
  }
  if (source.source_view_id) {
    if (auto ok = require_identifier(*source.source_view_id, "interface source view"); !ok) return ok;
    if (source.field_ids.empty() || source.filter || source.sort) return invalid_value("interface table source");
  }
  std::set<std::string_view> seen;
  for (const auto& id : source.field_ids) {
    const bool known = std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) { return f.id == id; });
    if (!seen.insert(id).second || !known) {
      return invalid_value("interface table field");
    }
  }
  if (source.filter) {
    if (auto ok = query::validate_filter(source.filter->root, fields); !ok) return ok;
  }
  if (source.sort) {
    if (auto ok = query::validate_sort_keys(source.sort->keys, fields); !ok) return ok;
  }
  return {};
}

}  // namespace korvell::storage
