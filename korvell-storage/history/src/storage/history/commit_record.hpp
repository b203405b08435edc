// A commit of the version history as the table storage prepares and writes
// it: the record, its source, the full summary, the checks of `build_commit`
// and the writer `write_commit`, which inserts the commit row, its list
// metadata and table scope rows and moves the workspace head.
//
// Stored forms (columns of `commits`):
//   source_json:  "desktop" | "mcp" | "api" | "cloud_worker" |
//                 {"agent":{"provider"?:<text>,"session_id"?:<text>}}
//   summary_json: {"rows_added":n,"rows_updated":n,"rows_deleted":n,"fields_added":n,
//                  "fields_updated":n,"cells_updated":n,"external_calls":n,
//                  "outcomes_found":n,"outcomes_empty":n,"outcomes_skipped":n,
//                  "outcomes_needs_review":n,"outcomes_failed":n,"run_outcome"?:<text>,
//                  "duplicates_removed"?:n (only when not 0),"note":<text|null>}
//   schema_version: 2
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/commit_metadata.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

struct CommitSource {
  enum class Kind : std::uint8_t { Desktop, Agent, Mcp, Api, CloudWorker };
  Kind kind = Kind::Desktop;
  std::optional<std::string> provider_kind;  // agent only
  std::optional<std::string> session_id;     // agent only
  bool operator==(const CommitSource&) const = default;
};

struct CommitSummaryRecord {
  std::optional<std::string> note;
  std::uint64_t rows_added = 0;
  std::uint64_t rows_updated = 0;
  std::uint64_t rows_deleted = 0;
  std::uint64_t fields_added = 0;
  std::uint64_t fields_updated = 0;
  std::uint64_t cells_updated = 0;
  std::uint64_t external_calls = 0;
  std::uint64_t outcomes_found = 0;
  std::uint64_t outcomes_empty = 0;
  std::uint64_t outcomes_skipped = 0;
  std::uint64_t outcomes_needs_review = 0;
  std::uint64_t outcomes_failed = 0;
  std::uint64_t duplicates_removed = 0;
  std::optional<std::string> run_outcome;

  // The counters that decide a commit's durability tier.
  CommitSummary counts() const;
  bool operator==(const CommitSummaryRecord&) const = default;
};

struct CommitRecord {
  std::string id;
  std::optional<std::string> parent_id;
  std::string actor_id;
  std::string message;
  std::vector<std::string> changed_object_ids;
  CommitKind kind = CommitKind::ManualEditBatch;
  CommitScope scope;
  CommitSummaryRecord summary;
  CommitSource source;
  std::int64_t created_at_utc_ms = 0;
  std::optional<std::string> snapshot_ref;
  std::string short_id;
  std::uint32_t schema_version = 2;
  bool operator==(const CommitRecord&) const = default;
};

inline constexpr std::size_t kMaxCommitMessageBytes = 240;
inline constexpr std::size_t kMaxCommitNoteBytes = 512;
inline constexpr std::size_t kMaxChangedObjects = 64;
inline constexpr std::size_t kMaxScopeTableIds = 64;
inline constexpr std::size_t kMaxScopeFieldIds = 64;
inline constexpr std::size_t kMaxScopeRecordSamples = 32;

std::string commit_source_json(const CommitSource& source);
std::string commit_summary_json(const CommitSummaryRecord& summary);

// The record checks of a commit, first fault only: the id, actor, message,
// parent and snapshot fields, then the short id, then the contents (message
// length, changed objects, scope, note, time).
Result<void> check_commit_record(const CommitRecord& commit);
Result<void> check_commit_fields(const CommitRecord& commit);
Result<void> check_commit_contents(const CommitRecord& commit);
bool is_commit_short_id(std::string_view text);
// A random short id; EntropyUnavailable when the system has no randomness.
Result<std::string> draw_commit_short_id();
// ParentMismatch (the prepared parent as expected, the head seen as actual)
// when the two differ, then a random short id and the record checks.
Result<CommitRecord> build_commit(CommitRecord prepared, const std::optional<std::string>& expected_parent);
// Inside the caller's write transaction: blank workspace, record checks, the
// "ephemeral" tier refused, the head compared with the parent, the commit row
// (a fresh short id only when the engine reports the short id taken, at most
// 8 attempts), the list metadata row, the table scope rows in byte order and
// the head update.
Result<void> write_commit(Connection& connection, std::string_view workspace_id, const CommitRecord& commit);
Result<void> write_commit_list_entry(Connection& connection, std::string_view workspace_id, const CommitRecord& commit,
                                     std::int64_t append_seq, DurabilityTier tier);
// The workspace's head commit id; EmptyValue "project" for a blank id.
Result<std::optional<std::string>> project_head_commit(WorkspaceStore& store, std::string_view workspace_id);
Result<std::optional<std::string>> read_head_commit(Connection& connection, std::string_view workspace_id);

}  // namespace korvell::storage
