#include "query/record_query_sql.hpp"

#include <cmath>
#include <set>
#include <utility>

#include "platform/unicode/ascii_case.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/formula_field_sql.hpp"

namespace korvell::query {

using model::FieldDef;
using model::FieldTypeKind;
using model::ModelError;
using model::ModelResult;
using model::SortDirection;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

// CASE {y} WHEN ? THEN 0 ... ELSE n END; "0" when there are no choices.
SqlFragment choice_rank(const SqlFragment& y, const std::vector<std::string>& ids) {
  if (ids.empty()) return {"0", {}};
  SqlFragment out{"CASE " + y.sql, y.params};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out.sql += " WHEN ? THEN " + std::to_string(i);
    out.params.push_back(SqlParam::text(ids[i]));
  }
  out.sql += " ELSE " + std::to_string(ids.size()) + " END";
  return out;
}

SqlFragment wrap(std::string_view before, const SqlFragment& f, std::string_view after) {
  return {std::string(before) + f.sql + std::string(after), f.params};
}

std::vector<std::string> select_choice_ids(const model::FieldType& type) {
  std::vector<std::string> ids;
  if (const auto* config = type.select_config()) {
    for (const auto& c : config->choices) ids.push_back(c.id);
  }
  return ids;
}

ModelResult<model::FieldType> effective_type(const FieldDef& field, std::span<const FieldDef> fields) {
  auto type = formula_value_type(field, fields);
  if (!type) return invalid("sort field");
  return type;
}

// One step of the keyset chain.
struct Comparison {
  SqlFragment expr;
  std::optional<SqlParam> value;  // none: the null comparison "{e} IS NULL"
  std::string op;
};

SqlFragment anchored_column(std::string_view column, const std::string& record_id) {
  return {
      "(r." + std::string(column) + " - (SELECT c." + std::string(column) + " FROM local_records c WHERE c.id = ?))",
      {SqlParam::text(record_id)}};
}

SqlFragment equality_of(const Comparison& c) {
  if (!c.value) return wrap("", c.expr, " IS NULL");
  SqlFragment out = wrap("", c.expr, " = ?");
  out.params.push_back(*c.value);
  return out;
}

bool accepts(FieldTypeKind t, std::initializer_list<FieldTypeKind> kinds) {
  for (auto k : kinds) {
    if (k == t) return true;
  }
  return false;
}

}  // namespace

ModelResult<void> validate_sort_keys(std::span<const model::SortKey> keys, std::span<const FieldDef> fields) {
  if (keys.size() > kMaxSortKeys) return invalid("sort keys");
  std::set<std::pair<std::string, std::optional<std::string>>> seen;
  for (const auto& key : keys) {
    if (!seen.insert({key.field_id, key.json_path}).second) return invalid("sort field");
    auto target = resolve_sort_target(key, fields);
    if (!target) return invalid("sort field");
    if (const auto* value = std::get_if<SortTarget::FieldValue>(&target->target)) {
      if (!effective_type(*value->field, fields)) return invalid("sort field");
    }
  }
  return {};
}

ModelResult<SortTerm> sort_term_sql(const model::SortKey& key, std::span<const FieldDef> fields) {
  auto target = resolve_sort_target(key, fields);
  if (!target) return invalid("sort field");
  SortTerm term;
  if (const auto* column = std::get_if<SortTarget::SystemColumn>(&target->target)) {
    term.expression = {"r." + column->column, {}};
    term.order_expressions = {term.expression};
    term.effective_type = FieldTypeKind::Number;
    term.system_column = column->column;
    return term;
  }
  if (const auto* part = std::get_if<SortTarget::FieldPart>(&target->target)) {
    auto x = json_path_value_sql(*part->field, part->pointer, false);
    if (!x) return std::unexpected(x.error());
    term.expression = wrap("NULLIF(", *x, ", '')");
    term.effective_type = part->field->type.kind();
    if (part->choice_ids) {
      term.order_expressions = {choice_rank(term.expression, *part->choice_ids)};
      term.ranked = true;
    } else {
      term.order_expressions = {wrap("lower(", term.expression, ")"), term.expression};
      term.case_folded = true;
    }
    return term;
  }
  const FieldDef& field = *std::get<SortTarget::FieldValue>(target->target).field;
  auto type = effective_type(field, fields);
  if (!type) return std::unexpected(type.error());
  auto x = field_expression_sql(field, fields);
  if (!x) return std::unexpected(x.error());
  term.expression = std::move(*x);
  term.effective_type = type->kind();
  const auto own = field.type.kind();
  if (own == FieldTypeKind::SingleSelect) {
    term.order_expressions = {choice_rank(term.expression, select_choice_ids(field.type))};
    term.ranked = true;
  } else if (own == FieldTypeKind::MultiSelect) {
    term.order_expressions = {
        choice_rank(wrap("json_extract(", term.expression, ", '$[0]')"), select_choice_ids(field.type))};
    term.ranked = true;
  } else if (accepts(own, {FieldTypeKind::Text, FieldTypeKind::Url, FieldTypeKind::Email, FieldTypeKind::Phone}) ||
             term.effective_type == FieldTypeKind::Text) {
    term.order_expressions = {wrap("lower(", term.expression, ")"), term.expression};
    term.case_folded = true;
  } else {
    term.order_expressions = {term.expression};
  }
  return term;
}

