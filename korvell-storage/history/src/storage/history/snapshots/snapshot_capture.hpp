// Capturing a kept version of one table before a change: a Schema chunk, a
// Views chunk and RowPage chunks of 256 rows in position order, each put into
// the workspace's chunk store (so unchanged pages are shared between
// versions), then one manifest row (format 3) filed under the commit.
// Tables of more than 100,000 records are not captured; a table without a
// stats row is measured by counting its records.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::uint64_t kSnapshotRowLimit = 100'000;
inline constexpr std::size_t kRowPageSize = 256;

// "snap_" + commit id; several tables add "_" + table id.
std::string single_table_manifest_id(std::string_view commit_id);
std::string commit_table_manifest_id(std::string_view commit_id, std::string_view table_id);

// Inside the caller's transaction. The manifest id, or nothing when the
// table does not exist or is over the row limit. InvalidValue "database key"
// for a store without its key; StorageFailed for a duplicate manifest id, a
// listed record without data and every database failure.
Result<std::optional<std::string>> capture_table_snapshot(WorkspaceStore& store, std::string_view workspace_id,
                                                          std::string_view table_id, std::string_view commit_id,
                                                          std::string_view manifest_id);

// Nothing at once without the database key; otherwise in a transaction of
// its own unless one is open, under "snap_" + commit id.
Result<std::optional<std::string>> capture_single_table_snapshot(WorkspaceStore& store, std::string_view workspace_id,
                                                                 std::string_view table_id, std::string_view commit_id);

// Each table in order inside the caller's transaction; table id -> manifest
// id of the tables captured. Empty without the database key.
Result<std::map<std::string, std::string>> capture_commit_snapshots(WorkspaceStore& store,
                                                                    std::string_view workspace_id,
                                                                    const std::vector<std::string>& table_ids,
                                                                    std::string_view commit_id);

}  // namespace korvell::storage
