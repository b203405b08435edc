#include "storage/tables/reads/interface_aggregate.hpp"

#include <array>
#include <set>

#include "contract/interface/filter_walk.hpp"
#include "formula/formula_checks.hpp"
#include "model/field_def.hpp"
#include "model/json_path.hpp"
#include "query/aggregate/aggregate_checks.hpp"
#include "query/aggregate/aggregate_expression.hpp"
#include "query/aggregate/formula_chain.hpp"
#include "query/aggregate/result_shaping.hpp"
#include "query/aggregate/series_window.hpp"
#include "query/aggregate/time_buckets.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/filter/waterfall.hpp"
#include "query/formula_field_sql.hpp"
#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/tables/reads/aggregate_result_values.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"

namespace korvell::storage {

using contract::AggregateSpec;
using contract::MetricOperation;
using model::FieldTypeKind;
using query::SqlFragment;
using query::SqlParam;

namespace {

Result<formula::ExprKind> formula_kind(const FieldDef& field, const std::vector<FieldDef>& fields) {
  auto kind = formula::formula_result_kind(field, fields);
  if (!kind) return std::unexpected(kind.error());
  if (*kind == formula::ExprKind::Blank) return invalid_value("formula blank");
  return *kind;
}

// The field as the query reads it: Text for the text-stored types and text formulas.
Result<bool> reads_as_text(const FieldDef& field, const std::vector<FieldDef>& fields) {
  switch (field.type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect:
      return true;
    case FieldTypeKind::Formula: {
      auto kind = formula_kind(field, fields);
      if (!kind) return std::unexpected(kind.error());
      return *kind == formula::ExprKind::Text;
    }
    default:
      return false;
  }
}

Result<SqlFragment> blank_as_null(SqlFragment item, const FieldDef& field, const std::vector<FieldDef>& fields) {
  bool blank_is_null = false;
  switch (field.type.kind()) {
    case FieldTypeKind::Formula: {
      auto kind = formula_kind(field, fields);
      if (!kind) return std::unexpected(kind.error());
      blank_is_null = *kind == formula::ExprKind::Text;
      break;
    }
    case FieldTypeKind::Number:
    case FieldTypeKind::Boolean:
    case FieldTypeKind::Date:
      break;
    default:
      blank_is_null = true;
  }
  if (blank_is_null) item.sql = "NULLIF(" + item.sql + ", '')";
  return item;
}

// JSON true and false come out as the texts 'true' and 'false'.
Result<SqlFragment> key_value_at_path_sql(const FieldDef& field, std::string_view pointer) {
  auto v = query::field_value_sql(field);
  if (!v) return std::unexpected(v.error());
  auto p = model::pointer_to_json_path(pointer);
  if (!p) return std::unexpected(p.error());
  SqlFragment out{"CASE json_type(" + v->sql +
                      ", ?) WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE "
                      "json_extract(" +
                      v->sql + ", ?) END",
                  {}};
  for (int i = 0; i < 2; ++i) {
    query::append_params(out.params, v->params);
    out.params.push_back(SqlParam::text(*p));
  }
  return out;
}

const FieldDef* find(const std::vector<FieldDef>& fields, std::string_view id) { return model::find_field(fields, id); }

Result<SqlFragment> time_bucket_key(const FieldDef& field, contract::TimeBucket bucket,
                                    const std::vector<FieldDef>& fields, const query::RelativeDateContext& context) {
  auto v = query::field_expression_sql(field, fields);
  if (!v) return std::unexpected(v.error());
  auto type = query::time_bucket_field(field, fields);
  if (!type) return std::unexpected(type.error());
  const bool with_time = type->get_if<model::FieldType::Date>()->options.include_time;
  if (with_time && context.time_zone != "UTC") {
    v->sql = std::string(kWallClockFunction) + "(" + v->sql + ", ?)";
    v->params.push_back(SqlParam::text(context.time_zone));
  }
  const std::string t = v->sql + " / 1000.0, 'unixepoch'";
  SqlFragment out{{}, v->params};
  switch (bucket) {
    case contract::TimeBucket::Day:
      out.sql = "strftime('%Y-%m-%d 00:00:00', " + t + ")";
      break;
    case contract::TimeBucket::Week: {
      const unsigned k = context.first_weekday == 1 ? 0 : 8 - context.first_weekday;
      const std::string ks = std::to_string(k);
      out.sql =
          "strftime('%Y-%m-%d 00:00:00', " + t + ", '+" + ks + " days', 'weekday 0', '-6 days', '-" + ks + " days')";
      break;
    }
    case contract::TimeBucket::Month:
      out.sql = "strftime('%Y-%m-01 00:00:00', " + t + ")";
      break;
    case contract::TimeBucket::Quarter:
      out.sql = "CASE WHEN " + v->sql + " IS NOT NULL THEN printf('%s-%02d-01 00:00:00', strftime('%Y', " + t +
                "), ((CAST(strftime('%m', " + t + ") AS INTEGER) - 1) / 3) * 3 + 1) END";
      query::append_params(out.params, v->params);
      query::append_params(out.params, v->params);
      break;
    case contract::TimeBucket::Year:
      out.sql = "strftime('%Y-01-01 00:00:00', " + t + ")";
      break;
  }
  return out;
}

Result<SqlFragment> found_by_key(const FieldDef& field, const std::vector<FieldDef>& fields) {
  const auto waterfalls = query::detect_waterfalls(fields);
  const query::Waterfall* w = query::waterfall_of_merged(waterfalls, field.id);
  if (w == nullptr) return invalid_value("found by group");
  const std::string result_pointer =
      "/" + std::string(query::kResultMember) + "/" + std::string(query::capability_result_key(w->capability));
  SqlFragment out{"CASE", {}};
  const std::size_t steps = std::min(w->step_field_ids.size(), w->found_codes.size());
  for (std::size_t i = 0; i < steps; ++i) {
    const FieldDef* step = find(fields, w->step_field_ids[i]);
    if (step == nullptr) return invalid_value("field");
    auto o = key_value_at_path_sql(*step, query::kOutcomePath);
    auto r = key_value_at_path_sql(*step, result_pointer);
    if (!o) return std::unexpected(o.error());
    if (!r) return std::unexpected(r.error());
    std::string marks;
    for (std::size_t m = 0; m < w->found_codes[i].size(); ++m) marks += m == 0 ? "?" : ", ?";
    out.sql += " WHEN " + o->sql + " IN (" + marks + ") AND " + r->sql + " IS NOT NULL AND " + r->sql + " != '' THEN ?";
    query::append_params(out.params, o->params);
    for (auto code : w->found_codes[i]) out.params.push_back(SqlParam::text(std::string(query::outcome_name(code))));
    query::append_params(out.params, r->params);
    query::append_params(out.params, r->params);
    out.params.push_back(SqlParam::text(step->id));
  }
  out.sql += " END";
  return out;
}

Result<SqlFragment> metric_sql(MetricOperation op, const std::optional<std::string>& field_id,
                               const std::optional<std::string>& pointer, const std::vector<FieldDef>& fields) {
  if (!field_id) return SqlFragment{"COUNT(*)", {}};
  const FieldDef* field = find(fields, *field_id);
  if (field == nullptr) return invalid_value("field");
  const bool distinctish = op == MetricOperation::CountNonEmpty || op == MetricOperation::CountDistinct;
  Result<SqlFragment> x = pointer ? query::json_path_value_sql(*field, *pointer, !distinctish)
                                  : query::field_expression_sql(*field, fields);
  if (!x) return x;
  if (distinctish) {
    x = blank_as_null(std::move(*x), *field, fields);
    if (!x) return x;
  }
  const auto wrap = [&](std::string_view fn) { return SqlFragment{std::string(fn) + "(" + x->sql + ")", x->params}; };
  switch (op) {
    case MetricOperation::Count:
      return SqlFragment{"COUNT(*)", {}};
    case MetricOperation::CountNonEmpty:
      return wrap("COUNT");
    case MetricOperation::CountDistinct:
      return SqlFragment{"COUNT(DISTINCT " + x->sql + ")", x->params};
    case MetricOperation::Sum:
      return wrap("SUM");
    case MetricOperation::Average:
      return wrap("AVG");
    case MetricOperation::Min:
      return wrap("MIN");
    case MetricOperation::Max:
      return wrap("MAX");
    case MetricOperation::Median:
      return wrap("median");
    case MetricOperation::Calculated:
      break;
  }
  return invalid_value("aggregate expression");
}

Result<SqlFragment> expression_sql(const contract::AggregateExpression& e, const std::vector<FieldDef>& fields) {
  if (const auto* n = std::get_if<contract::NumberExpression>(&e.node))
    return SqlFragment{"?", {SqlParam::real(n->value)}};
  if (const auto* leaf = std::get_if<contract::AggregateLeaf>(&e.node)) {
    auto m = metric_sql(leaf->operation, leaf->field_id, leaf->json_path, fields);
    if (!m) return m;
    return SqlFragment{"CAST(" + m->sql + " AS REAL)", m->params};
  }
  const auto& b = std::get<contract::BinaryExpression>(e.node);
  auto l = expression_sql(*b.left, fields);
  if (!l) return l;
  auto r = expression_sql(*b.right, fields);
  if (!r) return r;
  SqlFragment out{{}, l->params};
  query::append_params(out.params, r->params);
  switch (b.op) {
    case contract::BinaryOperator::Add:
      out.sql = "(" + l->sql + " + " + r->sql + ")";
      break;
    case contract::BinaryOperator::Subtract:
      out.sql = "(" + l->sql + " - " + r->sql + ")";
      break;
    case contract::BinaryOperator::Multiply:
      out.sql = "(" + l->sql + " * " + r->sql + ")";
      break;
    case contract::BinaryOperator::Divide:
      out.sql = "(" + l->sql + " / NULLIF(" + r->sql + ", 0))";
      break;
  }
  return out;
}

struct OrderSql {
  std::string row_order;
  std::vector<std::string> tie_breaks;
};

Result<OrderSql> aggregate_order_sql(const AggregateSpec& spec, const std::vector<FieldDef>& fields) {
  std::vector<bool> text_keys;
  if (spec.group_by) {
    const auto& g = *spec.group_by;
    const FieldDef* f = find(fields, g.field_id);
    if (f == nullptr) return invalid_value("field");
    bool text = false;
    if (!g.found_by && !g.json_path && !g.time_bucket) {
      auto t = reads_as_text(*f, fields);
      if (!t) return std::unexpected(t.error());
      text = *t;
    }
    text_keys.push_back(text);
  }
  if (spec.series) {
    const FieldDef* f = find(fields, spec.series->field_id);
    if (f == nullptr) return invalid_value("field");
    bool text = false;
    if (!spec.series->json_path) {
      auto t = reads_as_text(*f, fields);
      if (!t) return std::unexpected(t.error());
      text = *t;
    }
    text_keys.push_back(text);
  }
  const auto term = [&](std::size_t j, std::string_view d) {
    const std::string a = "_a" + std::to_string(j);
    if (text_keys[j])
      return "lower(" + a + ") " + std::string(d) + " NULLS LAST, " + a + " " + std::string(d) + " NULLS LAST";
    return a + " " + std::string(d) + " NULLS LAST";
  };
  OrderSql out;
  std::vector<std::string> terms;
  const std::string dir = spec.order && spec.order->direction == model::SortDirection::Desc ? "DESC" : "ASC";
  if (!spec.order) {
    for (std::size_t j = 0; j < text_keys.size(); ++j) terms.push_back(term(j, "ASC"));
  } else if (spec.order->by == contract::AggregateOrderBy::Metric) {
    if (!spec.order->metric_index) return invalid_value("aggregate order");
    terms.push_back("_a" + std::to_string(text_keys.size() + *spec.order->metric_index) + " " + dir + " NULLS LAST");
    for (std::size_t j = 0; j < text_keys.size(); ++j) terms.push_back(term(j, "ASC"));
  } else {
    for (std::size_t j = 0; j < text_keys.size(); ++j) terms.push_back(term(j, j == 0 ? dir : "ASC"));
  }
  for (std::size_t i = 0; i < terms.size(); ++i) out.row_order += (i == 0 ? "" : ", ") + terms[i];
  for (std::size_t j = 0; j < text_keys.size(); ++j) out.tie_breaks.push_back(term(j, "ASC"));
  return out;
}

Result<bool> boolean_key(const FieldDef& field, const std::vector<FieldDef>& fields) {
  if (field.type.kind() == FieldTypeKind::Formula) {
    auto kind = formula_kind(field, fields);
    if (!kind) return std::unexpected(kind.error());
    return *kind == formula::ExprKind::Boolean;
  }
  return field.type.kind() == FieldTypeKind::Boolean;
}

query::CombineKind combine_of(MetricOperation op) {
  switch (op) {
    case MetricOperation::Count:
    case MetricOperation::CountNonEmpty:
    case MetricOperation::Sum:
      return query::CombineKind::Sum;
    case MetricOperation::Average:
      return query::CombineKind::Average;
    case MetricOperation::Min:
      return query::CombineKind::Min;
    case MetricOperation::Max:
      return query::CombineKind::Max;
    default:
      return query::CombineKind::None;
  }
}

void collect_condition_fields(const model::FilterGroup& g, std::vector<std::string>& out) {
  for (const auto& c : g.items) out.push_back(c.field_id);
  for (const auto& sub : g.groups) collect_condition_fields(sub, out);
}

}  // namespace

Result<query::AggregateResult> execute_aggregate_query(WorkspaceStore& store, const AggregateSpec& spec,
                                                       const std::vector<FieldDef>& fields) {
  if (auto ok = query::validate_aggregate_spec(spec, fields); !ok) return std::unexpected(ok.error());
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());

