#include "gpui/core/workspace/workspace_adapter.hpp"

#include "desktop_runtime/event_log/event_log.hpp"
#include "model/user_error.hpp"
#include "platform/secrets/secret_store_factory.hpp"
#include "storage/database/keys/secret_store_keys.hpp"
#include "storage/tables/table_creation.hpp"
#include "storage/tables/views/interface_store.hpp"
#include "storage/workspaces/open_workspace.hpp"
#include "storage/workspaces/workspace_list.hpp"

namespace korvell::gpui {

namespace {

WorkspaceOpenFailure failure_of(const model::ModelError& error) {
  desktop_runtime::append_event_log("[korvell-workspace] workspace not opened: " + error.message());
  auto user = model::user_error_from_storage(error);
  return WorkspaceOpenFailure{user.code, user.message};
}

std::expected<std::vector<TableEntry>, WorkspaceOpenFailure> read_tables(storage::WorkspaceStoreLock& lock) {
  auto listed = lock.with(
      [](storage::WorkspaceStore& store) { return storage::list_workspace_tables(store, store.workspace_id()); });
  if (!listed) {
    return std::unexpected(WorkspaceOpenFailure{std::string(model::user_error_code::kInternalError),
                                                std::string(model::user_error_text::kWorkspaceUnavailableRestart)});
  }
  if (!*listed) return std::unexpected(failure_of(listed->error()));
  std::vector<TableEntry> tables;
  for (auto& t : **listed) tables.push_back(TableEntry{t.id, t.name, t.ordinal, t.updated_at_utc_ms, t.forked});
  return tables;
}

}  // namespace

std::expected<OpenedWorkspace, WorkspaceOpenFailure> open_active_workspace(const std::filesystem::path& data_folder) {
  // Reading the registry writes the default workspace's entry on a first start.
  if (auto registry = storage::read_workspace_registry(data_folder); !registry) {
    return std::unexpected(failure_of(registry.error()));
  }
  auto entries = storage::list_registered_workspaces(data_folder);
  if (!entries) return std::unexpected(failure_of(entries.error()));
  const storage::WorkspaceEntry* active = nullptr;
  for (const auto& e : *entries) {
    if (e.kind == storage::WorkspaceKind::Local && !e.has_native_scope()) {
      active = &e;
      break;
    }
  }
  if (active == nullptr) {
    return std::unexpected(WorkspaceOpenFailure{std::string(model::user_error_code::kStorageError),
                                                std::string(model::user_error_text::kWorkspaceStoreUnavailable)});
  }
  // The secret store only has to live while the keys are read.
  auto secrets = platform::secrets::open_secret_store(data_folder);
  auto opened =
      storage::open_registered_workspace(data_folder, storage::secret_store_key_callbacks(*secrets), active->id);
  if (!opened) return std::unexpected(failure_of(opened.error()));
  auto session = std::make_shared<WorkspaceSession>();
  session->registry_id = opened->entry.id;
  session->workspace_id = opened->primary.workspace_id();
  session->name = opened->entry.name;
  session->store = std::make_shared<storage::WorkspaceStoreLock>(std::move(opened->primary));
  session->secondary = std::make_shared<storage::WorkspaceStoreLock>(std::move(opened->secondary));
  auto tables = read_tables(*session->store);
  if (!tables) return std::unexpected(tables.error());
  return OpenedWorkspace{std::move(session), std::move(*tables)};
}

std::expected<std::vector<TableEntry>, WorkspaceOpenFailure> list_tables(WorkspaceSession& session) {
  return read_tables(session.secondary ? *session.secondary : *session.store);
}

std::expected<std::vector<InterfaceListEntry>, std::string> list_workspace_interfaces(WorkspaceSession& session) {
  if (!session.secondary && !session.store) return std::vector<InterfaceListEntry>{};
  auto& lock = session.secondary ? *session.secondary : *session.store;
  auto listed = lock.with([](storage::WorkspaceStore& store) {
    return storage::list_table_interfaces(store, store.workspace_id(), std::nullopt);
  });
  if (!listed) return std::unexpected(std::string("Store lock poisoned"));
  std::vector<InterfaceListEntry> out;
  if (!*listed) return out;
  for (auto& i : **listed) out.push_back({i.id, i.name});
  return out;
}

}  // namespace korvell::gpui
