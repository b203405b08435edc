#include "desktop_runtime/diagnostics/diagnostic_bundle.hpp"

#include <algorithm>
#include <limits>

#include "desktop_runtime/agents/adapter_install_dirs.hpp"
#include "desktop_runtime/crash_reporting/crash_records.hpp"
#include "desktop_runtime/diagnostics/shareable_text.hpp"
#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/telemetry/telemetry_context.hpp"
#include "platform/files/atomic_write.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/write.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/history/sync/outbox_status_counts.hpp"
#include "storage/history/sync/sync_operations.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

constexpr std::size_t kVersionLimit = 32;
constexpr std::size_t kCommitLimit = 40;
constexpr std::size_t kLocaleLimit = 32;
constexpr std::size_t kCrashReleaseLimit = 64;
constexpr std::size_t kCrashLocationLimit = 160;
constexpr std::size_t kCrashRecordCap = 4096;
constexpr std::size_t kMaxStatusBytes = 32;

constexpr const char* kRunQueueCountsSql =
    "SELECT status, COUNT(*) FROM run_job_queue\n"
    "WHERE workspace_id = ?1 GROUP BY status LIMIT 32";
constexpr const char* kPendingConflictsSql =
    "SELECT pending_conflicts FROM sync_workspace_state WHERE workspace_id = ?1";