  std::vector<SqlFragment> items;
  std::array<bool, 2> boolean_keys{};  // per key, in key order
  std::optional<query::UnnestJoin> unnest;
  if (spec.group_by) {
    const auto& g = *spec.group_by;
    const FieldDef* f = find(fields, g.field_id);
    if (f == nullptr) return invalid_value("field");
    Result<SqlFragment> key;
    if (g.time_bucket) {
      key = time_bucket_key(*f, *g.time_bucket, fields, *context);
    } else if (g.found_by) {
      key = found_by_key(*f, fields);
    } else if (g.json_path && *query::count_unnest_segments(*g.json_path) > 0) {
      auto join = query::json_unnest_join(*f, *g.json_path);
      if (!join) return std::unexpected(join.error());
      unnest = std::move(*join);
      auto split = query::split_unnest_path(*g.json_path);
      if (!split) return std::unexpected(split.error());
      if (!split->suffix) {
        key = SqlFragment{"NULLIF(CASE u.type WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE u.value END, '')",
                          {}};
      } else {
        auto p = model::pointer_to_json_path(*split->suffix);
        if (!p) return std::unexpected(p.error());
        key = SqlFragment{
            "NULLIF(CASE json_type(u.value, ?) WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE "
            "json_extract(u.value, ?) END, '')",
            {SqlParam::text(*p), SqlParam::text(*p)}};
      }
    } else if (g.json_path) {
      key = key_value_at_path_sql(*f, *g.json_path);
      if (key) key = blank_as_null(std::move(*key), *f, fields);
    } else {
      key = query::field_expression_sql(*f, fields);
      if (key) key = blank_as_null(std::move(*key), *f, fields);
    }
    if (!key) return std::unexpected(key.error());
    items.push_back(std::move(*key));
    bool flag = false;
    if (!g.time_bucket && !g.found_by) {
      auto b = boolean_key(*f, fields);
      if (!b) return std::unexpected(b.error());
      flag = *b;
    }
    boolean_keys[items.size() - 1] = flag;
  }
  if (spec.series) {
    const FieldDef* f = find(fields, spec.series->field_id);
    if (f == nullptr) return invalid_value("field");
    auto key = spec.series->json_path ? key_value_at_path_sql(*f, *spec.series->json_path)
                                      : query::field_expression_sql(*f, fields);
    if (key) key = blank_as_null(std::move(*key), *f, fields);
    if (!key) return std::unexpected(key.error());
    items.push_back(std::move(*key));
    auto b = boolean_key(*f, fields);
    if (!b) return std::unexpected(b.error());
    boolean_keys[items.size() - 1] = *b;
  }
  const std::size_t key_count = items.size();
  for (const auto& m : spec.metrics) {
    auto item =
        m.expression ? expression_sql(*m.expression, fields) : metric_sql(m.operation, m.field_id, m.json_path, fields);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  const model::FilterGroup filter = spec.filter ? spec.filter->root : model::FilterGroup{};
  auto where = query::compile_view_query_sql(filter, fields, *context);
  if (!where) return std::unexpected(where.error());

  auto& c = store.connection();
  if (unnest) {
    auto stmt = c.prepare("SELECT COALESCE(MAX(n), 0) FROM (SELECT COUNT(*) AS n FROM local_records r " +
                          std::string(query::kRecordDataJoin) + " " + unnest->join.sql +
                          " WHERE r.table_id = ? GROUP BY r.id)");
    if (!stmt) return std::unexpected(stmt.error());
    auto next = bind_sql_params(*stmt, 1, unnest->join.params);
    if (!next) return std::unexpected(next.error());
    if (auto ok = stmt->bind(*next, std::string_view(spec.source.table_id)); !ok) return std::unexpected(ok.error());
    auto row = stmt->step();
    if (!row || !*row) return storage_failed();
    if (stmt->column_int64(0) > unnest->max_elements) return invalid_value("json path unnest overflow");
  }

  std::vector<SqlFragment> hidden;
  if (key_count > 0) {
    for (std::size_t i = 0; i < spec.metrics.size(); ++i) {
      const auto& m = spec.metrics[i];
      if (m.operation != MetricOperation::Average) continue;
      if (!m.field_id) return invalid_value("metric field");
      const FieldDef* f = find(fields, *m.field_id);
      if (f == nullptr) return invalid_value("field");
      auto v =
          m.json_path ? query::json_path_value_sql(*f, *m.json_path, true) : query::field_expression_sql(*f, fields);
      if (!v) return std::unexpected(v.error());
      hidden.push_back({"SUM(" + v->sql + ") AS _hs" + std::to_string(i), v->params});
      hidden.push_back({"COUNT(" + v->sql + ") AS _hc" + std::to_string(i), v->params});
    }
  }
  std::string select;
  query::SqlParams params;
  for (std::size_t n = 0; n < items.size(); ++n) {
    select += (n == 0 ? "" : ", ") + items[n].sql + " AS _a" + std::to_string(n);
    query::append_params(params, items[n].params);
  }
  for (const auto& h : hidden) {
    select += ", " + h.sql;
    query::append_params(params, h.params);
  }
  if (unnest) query::append_params(params, unnest->join.params);
  params.push_back(SqlParam::text(spec.source.table_id));
  query::append_params(params, where->where.params);
  std::string sql = "SELECT " + select + " FROM local_records r " + std::string(query::kRecordDataJoin) + " " +
                    (unnest ? unnest->join.sql : std::string()) + " WHERE r.table_id = ? AND (" + where->where.sql +
                    ")";
  if (key_count > 0) {
    sql += key_count == 2 ? " GROUP BY _a0, _a1" : " GROUP BY _a0";
    auto order = aggregate_order_sql(spec, fields);
    if (!order) return std::unexpected(order.error());
    query::SeriesWindowSpec window;
    window.inner_sql = std::move(sql);
    for (const auto& m : spec.metrics) window.combine.push_back(combine_of(m.operation));
    window.row_order = order->row_order;
    window.tie_breaks = order->tie_breaks;
    window.key_output = [](const std::string& column) { return column; };
    window.cast_type = "REAL";
    window.key_count = key_count;
    window.rank_metric = spec.order && spec.order->by == contract::AggregateOrderBy::Metric
                             ? static_cast<std::size_t>(spec.order->metric_index.value_or(0))
                             : 0;
    const std::uint64_t series_limit = spec.series ? query::series_limit_of(*spec.series) : 1;
    window.group_limit = spec.group_by ? spec.limit : series_limit;
    window.series_limit = spec.series ? series_limit : 1;
    window.rank_by_first_appearance = spec.group_by && spec.group_by->time_bucket.has_value();
    sql = query::series_window_sql(window);
  } else {
    sql += " LIMIT " + std::to_string(spec.limit + 1);
  }

  if (auto ok = register_wall_clock_function(c); !ok) return std::unexpected(ok.error());
  auto stmt = c.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = bind_sql_params(*stmt, 1, params); !bound) return std::unexpected(bound.error());
  const int columns = static_cast<int>(items.size()) + (key_count > 0 ? 2 : 0);
  std::vector<query::AggregateRow> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto values = read_result_row_values(*stmt, 0, columns);
    if (!values) return std::unexpected(values.error());
    AggregateKeyReader keys(*values, std::span<const bool>(boolean_keys.data(), key_count));
    query::AggregateRow out;
    if (spec.group_by) out.group_key = keys.next_aggregate_key();
    if (spec.series) out.series_key = keys.next_aggregate_key();
    out.values = aggregate_metric_values(keys.remaining());
    rows.push_back(std::move(out));
  }
  return query::classify_ranked_rows(spec, std::move(rows));
}

