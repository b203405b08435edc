// The one change protocol. Every storage command that changes a workspace
// runs through `run_change`, which owns the order of its steps:
//
//   1. argument checks (nothing is written: a refused call leaves no restore
//      point and no commit behind);
//   2. the commit record, with its restore points (`record_desktop_commit`);
//   3. checks against the database that need the prepared commit;
//   4. the write transaction (joined when one is open);
//   5. the command's own SQL;
//   6. the commit row (`write_commit`);
//   7. the sync operations of a cloud-bound workspace, in the order queued;
//   8. the audit events, in the order recorded;
//   9. finishing the transaction.
//
// A failure after step 4 rolls the transaction back. Commands that share one
// writer (cells, table creation, row deletion) run steps 1 and 2 with
// `prepare_change` and hand the commit to the writer, which runs steps 4 to 9
// with `write_change`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/history/audit_event.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

// Who asked for the change: the user, or an agent through a tool (recorded as
// the commit's source when the attribution names no agent session).
enum class ChangeOrigin : std::uint8_t { User, AgentTool };
// Whether the commit takes restore points of the tables in its scope.
enum class RestorePoint : std::uint8_t { Take, Skip };

// The commit a change records.
struct ChangeSpec {
  std::string message;
  CommitKind kind = CommitKind::ManualEditBatch;
  CommitScope scope;
  CommitSummaryRecord summary;
  ChangeOrigin origin = ChangeOrigin::User;
  RestorePoint restore_point = RestorePoint::Take;
};

// A change being written: its store and commit, and what it queues for after
// the commit row.
class Change {
 public:
  using SyncStep = std::function<Result<void>()>;

  Change(WorkspaceStore& store, const CommitRecord& commit) : store_(store), commit_(commit) {}

  WorkspaceStore& store() const { return store_; }
  Connection& connection() const;
  const CommitRecord& commit() const { return commit_; }

  // Queues a step that enqueues sync operations; steps run after the commit
  // row, in the order queued.
  void queue_sync(SyncStep step) { sync_steps_.push_back(std::move(step)); }
  // Records an audit event; events are appended after the sync operations.
  void record_audit(AuditEvent event) { audit_events_.push_back(std::move(event)); }

 private:
  friend Result<void> finish_change(Change& change, std::string_view workspace_id);

  WorkspaceStore& store_;
  const CommitRecord& commit_;
  std::vector<SyncStep> sync_steps_;
  std::vector<AuditEvent> audit_events_;
};

using ChangeWrite = std::function<Result<void>(Change&)>;

struct ChangeSteps {
  // Step 1; may be empty.
  std::function<Result<void>()> check_arguments;
  // Step 3; may be empty.
  std::function<Result<void>(const CommitRecord&)> check_state;
  // Step 5.
  ChangeWrite write;
};

// Steps 1 and 2: the argument checks (may be empty), then the commit record.
Result<CommitRecord> prepare_change(WorkspaceStore& store, ChangeSpec spec,
                                    const std::function<Result<void>()>& check_arguments = {});

// Steps 1 to 9 for the store's own workspace; the written commit comes back.
Result<CommitRecord> run_change(WorkspaceStore& store, ChangeSpec spec, const ChangeSteps& steps);

// Steps 4 to 9 for a commit prepared before (`prepare_change`), written
// under `workspace_id`.
Result<void> write_change(WorkspaceStore& store, std::string_view workspace_id, const CommitRecord& commit,
                          const ChangeWrite& write);

}  // namespace korvell::storage
