// A view's filter checked against a table's fields and compiled into one
// WHERE fragment over the record row r and the record data d. Limits: depth
// 3, 20 conditions in the whole tree, texts of 1024 bytes, lists of 1 to 50.
#pragma once

#include <span>
#include <string>

#include "model/field_def.hpp"
#include "model/field_type.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"
#include "query/filter/relative_date.hpp"
#include "query/filter/waterfall.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query {

inline constexpr std::size_t kMaxFilterDepth = 3;
inline constexpr std::size_t kMaxFilterConditions = 20;
inline constexpr std::size_t kMaxFilterTextBytes = 1024;
inline constexpr std::size_t kMaxFilterListEntries = 50;

// The one join every record read uses to reach cell values.
inline constexpr std::string_view kRecordDataJoin = "LEFT JOIN local_record_data d ON d.record_id = r.id";

struct ViewQuerySql {
  std::string join;  // kRecordDataJoin or empty
  SqlFragment where;
};

model::ModelResult<void> validate_filter(const model::FilterGroup& filter, std::span<const model::FieldDef> fields);

// REQUIRES: the filter passed validate_filter.
model::ModelResult<SqlFragment> compile_filter_where(const model::FilterGroup& filter,
                                                     std::span<const model::FieldDef> fields,
                                                     const RelativeDateContext& context);

model::ModelResult<ViewQuerySql> compile_view_query_sql(const model::FilterGroup& filter,
                                                        std::span<const model::FieldDef> fields,
                                                        const RelativeDateContext& context);

// Whether an operator fits a value kind compared in a value type.
bool operator_allowed(model::FilterOperator op, model::FilterValue::Kind value_kind, model::FieldTypeKind value_type);

// "found_by" conditions replaced by what they mean over the waterfall's steps.
model::ModelResult<model::FilterGroup> rewrite_found_by(const model::FilterGroup& group,
                                                        std::span<const Waterfall> waterfalls);

// True when the group or any sub-group holds a condition.
bool filter_needs_record_data(const model::FilterGroup& filter);

}  // namespace korvell::query
