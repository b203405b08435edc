// The check of a built-in table method column's configuration against its
// table and the workspace's tables: the connector kit's check (its codes and
// the send cycle walk), then what this layer's runner refuses besides: a
// find_rows target field it cannot match and a mapping into a computed
// field ("wrong_type").
#pragma once

#include <vector>

#include "model/enrichment_config.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

Result<void> check_table_method_config(const model::EnrichmentConfig& config, const TableSchema& table,
                                       const std::vector<TableSchema>& tables);

}  // namespace korvell::storage
