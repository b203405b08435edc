// A field of a table as one SQL expression, formula fields included: a
// formula is parsed and handed to the formula-to-SQL translator, which calls
// back here for every field it references (nested formulas become one nested
// expression) and for every literal (bound, never spliced). A formula that
// reaches itself again on its own reference path is refused. A referenced
// field comes with the kind of formula value it holds, and select fields
// come as their choices' names, as the evaluator reads them.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "formula/sql_value_kind.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query {

// Appends the expression's parameters to `params` and returns its text.
// `in_progress` holds the formula fields being compiled on the current path.
model::ModelResult<formula::TypedSql> compile_formula_field_sql(const model::FieldDef& field,
                                                                std::span<const model::FieldDef> fields,
                                                                SqlParams& params, std::set<std::string>& in_progress,
                                                                std::uint32_t depth, bool numeric);

}  // namespace korvell::query

namespace korvell::query {

// The SQL of one field's value: the plain read for a field that is not a
// formula, the compiled formula otherwise.
model::ModelResult<SqlFragment> field_expression_sql(const model::FieldDef& field,
                                                     std::span<const model::FieldDef> fields);

}  // namespace korvell::query
