// Translation of a formula's syntax tree into one SQLite expression, for
// filters, sorts and chart aggregates over formula fields. Field values come
// from the query compiler's resolver and literal values are bound through its
// binder, so no text of the formula is ever spliced into the SQL. Literal
// placeholders appear in the text in the order the binder is called. Every
// translated expression carries the kind of its value, so that the functions
// applying the evaluator's rules read a boolean, a date or a JSON document as
// the evaluator does ("formula/sql_value_kind.hpp").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/expr.hpp"
#include "formula/sql_value_kind.hpp"
#include "model/model_error.hpp"

namespace korvell::formula {

// Deepest node (from the caller's starting depth) that translates.
inline constexpr std::uint32_t kMaxSqlDepth = 12;

struct FormulaSqlContext {
  // (field id, JSON path or none, numeric) -> SQL of the field's value, with
  // the kind of formula value it holds.
  std::function<model::ModelResult<TypedSql>(std::string_view field_id, std::optional<std::string_view> json_path,
                                             bool numeric)>
      resolve_field;
  // Appends a text, number or boolean literal to the statement's parameters
  // and gives its placeholder.
  std::function<model::ModelResult<std::string>(const FormulaValue& literal)> bind_literal;
  // Whether the field's SQL value is numeric.
  std::function<bool(std::string_view field_id)> is_numeric_field;
};

model::ModelResult<TypedSql> compile_formula_sql(const FormulaExpr& expr, const FormulaSqlContext& context,
                                                 std::uint32_t depth, bool numeric);

// The SQL of a call's arguments, compiled at depth + 1.
model::ModelResult<std::vector<TypedSql>> compile_call_args_sql(std::span<const FormulaExpr> args, bool numeric,
                                                                const FormulaSqlContext& context, std::uint32_t depth);

bool expr_is_numeric(const FormulaExpr& expr, const std::function<bool(std::string_view)>& is_numeric_field);

}  // namespace korvell::formula
