#include "query/formula_field_sql.hpp"

#include "formula/formula_checks.hpp"
#include "formula/formula_sql.hpp"
#include "formula/parser.hpp"
#include "formula/sql_rule_functions.hpp"
#include "model/formula_definition.hpp"
#include "query/filter/field_value_sql.hpp"

namespace korvell::query {

using formula::SqlValueKind;
using formula::TypedSql;
using model::FieldDef;
using model::ModelError;
using model::ModelResult;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

ModelResult<std::string> append_fragment(ModelResult<SqlFragment> fragment, SqlParams& params) {
  if (!fragment) return std::unexpected(fragment.error());
  append_params(params, fragment->params);
  return std::move(fragment->sql);
}

// The kind of formula value that a stored field's SQL value holds.
SqlValueKind stored_value_kind(model::FieldTypeKind kind) {
  switch (kind) {
    case model::FieldTypeKind::Text:
    case model::FieldTypeKind::Url:
    case model::FieldTypeKind::Email:
    case model::FieldTypeKind::Phone:
    case model::FieldTypeKind::SingleSelect:
      return SqlValueKind::Text;
    case model::FieldTypeKind::Number:
      return SqlValueKind::Number;
    case model::FieldTypeKind::Boolean:
      return SqlValueKind::Boolean;
    case model::FieldTypeKind::Date:
      return SqlValueKind::Date;
    case model::FieldTypeKind::Json:
    case model::FieldTypeKind::MultiSelect:
      return SqlValueKind::Json;
    case model::FieldTypeKind::Enrichment:
    case model::FieldTypeKind::Formula:
      break;
  }
  return SqlValueKind::Mixed;
}

// A stored field as formulas read it: select cells hold choice ids, while
// formulas read the choices' names.
ModelResult<TypedSql> stored_field_sql(const FieldDef& field, SqlParams& params) {
  auto sql = append_fragment(field_value_sql(field), params);
  if (!sql) return std::unexpected(sql.error());
  const SqlValueKind kind = stored_value_kind(field.type.kind());
  const model::SelectConfig* select = field.type.select_config();
  if (select == nullptr) return TypedSql{std::move(*sql), kind};
  params.push_back(SqlParam::text(formula::select_choices_argument(select->choices)));
  const bool multiple = field.type.kind() == model::FieldTypeKind::MultiSelect;
  return TypedSql{formula::choice_names_sql(*sql, multiple, "?"), kind};
}

}  // namespace

ModelResult<TypedSql> compile_formula_field_sql(const FieldDef& field, std::span<const FieldDef> fields,
                                                SqlParams& params, std::set<std::string>& in_progress,
                                                std::uint32_t depth, bool numeric) {
  const auto* formula = field.type.get_if<model::FieldType::Formula>();
  if (formula == nullptr) return stored_field_sql(field, params);

  if (auto parts = formula::json_lookup_parts(formula->definition)) {
    auto lookup = formula::json_lookup_filter_field(field, fields);
    if (!lookup) return std::unexpected(lookup.error());
    const bool as_number = lookup->value_type.kind() == model::FieldTypeKind::Number || numeric;
    auto sql = append_fragment(json_path_value_sql(*lookup->source, lookup->path, as_number), params);
    if (!sql) return std::unexpected(sql.error());
    return TypedSql{std::move(*sql), as_number ? SqlValueKind::Number : SqlValueKind::Mixed};
  }

  if (!in_progress.insert(field.id).second) return invalid("formula cycle");
  auto parsed = formula::parse_formula(formula->definition.expression);
  if (!parsed) {
    in_progress.erase(field.id);
    return invalid("formula expression");
  }

  formula::FormulaSqlContext context;
  context.resolve_field = [&](std::string_view id, std::optional<std::string_view> json_path,
                              bool ref_numeric) -> ModelResult<TypedSql> {
    const FieldDef* referenced = model::find_field(fields, id);
    if (referenced == nullptr) return invalid("field");
    if (json_path) {
      // A looked-up member may be of any kind; only its SQL type tells it.
      auto sql = append_fragment(json_path_value_sql(*referenced, *json_path, ref_numeric), params);
      if (!sql) return std::unexpected(sql.error());
      return TypedSql{std::move(*sql), ref_numeric ? SqlValueKind::Number : SqlValueKind::Mixed};
    }
    return compile_formula_field_sql(*referenced, fields, params, in_progress, depth + 1, ref_numeric);
  };
  context.bind_literal = [&](const formula::FormulaValue& literal) -> ModelResult<std::string> {
    if (const auto* t = literal.if_text()) {
      params.push_back(SqlParam::text(*t));
    } else if (const auto* n = literal.if_number()) {
      params.push_back(SqlParam::real(*n));
    } else if (const auto* b = literal.if_boolean()) {
      params.push_back(SqlParam::boolean(*b));
    } else {
      return invalid("formula literal");
    }
    return std::string("?");
  };
  context.is_numeric_field = [&](std::string_view id) { return formula::field_sorts_numerically(fields, id); };

  auto sql = formula::compile_formula_sql(*parsed, context, depth, numeric);
  in_progress.erase(field.id);
  return sql;
}

}  // namespace korvell::query

namespace korvell::query {

ModelResult<SqlFragment> field_expression_sql(const FieldDef& field, std::span<const FieldDef> fields) {
  if (!field.type.is<model::FieldType::Formula>()) return field_value_sql(field);
  SqlFragment out;
  std::set<std::string> in_progress;
  auto sql = compile_formula_field_sql(field, fields, out.params, in_progress, 0, false);
  if (!sql) return std::unexpected(sql.error());
  out.sql = std::move(sql->sql);
  return out;
}

}  // namespace korvell::query
