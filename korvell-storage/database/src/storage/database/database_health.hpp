// Health and size of a workspace database file: where its bytes go, the
// quick integrity check, giving free pages back to the file system once the
// free list has grown large (the file uses incremental auto-vacuum), and
// cutting the write-ahead log back to empty without waiting for anyone.
#pragma once

#include <cstdint>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct StorageStats {
  std::int64_t db_bytes = 0;
  std::int64_t allocated_bytes = 0;
  std::int64_t wal_bytes = 0;
  std::int64_t free_bytes = 0;
  std::int64_t history_bytes = 0;       // names beginning "vc_"
  std::int64_t search_index_bytes = 0;  // "local_search"
  std::int64_t agent_events_bytes = 0;  // "agent_events"
  std::int64_t idempotency_bytes = 0;   // "integration_idempotency"
  std::int64_t record_count = 0;
  std::int64_t table_count = 0;
};

// Pages released per vacuum step.
inline constexpr std::uint64_t kVacuumStepPages = 1024;

Result<StorageStats> collect_storage_stats(WorkspaceStore& store);
// True when "PRAGMA quick_check(1)" answers exactly "ok"; a reported problem is false.
Result<bool> quick_check_ok(WorkspaceStore& store);
// Nothing until the free list exceeds both 2,048 pages and 10% of the file;
// returns the pages actually released.
Result<std::uint64_t> reclaim_free_pages(WorkspaceStore& store, std::uint64_t page_budget);
// False when another connection kept the checkpoint from completing.
Result<bool> truncate_wal(WorkspaceStore& store);

}  // namespace korvell::storage
