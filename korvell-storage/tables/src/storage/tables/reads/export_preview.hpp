// What an export will write, shown before the user confirms it: the table's
// name, the suggested file name, the columns and the number of rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <algorithm>
#include "query/export/export_text.hpp"
#include "storage/tables/reads/table_export.hpp"

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct ExportPreview {
  std::string table_name;
  std::string file_name;
  std::vector<query::ExportColumn> columns;
  std::uint64_t row_count = 0;  // at most 100,000
};

// The export plan's failure unchanged (more than 100,000 rows: InvalidValue
// "export rows").
Result<ExportPreview> prepare_export_preview(WorkspaceStore& store, const ExportRequest& request);

}  // namespace korvell::storage
