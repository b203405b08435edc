#include "storage/tables/reads/filtered_count.hpp"

#include <vector>

#include "platform/unicode/trim.hpp"
#include "query/filter/filter_compiler.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"

namespace korvell::storage {

Result<std::int64_t> count_filtered_records(WorkspaceStore& store, std::string_view table_id,
                                            const model::FilterGroup& filter,
                                            std::optional<std::span<const FieldDef>> fields) {
  if (platform::unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  std::vector<FieldDef> loaded;
  if (!fields) {
    auto read = load_table_fields(store, table_id);
    if (!read) return std::unexpected(read.error());
    loaded = std::move(*read);
    fields = loaded;
  }
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto compiled = query::compile_view_query_sql(filter, *fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  const std::string sql = "SELECT COUNT(*) FROM local_records r " + compiled->join + " WHERE r.table_id = ? AND (" +
                          compiled->where.sql + ")";
  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = stmt->bind(1, table_id); !ok) return std::unexpected(ok.error());
  if (auto ok = bind_sql_params(*stmt, 2, compiled->where.params); !ok) return std::unexpected(ok.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return stmt->column_int64(0);
}

}  // namespace korvell::storage
