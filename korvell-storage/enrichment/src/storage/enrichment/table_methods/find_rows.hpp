// find_rows ("Find rows in table"): for each source row, the rows of a target
// table whose target field holds the row's value after match-key
// normalisation, read from the match-key index. Only the index upkeep writes.
//
// Answer of one source row (members in this order):
//   {"found": bool, "count": n,
//    "matches": [{"record_id": id, "fields": {return field id: value…}}…]}
// Matched rows are the first `limit` in ascending record id order; field
// values in ascending field id order, values without a JSON form left out.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/cell_value.hpp"
#include "platform/json/value.hpp"
#include "storage/enrichment/table_methods/loaded_records.hpp"
#include "storage/enrichment/table_methods/method_inputs.hpp"

namespace korvell::storage {

struct FindRowsMatch {
  std::string record_id;
  CellMap values;
};

struct FindRowsResult {
  bool found = false;
  std::uint64_t count = 0;
  std::vector<FindRowsMatch> matches;
};

using MethodAnswer = std::pair<std::string, platform::json::Value>;  // (source record id, answer)

// One result per value, in order.
Result<std::vector<FindRowsResult>> run_find_rows(WorkspaceStore& store, std::string_view workspace_id,
                                                  const FindRowsInputs& inputs,
                                                  const std::vector<model::CellValue>& values);
std::vector<MethodAnswer> find_rows_answers(const std::vector<LoadedRecord>& rows,
                                            const std::vector<FindRowsResult>& results);

}  // namespace korvell::storage
