// The sort of a record query and its keyset paging, compiled to SQL over the
// record row r and the record data d. Values that read as null come after all
// others whatever the direction; text sorts case-insensitively first and by
// exact text second; choices sort by their place in the field's list; ties
// keep table order (position, then id).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/field_def.hpp"
#include "model/field_type.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"
#include "model/sort_spec.hpp"
#include "query/filter/relative_date.hpp"
#include "query/query_cursor.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query {

inline constexpr std::size_t kMaxSortKeys = 3;
inline constexpr std::string_view kTableOrder = "r.position ASC, r.id ASC";
inline constexpr std::string_view kReverseTableOrder = "r.position DESC, r.id DESC";

struct SortTerm {
  SqlFragment expression;
  std::vector<SqlFragment> order_expressions;
  model::FieldTypeKind effective_type = model::FieldTypeKind::Number;
  std::optional<std::string> system_column;
  bool ranked = false;
  bool case_folded = false;
};

struct RecordQuerySql {
  std::string join;
  std::string where;
  std::string order_by;
  std::string reverse_order_by;
  SqlParams order_params;  // serve both lists
  SqlParams where_params;
};

model::ModelResult<void> validate_sort_keys(std::span<const model::SortKey> keys,
                                            std::span<const model::FieldDef> fields);
model::ModelResult<SortTerm> sort_term_sql(const model::SortKey& key, std::span<const model::FieldDef> fields);
model::ModelResult<RecordQuerySql> compile_record_query_sql(const model::FilterGroup& filter,
                                                            std::span<const model::SortKey> keys,
                                                            std::span<const model::FieldDef> fields,
                                                            const RelativeDateContext& context);
// The rows after (or before) the cursor's row in the forward order.
model::ModelResult<SqlFragment> compile_keyset_condition(std::span<const model::SortKey> keys,
                                                         std::span<const model::FieldDef> fields,
                                                         const QueryCursor& cursor, bool after);

}  // namespace korvell::query
