// Thinning version history by a retention policy: every snapshot stays for
// `keep_all_days`, then one per calendar day and table, after
// `keep_daily_days` one per calendar week, and after `keep_weekly_days` none;
// a table's newest snapshot and pinned snapshots always stay. Ages count back
// from the workspace's last snapshot activity (at most one day after its
// newest manifest). Chunks no remaining manifest needs are then swept; the
// marker "vc_chunks_swept" in storage_metadata records a complete sweep so
// runs that delete no manifest skip it. Expired idempotency responses of
// finished calls are cleared first. Every run changes at most 500 rows per
// statement; the rest waits for the next run.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"
#include "storage/workspaces/open_workspace.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::string_view kChunksSweptKey = "vc_chunks_swept";
inline constexpr std::int64_t kRetentionBatchRows = 500;
inline constexpr std::int64_t kDayMs = 86400000;

// REQUIRES: the caller holds the store's lock.
Result<void> apply_history_retention(WorkspaceStore& store, const HistoryRetentionPolicy& policy);
// The same at a given instant (tests and the cloud worker's clock).
Result<void> apply_history_retention_at(WorkspaceStore& store, const HistoryRetentionPolicy& policy,
                                        std::int64_t now_utc_ms);
Result<bool> chunk_sweep_done(Connection& connection);
// Chunks to keep besides those the manifests name directly: every segment
// index of a manifest ("segment_index") and every chunk it lists. Needs the
// store's key (InvalidValue "database key"); a segment index that is
// missing, damaged or not one of its table fails the whole run.
Result<std::set<std::string>> protected_chunk_hashes(WorkspaceStore& store, std::string_view workspace_id);
// A JSON array of the texts in ascending byte order.
std::string hash_set_json(const std::set<std::string>& hashes);

}  // namespace korvell::storage
