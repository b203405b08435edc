// Restore points: a version snapshot of one table just before a change,
// stored under a manifest id that names the commit. The snapshot content is
// one JSON document, compressed with zstd and sealed with AES-256-GCM under a
// key derived (HKDF-SHA256) from the workspace's data key, stored as a
// content-addressed chunk (hash = SHA-256 of the plain content):
//   {"table_id":..,"name":..,
//    "fields":[{"id","key","label","field_type_json","position"}...],
//    "records":[{"id","position","fields":<record data object>}...]}
// The manifest JSON: {"format":"table_json_v1","chunks":["<chunk hash>"]}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

// Tables of more records than this get no restore point.
inline constexpr std::int64_t kMaxSnapshotRecords = 100'000;

// Inside the caller's transaction. None (nothing stored) when the store holds
// no data key, the table does not exist or it holds too many records.
Result<std::optional<std::string>> capture_table_snapshot(WorkspaceStore& store, std::string_view workspace_id,
                                                          std::string_view table_id, std::string_view commit_id,
                                                          std::string_view manifest_id);
// In a write transaction of its own (joining an open one), under
// "snap_" + commit id.
Result<std::optional<std::string>> capture_table_restore_point(WorkspaceStore& store, std::string_view workspace_id,
                                                               std::string_view table_id, std::string_view commit_id);

}  // namespace korvell::storage
