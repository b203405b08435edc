#include "desktop_runtime/table/command_catalogue.hpp"

#include "storage/database/regional_settings.hpp"

namespace korvell::desktop_runtime {

CommandResult<storage::ColumnChange> add_column_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                        const std::optional<std::string>& label,
                                                        const model::FieldType& type) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::add_column(store, table_id, label, type);
  });
}

CommandResult<storage::ColumnChange> insert_column_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                           const std::string& anchor_field_id, storage::ColumnSide side,
                                                           const std::optional<std::string>& label,
                                                           const model::FieldType& type) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::insert_column(store, table_id, anchor_field_id, side, label, type);
  });
}

CommandResult<storage::ColumnChange> rename_column_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                           const std::string& field_id, const std::string& label) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::rename_column(store, table_id, field_id, label);
  });
}

CommandResult<std::pair<std::string, std::size_t>> clear_cells_command(const WorkspaceHandle& handle,
                                                                       const std::string& table_id,
                                                                       const std::vector<storage::CellRef>& cells) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::clear_cells(store, table_id, cells);
  });
}

CommandResult<storage::DeleteRowsOutcome> delete_rows_command(const WorkspaceHandle& handle,
                                                              const std::string& table_id,
                                                              const std::vector<std::string>& record_ids) {
  if (record_ids.size() > kMaxListedDeleteRows) {
    return std::unexpected(model::model_error_to_user_error(model::ModelError::invalid_value("records")));
  }
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::delete_rows(store, table_id, record_ids);
  });
}

CommandResult<storage::DeleteRowsOutcome> delete_rows_by_selection_command(const WorkspaceHandle& handle,
                                                                           const std::string& table_id,
                                                                           const model::FilterSpec& filter,
                                                                           const model::SortSpec& sort,
                                                                           std::uint64_t selected_count) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::delete_rows_by_selection(store, table_id, filter, sort, selected_count);
  });
}

CommandResult<model::RegionalSettings> read_regional_settings_command(const WorkspaceHandle& handle) {
  return run_local_command(handle, kCapabilityRead,
                           [](storage::WorkspaceStore& store) { return storage::load_regional_settings(store); });
}

CommandResult<model::RegionalSettings> save_regional_settings_command(const WorkspaceHandle& handle,
                                                                      const model::RegionalOverrides& settings) {
  return run_local_command(handle, kCapabilityWorkspaceSettings,
                           [&](storage::WorkspaceStore& store) -> model::ModelResult<model::RegionalSettings> {
                             if (auto ok = storage::save_regional_settings(store, settings); !ok) {
                               return std::unexpected(ok.error());
                             }
                             return storage::load_regional_settings(store);
                           });
}

CommandResult<void> create_webhook_table_command(const WorkspaceHandle& handle) {
  return run_local_command(handle, kCapabilityManageKeys, [](storage::WorkspaceStore&) -> CommandResult<void> {
    return std::unexpected(
        model::user_error(model::user_error_code::kWebhookNeedsCloud, model::user_error_text::kWebhookNeedsCloud));
  });
}

}  // namespace korvell::desktop_runtime
