// The sort value a record carries into a query cursor for one sort key,
// mirroring the SQL ordering of the query compiler so a cursor compares as
// its row sorts; and the digest that stands in for a sort text too long to
// carry:
//
//   text reference = lowercase hex SHA-256 of the compact JSON array
//     [table id, record id, {"keys":[{"field_id":..,"direction":"asc"|"desc"
//      [,"json_path":..]},...]}, index of the value, the text]
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/sort_spec.hpp"
#include "query/query_cursor.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

Result<query::WireValue> record_sort_value(const RecordRow& record, const model::SortKey& key,
                                           std::span<const FieldDef> fields);

std::string text_reference_of(std::string_view table_id, std::string_view record_id,
                              std::span<const model::SortKey> keys, std::size_t index, std::string_view text);

// The fields a record must be loaded with to compute the sort values of
// these keys: the key fields and, for formula keys, every field the formula
// reads; sorted, without repeats.
std::vector<std::string> sort_value_inputs(std::span<const model::SortKey> keys, std::span<const FieldDef> fields);

}  // namespace korvell::storage
