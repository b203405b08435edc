#include "storage/records/filtered_count.hpp"

#include "filter/filter_compiler.hpp"
#include "storage/records/record_query.hpp"
#include "storage/records/sql_params_binding.hpp"
#include "unicode/trim.hpp"

namespace korvell::storage {

Result<std::int64_t> count_matching_records(WorkspaceStore& store, std::string_view table_id,
                                            const model::FilterGroup& filter, std::span<const FieldDef> fields) {
  if (platform::unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto sql = query::compile_view_query_sql(filter, fields, *context);
  if (!sql) return std::unexpected(sql.error());
  auto stmt = store.connection().prepare("SELECT COUNT(*) FROM local_records r " + sql->join +
                                         " WHERE r.table_id = ? AND (" + sql->where.sql + ")");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = stmt->bind(1, table_id); !ok) return std::unexpected(ok.error());
  if (auto bound = bind_sql_params(*stmt, 2, sql->where.params); !bound) return std::unexpected(bound.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return stmt->column_int64(0);
}

}  // namespace korvell::storage
