// Static checks of formulas: the check of a stored formula definition, type
// inference in two modes (Query: the formula must translate to SQL; Grid: it
// only has to evaluate row by row), the output type of a formula column, and
// the query-side view of formula fields. Nothing here reads storage.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/expr.hpp"
#include "model/field_def.hpp"
#include "model/formula_definition.hpp"
#include "model/model_error.hpp"

namespace korvell::formula {

// Deepest level inference descends to, formula field references included.
inline constexpr std::uint32_t kMaxInferDepth = 12;

enum class ExprKind : std::uint8_t { Number, Boolean, Text, Date, DateTime, Blank };
enum class InferMode : std::uint8_t { Query, Grid };

enum class FormulaOutputType : std::uint8_t { Number, Currency, Percent, Date, DateTime, Text, Boolean };
// "number", "currency", "percent", "date", "datetime", "text", "boolean".
std::string_view formula_output_type_name(FormulaOutputType type);
std::optional<FormulaOutputType> formula_output_type_from_name(std::string_view name);
model::FormulaResultType output_result_type(FormulaOutputType type);

model::ModelResult<void> validate_formula_definition(const model::FormulaDefinition& definition);

model::ModelResult<ExprKind> infer_formula_kind(std::string_view expression, std::span<const model::FieldDef> fields,
                                                std::uint32_t depth, InferMode mode);
model::ModelResult<ExprKind> infer_expr_kind(const FormulaExpr& expr, std::span<const model::FieldDef> fields,
                                             std::uint32_t depth, InferMode mode);
model::ModelResult<ExprKind> formula_field_kind(const model::FormulaDefinition& definition,
                                                std::span<const model::FieldDef> fields, std::uint32_t depth,
                                                InferMode mode);
model::ModelResult<ExprKind> unify_kinds(std::span<const FormulaExpr> exprs, std::span<const model::FieldDef> fields,
                                         std::uint32_t depth);

// The definition with result type and display format set for the output type
// asked for (or kept, or derived), or the invalid-argument error on
// "output_type" when the formula's values cannot be of that type.
model::ModelResult<model::FormulaDefinition> check_formula_value_type(const model::FormulaDefinition& definition,
                                                                      std::optional<FormulaOutputType> requested,
                                                                      std::optional<FormulaOutputType> present,
                                                                      std::span<const model::FieldDef> fields,
                                                                      std::string_view currency_code);

model::ModelResult<ExprKind> formula_result_kind(const model::FieldDef& field, std::span<const model::FieldDef> fields);
model::ModelResult<model::FieldType> formula_query_field_type(const model::FieldDef& field,
                                                              std::span<const model::FieldDef> fields);
model::ModelResult<model::FormulaResultType> formula_query_result_type(const model::FieldDef& field,
                                                                       std::span<const model::FieldDef> fields);
bool field_sorts_numerically(std::span<const model::FieldDef> fields, std::string_view field_id);

struct JsonLookupParts {
  std::string source_field_id;
  std::string path;
  std::optional<model::FormulaResultType> result_type;  // none stands for text
};
std::optional<JsonLookupParts> json_lookup_parts(const model::FormulaDefinition& definition);

struct JsonLookupFilterField {
  std::string path;
  const model::FieldDef* source = nullptr;
  model::FieldType value_type;  // Number or Text
};
model::ModelResult<JsonLookupFilterField> json_lookup_filter_field(const model::FieldDef& field,
                                                                   std::span<const model::FieldDef> fields);

// The field ids a formula text references; empty when it does not parse.
std::set<std::string> formula_text_field_refs(std::string_view expression);

}  // namespace korvell::formula
