#include "storage/history/change.hpp"

#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"

namespace korvell::storage {

Connection& Change::connection() const { return store_.connection(); }

// Steps 6 to 8.
Result<void> finish_change(Change& change, std::string_view workspace_id) {
  Connection& c = change.connection();
  if (auto ok = write_commit(c, workspace_id, change.commit()); !ok) return ok;
  for (const auto& step : change.sync_steps_) {
    if (auto ok = step(); !ok) return ok;
  }
  for (const auto& event : change.audit_events_) {
    if (auto ok = append_scoped_audit_event(c, event); !ok) return ok;
  }
  return {};
}

Result<void> write_change(WorkspaceStore& store, std::string_view workspace_id, const CommitRecord& commit,
                          const ChangeWrite& write) {
  auto tx = WriteTransaction::begin(store.connection());
  if (!tx) return std::unexpected(tx.error());
  Change change(store, commit);
  if (auto ok = write(change); !ok) return ok;
  if (auto ok = finish_change(change, workspace_id); !ok) return ok;
  return tx->commit();
}

Result<CommitRecord> prepare_change(WorkspaceStore& store, ChangeSpec spec,
                                    const std::function<Result<void>()>& check_arguments) {
  if (check_arguments) {
    if (auto ok = check_arguments(); !ok) return std::unexpected(ok.error());
  }
  return record_desktop_commit(store, std::move(spec));
}

Result<CommitRecord> run_change(WorkspaceStore& store, ChangeSpec spec, const ChangeSteps& steps) {
  auto commit = prepare_change(store, std::move(spec), steps.check_arguments);
  if (!commit) return commit;
  if (steps.check_state) {
    if (auto ok = steps.check_state(*commit); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = write_change(store, store.workspace_id(), *commit, steps.write); !ok) {
    return std::unexpected(ok.error());
  }
  return commit;
}

}  // namespace korvell::storage