ModelResult<RecordQuerySql> compile_record_query_sql(const model::FilterGroup& filter,
                                                     std::span<const model::SortKey> keys,
                                                     std::span<const FieldDef> fields,
                                                     const RelativeDateContext& context) {
  if (auto ok = validate_filter(filter, fields); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_sort_keys(keys, fields); !ok) return std::unexpected(ok.error());
  auto where = compile_filter_where(filter, fields, context);
  if (!where) return std::unexpected(where.error());
  RecordQuerySql out;
  out.where = std::move(where->sql);
  out.where_params = std::move(where->params);
  std::vector<std::string> forward;
  std::vector<std::string> reverse;
  for (const auto& key : keys) {
    auto term = sort_term_sql(key, fields);
    if (!term) return std::unexpected(term.error());
    if (!term->system_column) {
      const std::string null_flag = "CASE WHEN " + term->expression.sql + " IS NULL THEN 1 ELSE 0 END";
      forward.push_back(null_flag + " ASC");
      reverse.push_back(null_flag + " DESC");
      append_params(out.order_params, term->expression.params);
    }
    const bool ascending = key.direction == SortDirection::Asc;
    for (const auto& order : term->order_expressions) {
      forward.push_back(order.sql + (ascending ? " ASC" : " DESC"));
      reverse.push_back(order.sql + (ascending ? " DESC" : " ASC"));
      append_params(out.order_params, order.params);
    }
  }
  forward.emplace_back(kTableOrder);
  reverse.emplace_back(kReverseTableOrder);
  const auto join = [](const std::vector<std::string>& items) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) s += (i == 0 ? "" : ", ") + items[i];
    return s;
  };
  out.order_by = join(forward);
  out.reverse_order_by = join(reverse);
  if (!keys.empty() || filter_needs_record_data(filter)) out.join = std::string(kRecordDataJoin);
  return out;
}

ModelResult<SqlFragment> compile_keyset_condition(std::span<const model::SortKey> keys,
                                                  std::span<const FieldDef> fields, const QueryCursor& cursor,
                                                  bool after) {
  if (auto ok = validate_sort_keys(keys, fields); !ok) return std::unexpected(ok.error());
  if (keys.empty()) return invalid("sort");
  if (cursor.sort_values.size() != keys.size()) return invalid("cursor");
  const std::string row_op = after ? ">" : "<";
  std::vector<Comparison> chain;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    auto term = sort_term_sql(keys[k], fields);
    if (!term) return std::unexpected(term.error());
    const bool ascending = keys[k].direction == SortDirection::Asc;
    const std::string key_op = (after == ascending) ? ">" : "<";
    if (term->system_column) {
      chain.push_back({anchored_column(*term->system_column, cursor.record_id), SqlParam::real(0.0), key_op});
      continue;
    }
    const WireValue& value = cursor.sort_values[k];
    const bool is_null = value.is<WireValue::Null>();
    chain.push_back({wrap("CASE WHEN ", term->expression, " IS NULL THEN 1 ELSE 0 END"),
                     SqlParam::real(is_null ? 1.0 : 0.0), row_op});
    if (term->ranked) {
      if (is_null) {
        chain.push_back({term->expression, std::nullopt, key_op});
      } else if (const auto* n = value.get_if<WireValue::Number>()) {
        chain.push_back({term->order_expressions.front(), SqlParam::real(n->value), key_op});
      } else {
        return invalid("cursor");
      }
      continue;
    }
    const auto type = term->effective_type;
    if (is_null) {
      chain.push_back({term->expression, std::nullopt, key_op});
    } else if (const auto* t = value.get_if<WireValue::Text>()) {
      if (!accepts(type, {FieldTypeKind::Text, FieldTypeKind::Json, FieldTypeKind::Formula, FieldTypeKind::Enrichment,
                          FieldTypeKind::Url, FieldTypeKind::Email, FieldTypeKind::Phone})) {
        return invalid("cursor");
      }
      if (term->case_folded) {
        chain.push_back(
            {wrap("lower(", term->expression, ")"), SqlParam::text(platform::unicode::ascii_lower(t->value)), key_op});
      }
      chain.push_back({term->expression, SqlParam::text(t->value), key_op});
    } else if (const auto* n = value.get_if<WireValue::Number>()) {
      if (!accepts(type,
                   {FieldTypeKind::Number, FieldTypeKind::Date, FieldTypeKind::Formula, FieldTypeKind::Enrichment}) ||
          !std::isfinite(n->value)) {
        return invalid("cursor");
      }
      chain.push_back({term->expression, SqlParam::real(n->value), key_op});
    } else if (const auto* b = value.get_if<WireValue::Boolean>()) {
      if (!accepts(type, {FieldTypeKind::Boolean, FieldTypeKind::Enrichment})) return invalid("cursor");
      chain.push_back({term->expression, SqlParam::boolean(b->value), key_op});
    } else {
      return invalid("cursor");
    }
  }
  chain.push_back({anchored_column("position", cursor.record_id), SqlParam::real(0.0), row_op});
  chain.push_back({{"r.id", {}}, SqlParam::text(cursor.record_id), row_op});

  std::vector<SqlFragment> alternatives;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!chain[i].value) continue;
    std::vector<SqlFragment> parts;
    for (std::size_t j = 0; j < i; ++j) parts.push_back(equality_of(chain[j]));
    SqlFragment strict = wrap("", chain[i].expr, " " + chain[i].op + " ?");
    strict.params.push_back(*chain[i].value);
    parts.push_back(std::move(strict));
    alternatives.push_back(wrap("(", join_fragments(parts, " AND "), ")"));
  }
  if (alternatives.empty()) return invalid("cursor");
  return wrap("(", join_fragments(alternatives, " OR "), ")");
}

}  // namespace korvell::query
