// A read snapshot of an open workspace: a second, read-only connection on
// the same database file, keyed like the store and with the same formula SQL
// functions, with a deferred transaction already reading, so every query on
// it sees one consistent state.
#pragma once

#include <cstdint>
#include <utility>

#include "storage/database/sqlite/connection.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct ReadSnapshot {
  Connection connection;
  std::uint32_t schema_version = 0;
};

Result<ReadSnapshot> open_read_snapshot(WorkspaceStore& store);
// Two snapshots, one after the other.
Result<std::pair<ReadSnapshot, ReadSnapshot>> open_read_snapshot_pair(WorkspaceStore& store);

}  // namespace korvell::storage
