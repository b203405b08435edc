// The work that other subsystems plug into every open of a workspace store:
// the SQL date functions of the record queries (registered on every
// connection), the move of legacy provider credentials into the credential
// vault, and the recovery of enrichment runs that a previous process left
// running. The owning subsystems install their implementations once at
// start-up; until they do, the date functions answer NULL, legacy credentials
// stay where they are and interrupted runs stay as they are.
#pragma once

#include <functional>
#include <string>

#include "storage/storage_result.hpp"

struct sqlite3_context;
struct sqlite3_value;

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr const char* kDateFunctionNames[] = {"korvell_date_part", "korvell_date_trunc", "korvell_period"};

// A scalar SQL function body as SQLite calls it.
using SqlFunctionBody = void (*)(sqlite3_context*, int, sqlite3_value**);

struct StoreOpenServices {
  // By position: korvell_date_part, korvell_date_trunc, korvell_period.
  SqlFunctionBody date_functions[3] = {nullptr, nullptr, nullptr};
  std::function<Result<void>(WorkspaceStore&)> migrate_legacy_provider_credentials;
  // Recovers one run that no holder in this process runs; an error marks it failed.
  std::function<Result<void>(WorkspaceStore&, const std::string& run_id)> recover_run;
};

// REQUIRES: called before stores are opened (start-up), not concurrently with opens.
void install_store_open_services(StoreOpenServices services);
const StoreOpenServices& store_open_services();

// Registers the three date functions (2 arguments, UTF-8, deterministic).
Result<void> register_date_functions(Connection& connection);
Result<void> migrate_legacy_provider_credentials(WorkspaceStore& store);
// Runs of the store's workspace in 'planned', 'running' or 'stopping' that
// this process does not run are recovered; a failed recovery marks the run
// failed. Per-run failures only go to the standard error stream.
Result<void> recover_interrupted_runs(WorkspaceStore& store);

}  // namespace korvell::storage
