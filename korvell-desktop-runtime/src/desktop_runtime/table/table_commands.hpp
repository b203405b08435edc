// Table lifecycle and single-cell commands. Each runs one storage command
// under the caller's attribution and then reads the table list again so the
// window can redraw from the answer. The change is committed before that
// read: when the read fails the answer still reports the change, without a
// list (the window reloads it), rather than an error that invites a retry
// and a duplicate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop_runtime/table/command_frame.hpp"
#include "model/filter_spec.hpp"
#include "storage/tables/rows/cell_edits.hpp"
#include "storage/tables/table_creation.hpp"

namespace korvell::desktop_runtime {

template <typename V>
struct TableListAnswer {
  std::optional<std::vector<storage::TableSummary>> tables;  // none when the re-read failed
  V value;
};

// Frame with capability 1; then the change callback and the "table_created"
// event, with both locks released.
CommandResult<TableListAnswer<std::string>> add_table_command(const WorkspaceHandle& handle,
                                                              const std::optional<std::string>& name);
// Under the caller's frame.
model::ModelResult<TableListAnswer<std::optional<std::string>>> delete_table_command(
    storage::WorkspaceStore& store, const std::optional<std::string>& actor, const std::string& table_id);
model::ModelResult<TableListAnswer<bool>> rename_table_command(storage::WorkspaceStore& store,
                                                               const std::optional<std::string>& actor,
                                                               const std::string& table_id, const std::string& name);

// Frame with capability 1 around writing the text the user entered; the
// change callback after success.
CommandResult<storage::CellEditResult> set_cell_command(const WorkspaceHandle& handle, const std::string& record_id,
                                                        const std::string& field_id, const std::string& text);

// The cells a new row needs so that the filter's top-level conditions that
// pin one value of a field hold: "is", "=", "is exactly", "is true" and "is
// false" on a stored field. None for an any-of filter of more than one
// condition, an empty filter or a table without fields; a pinned value that
// does not fit its field is left out.
std::vector<std::pair<std::string, model::CellValue>> filter_seed_values(const model::FilterSpec& filter,
                                                                         const std::vector<storage::FieldDef>& fields);

struct FilteredRowAdded {
  std::string record_id;
  bool visible = false;  // the filter's count grew with the row
};

// Under the caller's frame.
model::ModelResult<FilteredRowAdded> add_filtered_row_command(storage::WorkspaceStore& store,
                                                              const std::optional<std::string>& actor,
                                                              const std::string& table_id,
                                                              const model::FilterSpec& filter);

}  // namespace korvell::desktop_runtime
