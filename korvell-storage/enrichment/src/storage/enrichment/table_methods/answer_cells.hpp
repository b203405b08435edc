// Result cells of table methods, in the form of outside providers' result
// cells: the answer object followed by "http_status": 200, "_korvell_outcome"
// and "_korvell_result", as compact JSON text. An answer that is no object is
// written as it is.
#pragma once

#include <string>
#include <vector>

#include "model/cell_value.hpp"
#include "storage/enrichment/table_methods/find_rows.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "storage/history/sync/sync_operations.hpp"

namespace korvell::storage {

// The value is a JSON document cell.
using AnswerCell = ResultCell;

// InvalidValue "enrichment answer" when an answer cannot be written.
Result<std::vector<AnswerCell>> table_method_answer_cells(const std::vector<MethodAnswer>& answers,
                                                          const CatalogMethod& method);

}  // namespace korvell::storage
