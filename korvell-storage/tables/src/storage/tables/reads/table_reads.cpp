#include "storage/tables/reads/table_reads.hpp"

#include "formula/formula_checks.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"
#include "storage/tables/views/active_view.hpp"

namespace korvell::storage {

using model::FieldTypeKind;

namespace {

std::string where_text(const query::ViewQuerySql& compiled) {
  return compiled.where.sql.empty() ? std::string("1") : compiled.where.sql;
}

}  // namespace

bool is_groupable_field(const FieldDef& field) {
  switch (field.type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect:
      return true;
    case FieldTypeKind::Formula: {
      auto parts = formula::json_lookup_parts(field.type.get_if<model::FieldType::Formula>()->definition);
      return parts && (!parts->result_type || *parts->result_type == model::FormulaResultType::Text);
    }
    default:
      return false;
  }
}

Result<FieldGroupCounts> field_group_counts(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                            const model::FilterSpec& filter, std::uint32_t bucket_limit) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(field_id)) return fail(ModelError::EmptyValue{"field"});
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* field = find_table_field(*fields, field_id);
  if (field == nullptr || !is_groupable_field(*field)) return invalid_value("field");
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto compiled = query::compile_view_query_sql(filter.root, *fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  auto value = query::field_value_sql(*field);
  if (!value) return std::unexpected(value.error());

  std::string sql = "SELECT " + value->sql + " AS bucket_value, COUNT(*) AS bucket_count FROM local_records r " +
                    std::string(query::kRecordDataJoin) + " WHERE r.table_id = ? AND (" + where_text(*compiled) +
                    ") GROUP BY bucket_value ORDER BY bucket_count DESC, bucket_value ASC";
  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto next = bind_sql_params(*stmt, 1, value->params);
  if (!next) return std::unexpected(next.error());
  if (!stmt->bind(*next, table_id)) return storage_failed();
  if (auto bound = bind_sql_params(*stmt, *next + 1, compiled->where.params); !bound) {
    return std::unexpected(bound.error());
  }
  FieldGroupCounts counts;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto n = static_cast<std::uint64_t>(stmt->column_int64(1));
    counts.total_rows += n;
    std::string bucket = stmt->column_text(0);
    if (stmt->is_null(0) || bucket.empty()) {
      counts.blank_rows += n;
      continue;
    }
    counts.populated_rows += n;
    if (counts.buckets.size() < bucket_limit) {
      counts.buckets.emplace_back(std::move(bucket), n);
    } else {
      counts.truncated = true;
    }
  }
  return counts;
}

Result<std::vector<std::string>> records_matching_view(WorkspaceStore& store, std::string_view table_id,
                                                       const std::optional<std::string>& view_id,
                                                       const std::vector<std::string>& record_ids) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (record_ids.size() > kMaxMatchingViewRecords) return invalid_value("record ids");
  auto view = load_table_view(store, table_id, view_id);
  if (!view) return std::unexpected(view.error());
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto compiled = query::compile_view_query_sql(view->first.root, *fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  std::string ids = json_string_array(record_ids);
  std::string sql = "SELECT r.id FROM local_records r " + compiled->join +
                    " WHERE r.table_id = ? AND r.id IN (SELECT value FROM json_each(?)) AND (" + where_text(*compiled) +
                    ") ORDER BY r.position";
  auto stmt = store.connection().prepare(sql);
  if (!stmt || !stmt->bind(1, table_id) || !stmt->bind(2, std::string_view(ids))) return storage_failed();
  if (auto bound = bind_sql_params(*stmt, 3, compiled->where.params); !bound) return std::unexpected(bound.error());
  return first_column_texts(*stmt);
}

Result<std::vector<RecordRow>> collect_table_records(WorkspaceStore& store, std::string_view table_id) {
  std::vector<RecordRow> records;
  auto visited = for_each_table_record(store, table_id, [&](const RecordRow& record) -> Result<void> {
    if (records.size() == kMaxCollectedRecords) return invalid_value("seed record limit");
    records.push_back(record);
    return {};
  });
  if (!visited) return std::unexpected(visited.error());
  return records;
}

}  // namespace korvell::storage
