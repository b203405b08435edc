// The window's one door to storage: opening the active workspace of the
// registry (creating the default one on a first start) and reading the
// list of its tables. Both run off the main thread.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gpui/core/workspace/workspace_session.hpp"

namespace korvell::gpui {

struct OpenedWorkspace {
  std::shared_ptr<WorkspaceSession> session;
  std::vector<TableEntry> tables;
};

struct WorkspaceOpenFailure {
  std::string code;     // "KORVELL_..."
  std::string message;  // the sentence the window shows
};

// Opens the registry's active workspace with keys from the machine's secret
// store under `data_folder`.
std::expected<OpenedWorkspace, WorkspaceOpenFailure> open_active_workspace(const std::filesystem::path& data_folder);

// The workspace's tables in creation order, read under the store lock.
std::expected<std::vector<TableEntry>, WorkspaceOpenFailure> list_tables(WorkspaceSession& session);

struct InterfaceListEntry {
  std::string id;
  std::string name;
};
// Every interface of the workspace ordered by name, then id; read under the
// store lock. Fails only with "Store lock poisoned"; a storage failure is
// an empty list.
std::expected<std::vector<InterfaceListEntry>, std::string> list_workspace_interfaces(WorkspaceSession& session);

}  // namespace korvell::gpui
