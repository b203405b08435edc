// Calculated metrics: arithmetic over aggregates of the same rows, such as
// SUM({Amount}) / COUNT(). Checks of the expression tree (at most 8 leaves,
// 8 levels, at least one aggregate), the text syntax users type in the block
// editor (read with the formula tokenizer; "*" and "/" bind tighter than "+"
// and "-", all left-associative; parentheses at most 8 deep), the rendering
// back into that syntax, and the fields an expression reads.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/aggregate_spec.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::query {

inline constexpr std::size_t kMaxExpressionLeaves = 8;
inline constexpr std::size_t kMaxExpressionDepth = 8;
inline constexpr std::size_t kMaxExpressionParens = 8;
inline constexpr std::size_t kMaxExpressionTextBytes = 4096;

model::ModelResult<void> validate_aggregate_expression(const contract::AggregateExpression& expression,
                                                       std::span<const model::FieldDef> fields, std::size_t depth,
                                                       std::size_t& leaf_count, bool& has_aggregate);

// The whole text as one checked expression, or invalid "aggregate expression".
model::ModelResult<contract::AggregateExpression> read_aggregate_expression(std::string_view text,
                                                                            std::span<const model::FieldDef> fields);
std::string render_aggregate_expression(const contract::AggregateExpression& expression);
std::vector<std::string> expression_field_ids(const contract::AggregateExpression& expression);

}  // namespace korvell::query
