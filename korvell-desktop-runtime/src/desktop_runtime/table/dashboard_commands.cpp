#include "desktop_runtime/table/dashboard_commands.hpp"

#include "platform/unicode/trim.hpp"
#include "query/interface/interface_changes.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/views/interface_edits.hpp"
#include "storage/tables/views/interface_store.hpp"

namespace korvell::desktop_runtime {

model::ModelResult<storage::CommitRecord> prepare_dashboard_commit(storage::WorkspaceStore& store, const char* message,
                                                                   const std::optional<std::string>& table_id) {
  storage::CommitScope scope;
  if (table_id) scope.table_ids.push_back(*table_id);
  return storage::record_desktop_commit(store, {.message = message,
                                               .kind = storage::CommitKind::ViewChanged,
                                               .scope = scope,
                                               .restore_point = storage::RestorePoint::Skip});
}

std::string dashboard_copy_name(const std::string& name) {
  std::size_t chars = 0;
  std::size_t end = 0;
  while (end < name.size() && chars < 59) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  return std::string(platform::unicode::trim_end(std::string_view(name).substr(0, end))) + " copy";
}

model::ModelResult<std::string> create_dashboard(storage::WorkspaceStore& store,
                                                 const std::optional<std::string>& table_id) {
  auto commit = prepare_dashboard_commit(store, "Create dashboard", table_id);
  if (!commit) return std::unexpected(commit.error());
  auto document = storage::new_interface_document(store.workspace_id(), table_id, std::nullopt, std::nullopt);
  if (!document) return std::unexpected(document.error());
  auto saved = storage::save_interface(store, store.workspace_id(), *document, std::nullopt, *commit);
  if (!saved) return std::unexpected(saved.error());
  return saved->interface.id;
}

model::ModelResult<std::string> duplicate_dashboard(storage::WorkspaceStore& store, const std::string& source_id) {
  auto source = storage::load_interface(store, store.workspace_id(), source_id);
  if (!source) return std::unexpected(source.error());
  contract::Interface copy = source->interface;
  auto id = query::new_interface_object_id("iface");
  if (!id) return std::unexpected(id.error());
  copy.id = std::move(*id);
  copy.name = dashboard_copy_name(copy.name);
  for (auto& page : copy.pages) {
    auto fresh = query::assign_fresh_page_ids(std::move(page));
    if (!fresh) return std::unexpected(fresh.error());
    page = std::move(*fresh);
  }
  auto commit = prepare_dashboard_commit(store, "Duplicate dashboard", copy.table_id);
  if (!commit) return std::unexpected(commit.error());
  auto saved = storage::save_interface(store, store.workspace_id(), copy, std::nullopt, *commit);
  if (!saved) return std::unexpected(saved.error());
  return saved->interface.id;
}

model::ModelResult<std::string> save_dashboard(storage::WorkspaceStore& store, const contract::Interface& document,
                                               const std::optional<std::string>& expected_revision) {
  auto commit = prepare_dashboard_commit(store, "Save dashboard", document.table_id);
  if (!commit) return std::unexpected(commit.error());
  auto saved = storage::save_interface(store, store.workspace_id(), document, expected_revision, *commit);
  if (!saved) return std::unexpected(saved.error());
  return saved->revision;
}

model::ModelResult<void> delete_dashboard(storage::WorkspaceStore& store, const std::string& dashboard_id,
                                          const std::string& expected_revision) {
  auto stored = storage::load_interface(store, store.workspace_id(), dashboard_id);
  if (!stored) return std::unexpected(stored.error());
  auto commit = prepare_dashboard_commit(store, "Delete dashboard", stored->interface.table_id);
  if (!commit) return std::unexpected(commit.error());
  return storage::remove_interface(store, store.workspace_id(), dashboard_id, expected_revision, *commit);
}

CommandResult<std::string> save_dashboard_command(const WorkspaceHandle& handle, const contract::Interface& document,
                                                  const std::optional<std::string>& expected_revision) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return save_dashboard(store, document, expected_revision);
  });
}

}  // namespace korvell::desktop_runtime
