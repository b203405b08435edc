// One filter condition as a SQL predicate over the record row r and the
// record data d: which expression reads the field, in which type the
// comparison is made, and the predicate shape of each operator and value.
// Text matching uses LIKE with an escaped pattern, so "%", "_" and "\" typed
// by a user match themselves; every value is bound.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/field_def.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query {

// REQUIRES: the condition passed validate_filter and its relative dates,
// choice names and "found_by" were rewritten.
model::ModelResult<SqlFragment> compile_condition_sql(const model::FilterCondition& condition,
                                                      std::span<const model::FieldDef> fields,
                                                      std::string_view time_zone);

// A backslash before every "%", "_" and "\".
std::string escape_like_pattern(std::string_view text);

// The bare domain of a "domain_is" text, or invalid "filter domain".
model::ModelResult<std::string> normalize_filter_domain(std::string_view text);

}  // namespace korvell::query
