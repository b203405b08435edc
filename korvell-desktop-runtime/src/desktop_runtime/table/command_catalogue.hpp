// Thin commands: one user action, one storage operation, its result
// unchanged. The window runs each inside the command frame with the
// capability named here; the frame supplies the attribution, the storage
// operation writes the commit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop_runtime/table/command_frame.hpp"
#include "model/regional_settings.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/rows/cell_edits.hpp"
#include "storage/tables/rows/row_commands.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::size_t kMaxListedDeleteRows = 5000;

// Capability 1.
CommandResult<storage::ColumnChange> add_column_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                        const std::optional<std::string>& label,
                                                        const model::FieldType& type);
CommandResult<storage::ColumnChange> insert_column_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                           const std::string& anchor_field_id, storage::ColumnSide side,
                                                           const std::optional<std::string>& label,
                                                           const model::FieldType& type);
CommandResult<storage::ColumnChange> rename_column_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                           const std::string& field_id, const std::string& label);
CommandResult<std::pair<std::string, std::size_t>> clear_cells_command(const WorkspaceHandle& handle,
                                                                       const std::string& table_id,
                                                                       const std::vector<storage::CellRef>& cells);
// Listed ids: at most 5,000; more is InvalidValue "records" before storage
// is touched.
CommandResult<storage::DeleteRowsOutcome> delete_rows_command(const WorkspaceHandle& handle,
                                                              const std::string& table_id,
                                                              const std::vector<std::string>& record_ids);
// Every row the filter matches now, refused when their number changed.
CommandResult<storage::DeleteRowsOutcome> delete_rows_by_selection_command(const WorkspaceHandle& handle,
                                                                           const std::string& table_id,
                                                                           const model::FilterSpec& filter,
                                                                           const model::SortSpec& sort,
                                                                           std::uint64_t selected_count);
// Capability 0.
CommandResult<model::RegionalSettings> read_regional_settings_command(const WorkspaceHandle& handle);
// Capability 7: the settings as stored.
CommandResult<model::RegionalSettings> save_regional_settings_command(const WorkspaceHandle& handle,
                                                                      const model::RegionalOverrides& settings);
// Capability 5; a local workspace always refuses.
CommandResult<void> create_webhook_table_command(const WorkspaceHandle& handle);

}  // namespace korvell::desktop_runtime
