// The desktop commit: every change a storage command makes to a local
// workspace is prepared here as one commit (who, when, id, parent, restore
// points) before the change is written; the change protocol
// (storage/history/change.hpp) writes it with `write_commit` inside the
// change's write transaction.
//
// Commit ids: "desktop_" + milliseconds + "_" + process id + "_" + a
// process-wide counter zero-padded to 20 digits. The counter is taken with one
// atomic fetch-and-add, so two commits prepared in one process never share
// it; the milliseconds and the process id keep ids unique across restarts.
//
// Storage commands do not prepare or write commits by hand: they run through
// the change protocol, which owns the order of the steps. Maintenance writes
// that record no commit open a plain `WriteTransaction`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/attribution/attribution.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/history/change.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::string_view kDesktopCommitPrefix = "desktop_";

// Joins an open transaction, else "BEGIN IMMEDIATE".
Result<WriteTransaction> begin_write_transaction(Connection& connection);

// The id of a desktop commit prepared at `utc_ms` by `pid` with counter `n`.
std::string format_desktop_commit_id(std::int64_t utc_ms, std::int64_t pid, std::uint64_t n);

// The source a commit records for the attribution's channel: agent (provider
// kind and a usable session id), mcp, api, cloud_worker, else desktop.
CommitSource agent_session_attribution(const model::AttributionChannel& channel);

// Prepares (builds and checks, does not write) the commit of one change.
// Commands call `prepare_change`, which runs their argument checks first.
Result<CommitRecord> record_desktop_commit(WorkspaceStore& store, ChangeSpec spec);

// The restore points of a commit over several tables, one per table under
// "snap_" + commit id + "_" + table id. Nothing without the data key.
Result<void> capture_restore_points(WorkspaceStore& store, std::string_view workspace_id,
                                    const std::vector<std::string>& table_ids, std::string_view commit_id);

// "snap_" + commit id (+ "_" + table id for commits over several tables).
std::string restore_point_manifest_id(std::string_view commit_id);

}  // namespace korvell::storage
