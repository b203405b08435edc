// The work of other subsystems that every open of a workspace store runs:
// the move of legacy provider credentials into the credential vault, and the
// recovery of enrichment runs that a previous process left running. Both are
// installed once at start-up by their owners; until they are, legacy
// credentials stay where they are and interrupted runs stay as they are.
#pragma once

#include <functional>
#include <string>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct StoreOpenServices {
  std::function<Result<void>(WorkspaceStore&)> migrate_legacy_provider_credentials;
  // Recovers one run that no holder in this process runs; an error marks it failed.
  std::function<Result<void>(WorkspaceStore&, const std::string& run_id)> recover_run;
};

// REQUIRES: called before stores are opened (start-up), not concurrently with opens.
void install_store_open_services(StoreOpenServices services);
const StoreOpenServices& store_open_services();

Result<void> migrate_legacy_provider_credentials(WorkspaceStore& store);
// Runs of the store's workspace in 'planned', 'running' or 'stopping' that
// this process does not run are recovered; a failed recovery marks the run
// failed. Per-run failures only go to the standard error stream.
Result<void> recover_interrupted_runs(WorkspaceStore& store);

}  // namespace korvell::storage