Result<query::AggregateResult> run_interface_aggregate(WorkspaceStore& store, const AggregateSpec& spec) {
  auto table = load_table_with_fields(store, spec.source.table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  const std::vector<FieldDef>& fields = (*table)->fields;
  if (auto ok = query::validate_aggregate_spec(spec, fields); !ok) return std::unexpected(ok.error());

  std::vector<std::string> read_ids;
  std::vector<std::string> expression_ids;
  for (const auto& m : spec.metrics) {
    if (!m.expression) continue;
    if (auto ok = query::validate_metric(m, fields); !ok) return std::unexpected(ok.error());
    auto ids = query::expression_field_ids(*m.expression);
    expression_ids.insert(expression_ids.end(), ids.begin(), ids.end());
  }
  for (const auto& m : spec.metrics) {
    const bool count = m.operation == MetricOperation::Count || m.operation == MetricOperation::CountNonEmpty ||
                       m.operation == MetricOperation::CountDistinct;
    if (!count && m.field_id) read_ids.push_back(*m.field_id);
  }
  read_ids.insert(read_ids.end(), expression_ids.begin(), expression_ids.end());
  if (spec.group_by) read_ids.push_back(spec.group_by->field_id);
  if (spec.series) read_ids.push_back(spec.series->field_id);
  if (spec.filter) collect_condition_fields(spec.filter->root, read_ids);
  std::set<std::string> done;
  std::set<std::string> visiting;
  for (const auto& id : read_ids) {
    // System fields of filters are record columns, not fields.
    if (model::is_record_time_field(id)) continue;
    if (auto ok = query::check_formula_chain(id, fields, done, visiting, 0); !ok) return std::unexpected(ok.error());
  }

  if (!done.empty()) {
    std::string tests;
    query::SqlParams params{SqlParam::text(spec.source.table_id)};
    for (const auto& id : done) {  // std::set: ascending byte order
      auto path = query::field_json_path(id);
      if (!path) return std::unexpected(path.error());
      tests += (tests.empty() ? "" : " OR ") + std::string("json_type(d.fields, ?) = 'text'");
      params.push_back(SqlParam::text(*path));
    }
    auto stmt =
        store.connection().prepare("SELECT EXISTS(SELECT 1 FROM local_records r " +
                                   std::string(query::kRecordDataJoin) + " WHERE r.table_id = ? AND (" + tests + "))");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = bind_sql_params(*stmt, 1, params); !bound) return std::unexpected(bound.error());
    auto row = stmt->step();
    if (!row || !*row) return storage_failed();
    if (stmt->column_int64(0) != 0) return invalid_value("aggregate formula override");
  }

  AggregateSpec rewritten = spec;
  std::vector<FieldDef> rewritten_fields = fields;
  if (spec.group_by && !spec.group_by->json_path) {
    for (auto& f : rewritten_fields) {
      if (f.id == spec.group_by->field_id && f.type.kind() == FieldTypeKind::MultiSelect) {
        f.type = model::FieldType(model::FieldType::Json{});
        rewritten.group_by->json_path = "/-";
      }
    }
  }
  auto result = execute_aggregate_query(store, rewritten, rewritten_fields);
  if (!result) return result;
  return query::shape_aggregate_rows(std::move(*result), spec, fields);
}

}  // namespace korvell::storage
