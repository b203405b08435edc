// The diagnostic bundle: one JSON file a user can attach to a support
// request, describing the build, the machine, the open workspace's storage
// state, the last crash, the agent runtime and the newest lines of the event
// log. Only values that pass the rules of shareable_text.hpp are copied, so
// it holds no keys, table contents or names.
//
// Format 3, pretty-printed with two spaces, at most 65,536 bytes:
//   {"format": 3,
//    "app": {"version": <text, "" when unfit>, "commit": <text|null>},
//    "platform": {"os": "linux", "arch": "x86_64", "locale": <LANG|null>},
//    "edition": "none"|"local"|"cloud"|"unknown",
//    "storage": null | {"schema_version", "target_schema_version",
//                       "enrichment_runs": {<status>: <count>...},
//                       "sync_outbox": {"acked", "failed", "failed_bytes", "inflight",
//                         "inflight_bytes", ["oldest_unacked_age_ms",] "pending",
//                         "pending_bytes", ["pending_conflicts",] "quarantined"}},
//    "last_crash": null | {"release", "location", "unix_time"},
//    "agents": [{"name", "pin", "installed"}...],   four entries, or none without a data folder
//    "log_tail": [<line>...]}                        oldest first
// Map members are sorted by name. Every part that cannot be gathered is left
// empty or null on its own; the collection never fails.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop_runtime/event_log/event_log.hpp"
#include "desktop_runtime/settings/time_and_random.hpp"
#include "platform/system/environment.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::uint32_t kDiagnosticBundleFormat = 3;
inline constexpr std::size_t kDiagnosticBundleMaxBytes = 65'536;
inline constexpr std::size_t kLogTailBudget = 32'768;
inline constexpr std::string_view kSuggestedBundleName = "korvell-diagnostics.json";
inline constexpr std::string_view kBundleWriteFailed = "Could not save the diagnostic bundle.";

struct DiagnosticStorage {
  std::uint32_t schema_version = 0;
  std::uint32_t target_schema_version = 0;
  std::map<std::string, std::int64_t> enrichment_runs;
  std::map<std::string, std::int64_t> sync_outbox;
  bool operator==(const DiagnosticStorage&) const = default;
};

struct LastCrashFacts {
  std::string release;
  std::string location;
  std::uint64_t unix_time = 0;
  bool operator==(const LastCrashFacts&) const = default;
};

struct AgentRuntimeEntry {
  std::string name;
  std::string pin;
  bool installed = false;
  bool operator==(const AgentRuntimeEntry&) const = default;
};

struct DiagnosticBundle {
  std::uint32_t format = kDiagnosticBundleFormat;
  std::string app_version;
  std::optional<std::string> commit;
  std::optional<std::string> locale;
  std::string edition = "none";
  std::optional<DiagnosticStorage> storage;
  std::optional<LastCrashFacts> last_crash;
  std::vector<AgentRuntimeEntry> agents;
  std::vector<std::string> log_tail;
};

struct DiagnosticSources {
  std::string version;
  std::optional<std::string> commit;  // the build's source revision
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> log_folder;
  std::string runtime_install_id;  // of the embedded agent adapter runtime
  // LANG is read from it.
  platform::system::Environment environment = platform::system::Environment::process();
  // Its pending repeat line is written out first when it writes to the log folder.
  EventLog* event_log = nullptr;
  WallClock wall = system_wall_clock();
};

// The process's sources: the data folder and the log folder of the process
// environment and its event log.
DiagnosticSources process_diagnostic_sources(std::string version, std::optional<std::string> commit,
                                             std::string runtime_install_id);

// REQUIRES: the caller holds the store's lock for the duration.
DiagnosticBundle collect_diagnostic_bundle(const DiagnosticSources& sources, storage::WorkspaceStore* store);
std::string diagnostic_bundle_json(const DiagnosticBundle& bundle);

// Collects, serialises and writes the bundle to `target` under the store's
// lock. Failures: "store" (the lock is poisoned), "bundle too large", and
// "Could not save the diagnostic bundle." (the file could not be written).
std::expected<void, std::string> build_diagnostic_bundle(const std::filesystem::path& target,
                                                         storage::WorkspaceStoreLock* store,
                                                         const DiagnosticSources& sources);

}  // namespace korvell::desktop_runtime
