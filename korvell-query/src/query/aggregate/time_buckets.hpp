// Time buckets of chart groupings: which fields can be bucketed (dates and
// formulas with a date result) and the label of a bucket key. A key is the
// text of the bucket's first day ("2024-01-05", further characters ignored).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "contract/interface/aggregate_spec.hpp"
#include "model/field_def.hpp"
#include "model/field_type.hpp"
#include "model/model_error.hpp"

namespace korvell::query {

// The effective Date type, or invalid "time bucket field".
model::ModelResult<model::FieldType> time_bucket_field(const model::FieldDef& field,
                                                       std::span<const model::FieldDef> fields);
bool is_time_bucket_field(std::span<const model::FieldDef> fields, const model::FieldDef& field);

// "Jan 5", "Week of Jan 5", "Jan 2024", "Q1 2024", "2024"; a key that is
// not a date comes back unchanged.
std::string time_bucket_label(std::string_view key, contract::TimeBucket bucket);

}  // namespace korvell::query
