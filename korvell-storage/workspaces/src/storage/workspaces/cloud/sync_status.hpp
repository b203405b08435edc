// What the device copy of a cloud workspace has exchanged with the cloud:
// the last operation pulled for a workspace and the operations of the
// outbox that the cloud has not acknowledged yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct SyncStatusSnapshot {
  std::optional<std::string> last_pulled_operation_id;
  std::uint64_t unacknowledged_operations = 0;
};

Result<std::optional<std::string>> read_pull_cursor(WorkspaceStore& store, std::string_view workspace_id);
Result<SyncStatusSnapshot> sync_status_snapshot(WorkspaceStore& store, std::string_view workspace_id);

}  // namespace korvell::storage
