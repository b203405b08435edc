#include "desktop_runtime/table/table_commands.hpp"

#include "desktop_runtime/telemetry/telemetry_client.hpp"
#include "storage/tables/table_commands.hpp"

namespace korvell::desktop_runtime {

namespace {

std::optional<std::vector<storage::TableSummary>> reread_tables(storage::WorkspaceStore& store) {
  auto tables = storage::list_workspace_tables(store, store.workspace_id());
  if (!tables) return std::nullopt;
  return std::move(*tables);
}

}  // namespace

CommandResult<TableListAnswer<std::string>> add_table_command(const WorkspaceHandle& handle,
                                                              const std::optional<std::string>& name) {
  auto answer = run_local_command(
      handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) -> model::ModelResult<TableListAnswer<std::string>> {
        auto id = storage::create_table_command(store, name);
        if (!id) return std::unexpected(id.error());
        return TableListAnswer<std::string>{reread_tables(store), std::move(*id)};
      });
  if (!answer) return answer;
  handle.notify_change();
  TelemetryEvent event;
  event.name = "table_created";
  track_event(event);
  return answer;
}

model::ModelResult<TableListAnswer<std::optional<std::string>>> delete_table_command(
    storage::WorkspaceStore& store, const std::optional<std::string>& actor, const std::string& table_id) {
  return with_attribution(actor, [&]() -> model::ModelResult<TableListAnswer<std::optional<std::string>>> {
    auto next = storage::delete_table(store, table_id);
    if (!next) return std::unexpected(next.error());
    return TableListAnswer<std::optional<std::string>>{reread_tables(store), std::move(*next)};
  });
}

model::ModelResult<TableListAnswer<bool>> rename_table_command(storage::WorkspaceStore& store,
                                                               const std::optional<std::string>& actor,
                                                               const std::string& table_id, const std::string& name) {
  return with_attribution(actor, [&]() -> model::ModelResult<TableListAnswer<bool>> {
    if (auto ok = storage::rename_table(store, table_id, name); !ok) return std::unexpected(ok.error());
    return TableListAnswer<bool>{reread_tables(store), true};
  });
}

CommandResult<storage::CellEditResult> set_cell_command(const WorkspaceHandle& handle, const std::string& record_id,
                                                        const std::string& field_id, const std::string& text) {
  auto result = run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::set_cell_value(store, record_id, field_id, model::CellEditValue{model::CellEditValue::Text{text}});
  });
  if (result) handle.notify_change();
  return result;
}

}  // namespace korvell::desktop_runtime
