// The check of a built-in table method column's configuration against its
// table and the workspace's tables. Refusals name the input
// (InvalidArgument "inputs.<key>") with a code: "unknown_input",
// "field_not_in_source", "field_not_in_target", "invalid_path", "wrong_type",
// "limit_out_of_range"; a pair other than the three table methods is
// InvalidValue "method", and a target table the workspace lacks InvalidValue
// "inputs.target_table".
#pragma once

#include <vector>

#include "model/enrichment_config.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

Result<void> check_table_method_config(const model::EnrichmentConfig& config, const TableSchema& table,
                                       const std::vector<TableSchema>& tables);

}  // namespace korvell::storage
