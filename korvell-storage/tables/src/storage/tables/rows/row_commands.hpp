// Row commands: "Add row" appends one record (optionally with values) while
// honouring the table's deduplication spec, and "Delete rows" removes a list
// of records with their values, index entries and sync operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/cell_value.hpp"
#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

struct DeleteRowsOutcome {
  std::string commit_id;
  std::uint64_t rows_deleted = 0;
};

// The new record's id.
Result<std::string> add_row(WorkspaceStore& store, std::string_view table_id,
                            const std::vector<std::pair<std::string, model::CellValue>>& initial_values);
// `fields`: the table's fields as read for the command.
Result<void> insert_row(WorkspaceStore& store, std::string_view workspace_id, const RecordRow& record,
                        const std::vector<FieldDef>& fields, std::int64_t position, const CommitRecord& commit,
                        const std::vector<std::string>& replaced);
// Deletes exactly the rows that the view's filter matches now, refusing when
// their number differs from the count the user selected.
Result<DeleteRowsOutcome> delete_rows_by_selection(WorkspaceStore& store, std::string_view table_id,
                                                   const model::FilterSpec& filter, const model::SortSpec& sort,
                                                   std::uint64_t selected_count);
Result<DeleteRowsOutcome> delete_rows(WorkspaceStore& store, std::string_view table_id,
                                      const std::vector<std::string>& record_ids);

}  // namespace korvell::storage
