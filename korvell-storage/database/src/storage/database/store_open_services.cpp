#include "storage/database/store_open_services.hpp"

#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "storage/database/clock.hpp"
#include "storage/database/running_runs.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

StoreOpenServices& services() {
  static StoreOpenServices instance;
  return instance;
}

Result<void> mark_run_failed(WorkspaceStore& store, const std::string& run_id, std::int64_t now) {
  auto update = store.connection().prepare(
      "UPDATE run_job_queue SET status = CASE WHEN status = 'planned' THEN 'stopped' ELSE 'failed' END, "
      "stop_reason = CASE WHEN status = 'planned' THEN 'recovery_failed' ELSE stop_reason END, "
      "finished_at_utc_ms = MAX(?2, created_at_utc_ms), updated_at_utc_ms = MAX(?2, created_at_utc_ms) "
      "WHERE run_id = ?1");
  if (!update) return std::unexpected(update.error());
  if (!update->bind(1, std::string_view(run_id)) || !update->bind(2, now)) return storage_failed();
  return update->run();
}

}  // namespace

void install_store_open_services(StoreOpenServices s) { services() = std::move(s); }
const StoreOpenServices& store_open_services() { return services(); }

Result<void> migrate_legacy_provider_credentials(WorkspaceStore& store) {
  if (!services().migrate_legacy_provider_credentials) return {};
  return services().migrate_legacy_provider_credentials(store);
}

Result<void> recover_interrupted_runs(WorkspaceStore& store) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  std::vector<std::string> runs;
  {
    auto select = store.connection().prepare(
        "SELECT run_id FROM run_job_queue WHERE workspace_id = ?1 AND status IN ('planned', 'running', 'stopping') "
        "ORDER BY created_at_utc_ms, run_id");
    if (!select) return std::unexpected(select.error());
    if (!select->bind(1, std::string_view(store.workspace_id()))) return storage_failed();
    while (true) {
      auto row = select->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      runs.push_back(select->column_text(0));
    }
  }
  if (!services().recover_run) return {};
  for (const auto& run_id : runs) {
    if (is_running_run(run_id)) continue;
    auto recovered = services().recover_run(store, run_id);
    if (recovered) continue;
    std::fputs(
        fmt::format("enrichment run {}: recovery failed, run marked failed: {}\n", run_id, recovered.error().message())
            .c_str(),
        stderr);
    if (auto marked = mark_run_failed(store, run_id, *now); !marked) {
      std::fputs(
          fmt::format("enrichment run {}: could not be marked failed: {}\n", run_id, marked.error().message()).c_str(),
          stderr);
    }
  }
  return {};
}

}  // namespace korvell::storage
