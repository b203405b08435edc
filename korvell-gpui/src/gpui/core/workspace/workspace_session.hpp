// The handles of one open workspace that the window keeps and lends to its
// tasks. Only the adapter in workspace_adapter.cpp sees storage's types;
// everything else holds this opaque session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvell::storage {
class WorkspaceStoreLock;
}

namespace korvell::gpui {

// One table of the workspace as the window lists it.
struct TableEntry {
  std::string id;
  std::string name;
  std::int64_t ordinal = 0;
  std::int64_t updated_at_utc_ms = 0;
  bool forked = false;
  bool operator==(const TableEntry&) const = default;
};

struct WorkspaceSession {
  std::string registry_id;   // the registry entry's id ("ws_...")
  std::string workspace_id;  // the id inside the database
  std::string name;
  std::shared_ptr<storage::WorkspaceStoreLock> store;      // the window's commands
  std::shared_ptr<storage::WorkspaceStoreLock> secondary;  // background reads
};

}  // namespace korvell::gpui