bool is_run_status(std::string_view status) {
  return !status.empty() && status.size() <= kMaxStatusBytes &&
         std::all_of(status.begin(), status.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

bool is_workspace_token(std::string_view id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string edition_of(storage::WorkspaceStore* store) {
  if (store == nullptr) return "none";
  auto binding = storage::workspace_data_mode(*store);
  if (!binding) return "unknown";
  if (!*binding || (*binding)->workspace_id.empty() || (*binding)->mode == storage::DataMode::LocalOnly) return "local";
  return "cloud";
}

storage::Result<std::map<std::string, std::int64_t>> run_queue_counts(storage::WorkspaceStore& store) {
  auto stmt = store.connection().prepare(kRunQueueCountsSql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->bind(1, std::string_view(store.workspace_id())); !bound) return std::unexpected(bound.error());
  std::map<std::string, std::int64_t> counts;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::string status = stmt->column_text(0);
    if (is_run_status(status)) counts[status] = std::max<std::int64_t>(0, stmt->column_int64(1));
  }
  return counts;
}

std::optional<std::int64_t> to_int64(std::uint64_t n) {
  if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

// The pending conflicts of a cloud-bound workspace; none otherwise or on any failure.
std::optional<std::int64_t> pending_conflicts(storage::WorkspaceStore& store) {
  auto binding = storage::workspace_data_mode(store);
  if (!binding || !*binding || !is_workspace_token((*binding)->workspace_id)) return std::nullopt;
  auto stmt = store.connection().prepare(kPendingConflictsSql);
  if (!stmt || !stmt->bind(1, std::string_view((*binding)->workspace_id))) return std::nullopt;
  auto row = stmt->step();
  if (!row) return std::nullopt;
  std::int64_t conflicts = *row ? stmt->column_int64(0) : 0;
  if ((*binding)->mode == storage::DataMode::LocalOnly) return std::nullopt;
  return conflicts;
}

std::optional<DiagnosticStorage> storage_facts(storage::WorkspaceStore& store, const WallClock& wall) {
  DiagnosticStorage facts;
  auto runs = run_queue_counts(store);
  auto schema = storage::read_schema_version(store.connection());
  auto target = storage::latest_schema_version();
  auto outbox = storage::outbox_status_counts(store);
  if (!runs || !schema || !target || !outbox) return std::nullopt;
  facts.enrichment_runs = std::move(*runs);
  facts.schema_version = *schema;
  facts.target_schema_version = *target;
  const std::pair<const char*, std::uint64_t> counters[] = {
      {"pending", outbox->pending},
      {"inflight", outbox->inflight},
      {"acked", outbox->acked},
      {"failed", outbox->failed},
      {"quarantined", outbox->quarantined},
      {"pending_bytes", outbox->pending_bytes},
      {"inflight_bytes", outbox->inflight_bytes},
      {"failed_bytes", outbox->failed_bytes},
  };
  for (const auto& [name, value] : counters) {
    auto fitted = to_int64(value);
    if (!fitted) return std::nullopt;
    facts.sync_outbox[name] = *fitted;
  }
  if (outbox->oldest_unacked_created_at_utc_ms) {
    auto now = wall();
    if (now.before_epoch ||
        now.seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000 - 1)) {
      return std::nullopt;  // "system clock before unix epoch" / "utc timestamp millis"
    }
    auto now_ms = static_cast<std::int64_t>(now.seconds * 1000 + now.nanoseconds / 1'000'000);
    std::int64_t oldest = *outbox->oldest_unacked_created_at_utc_ms;
    facts.sync_outbox["oldest_unacked_age_ms"] = oldest < now_ms ? now_ms - oldest : 0;
  }
  if (auto conflicts = pending_conflicts(store)) facts.sync_outbox["pending_conflicts"] = *conflicts;
  return facts;
}

std::optional<LastCrashFacts> last_crash_facts(const std::filesystem::path& data_dir) {
  auto text = platform::files::read_text_file(data_dir / kLastCrashFile, kCrashRecordCap);
  if (!text) return std::nullopt;
  auto record = parse_crash_record(*text);
  if (!record) return std::nullopt;
  auto release = sanitize_bundle_value(record->release, kCrashReleaseLimit);
  auto location = sanitize_bundle_value(record->location, kCrashLocationLimit);
  if (!release || !location) return std::nullopt;
  return LastCrashFacts{std::move(*release), std::move(*location), record->unix_time};
}

std::vector<AgentRuntimeEntry> agent_entries(const std::filesystem::path& data_dir, std::string_view install_id) {
  auto marked = [](const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(folder / kAdapterSumsFile, ec);
  };
  return {
      {"node", std::string(kNodeRuntimeVersion), marked(node_runtime_dir(data_dir))},
      {"pnpm", std::string(kPnpmVersion), marked(pnpm_install_dir(data_dir))},
      {"claude-and-codex-runtime", std::string(install_id),
       marked(agent_runtime_dir(data_dir, install_id)) && marked(node_runtime_dir(data_dir))},
      {"cursor", std::string(kCursorAgentPin), marked(agent_runtime_install_dir(data_dir))},
  };
}

// Lines of a text from the last to the first, without "\r\n" / "\n".
template <typename Visit>
bool visit_lines_newest_first(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    auto cut = text.rfind('\n');
    std::string_view line = cut == std::string_view::npos ? text : text.substr(cut + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!visit(line)) return false;
    if (cut == std::string_view::npos) break;
    text = text.substr(0, cut);
  }
  return true;
}

std::vector<std::string> log_tail(const std::filesystem::path& folder) {
  const auto current = folder / kEventLogName;
  auto rotated = current;
  rotated += ".1";
  std::string newer = read_file_tail(current, kLogTailBudget);
  std::string older = read_file_tail(rotated, newer.size() > kLogTailBudget ? 0 : kLogTailBudget - newer.size());
  std::vector<std::string> taken;
  std::size_t budget = kLogTailBudget;
  auto take = [&](std::string_view line) {
    if (!is_shareable_log_line(line)) return true;
    std::size_t cost = line.size() + static_cast<std::size_t>(std::count(line.begin(), line.end(), '"')) + 8;
    if (budget < cost) return false;
    budget -= cost;
    taken.emplace_back(line);
    return true;
  };
  if (visit_lines_newest_first(newer, take)) visit_lines_newest_first(older, take);
  std::reverse(taken.begin(), taken.end());
  return taken;
}

Value optional_text(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

Object counts_object(const std::map<std::string, std::int64_t>& counts) {
  Object object;
  for (const auto& [name, count] : counts) object.set(name, count);
  return object;
}

}  // namespace

DiagnosticSources process_diagnostic_sources(std::string version, std::optional<std::string> commit,
                                             std::string runtime_install_id) {
  DiagnosticSources sources;
  sources.version = std::move(version);
  sources.commit = std::move(commit);
  sources.runtime_install_id = std::move(runtime_install_id);
  if (auto data = app_data_dir(sources.environment)) sources.data_dir = *data;
  sources.log_folder = log_folder(sources.environment);
  sources.event_log = &process_event_log();
  return sources;
}

DiagnosticBundle collect_diagnostic_bundle(const DiagnosticSources& sources, storage::WorkspaceStore* store) {
  DiagnosticBundle bundle;
  if (sources.log_folder && sources.event_log && sources.event_log->file() == *sources.log_folder / kEventLogName) {
    (void)sources.event_log->flush_repeated_line();
  }
  bundle.edition = edition_of(store);
  bundle.app_version = sanitize_bundle_value(sources.version, kVersionLimit).value_or("");
  if (sources.commit) bundle.commit = sanitize_bundle_value(*sources.commit, kCommitLimit);
  if (auto lang = sources.environment.get("LANG")) bundle.locale = sanitize_bundle_value(*lang, kLocaleLimit);
  if (store != nullptr) bundle.storage = storage_facts(*store, sources.wall);
  if (sources.data_dir) {
    bundle.last_crash = last_crash_facts(*sources.data_dir);
    bundle.agents = agent_entries(*sources.data_dir, sources.runtime_install_id);
  }
  if (sources.log_folder) bundle.log_tail = log_tail(*sources.log_folder);
  return bundle;
}

std::string diagnostic_bundle_json(const DiagnosticBundle& bundle) {
  Object root;
  root.set("format", bundle.format);
  root.set("app", Object{{"version", bundle.app_version}, {"commit", optional_text(bundle.commit)}});
  root.set("platform", Object{{"os", std::string(kCrashOs)},
                              {"arch", std::string(kTelemetryArch)},
                              {"locale", optional_text(bundle.locale)}});
  root.set("edition", bundle.edition);
  if (bundle.storage) {
    root.set("storage", Object{{"schema_version", bundle.storage->schema_version},
                               {"target_schema_version", bundle.storage->target_schema_version},
                               {"enrichment_runs", counts_object(bundle.storage->enrichment_runs)},
                               {"sync_outbox", counts_object(bundle.storage->sync_outbox)}});
  } else {
    root.set("storage", nullptr);
  }
  if (bundle.last_crash) {
    root.set("last_crash", Object{{"release", bundle.last_crash->release},
                                  {"location", bundle.last_crash->location},
                                  {"unix_time", bundle.last_crash->unix_time}});
  } else {
    root.set("last_crash", nullptr);
  }
  Array agents;
  for (const auto& entry : bundle.agents) {
    agents.emplace_back(Object{{"name", entry.name}, {"pin", entry.pin}, {"installed", entry.installed}});
  }
  root.set("agents", std::move(agents));
  Array lines;
  for (const auto& line : bundle.log_tail) lines.emplace_back(line);
  root.set("log_tail", std::move(lines));
  return platform::json::write_pretty(Value(std::move(root)));
}

std::expected<void, std::string> build_diagnostic_bundle(const std::filesystem::path& target,
                                                         storage::WorkspaceStoreLock* store,
                                                         const DiagnosticSources& sources) {
  auto build = [&](storage::WorkspaceStore* open) -> std::expected<void, std::string> {
    std::string text = diagnostic_bundle_json(collect_diagnostic_bundle(sources, open));
    if (text.size() > kDiagnosticBundleMaxBytes) return std::unexpected(std::string("bundle too large"));
    if (!platform::files::write_file_atomically(target, platform::as_bytes(text), 0600)) {
      return std::unexpected(std::string(kBundleWriteFailed));
    }
    return {};
  };
  if (store == nullptr) return build(nullptr);
  auto result = store->with([&](storage::WorkspaceStore& open) { return build(&open); });
  if (!result) return std::unexpected(std::string("store"));
  return *result;
}

}  // namespace korvell::desktop_runtime
