// The background upkeep pass of an open workspace, run by its
// "workspace-upkeep" thread at once and then every ten minutes. In order:
//   1. the daily sweep of stale agent program installs (without the store);
//   2. try the store's lock and skip everything else while it is held;
//   3. history retention, when a policy was given;
//   4-5. purge trashed agent chats older than 30 days or beyond 64 MiB of
//        trashed content (at most 500 per pass, the longest-trashed first);
//   7. compress old events of chats idle for 30 days (zstd level 3), never
//      the newest 200 of a thread, never a thread with an unfinished turn,
//      at most 4 threads, 256 events each, 8 MiB and 250 ms per pass, every
//      event read back and compared before its thread commits;
//   8. give back free pages (1,024 at most) and truncate the log;
//   9. move up to 512 search index entries written under older rules to
//      the current rule;
//  10. once a day, the "formula_evaluated" and "desktop_storage_daily" events.
// Every task bounds its work and rolls back its own transaction on failure;
// failures are dropped and the next pass retries.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/attribution/clock.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/workspaces/open_workspace.hpp"

namespace korvell::storage {

inline constexpr std::int64_t kAgentChatAgeLimitMs = 2592000000;  // 30 days
inline constexpr std::int64_t kTrashBudgetBytes = 67108864;
inline constexpr std::int64_t kTrashPurgeLimit = 500;
inline constexpr std::int64_t kSmallestCompressedEvent = 1024;
inline constexpr std::int64_t kNewestEventsLeftAlone = 200;
inline constexpr std::int64_t kEventsPerThread = 256;
inline constexpr std::int64_t kCompressionByteBudget = 8388608;
inline constexpr int kCompressedThreadsPerPass = 4;
inline constexpr std::chrono::milliseconds kCompressionTimeBudget{250};
inline constexpr int kEventCompressionLevel = 3;
inline constexpr std::uint64_t kUpkeepReclaimPages = 1024;
inline constexpr std::int64_t kSearchReindexBatch = 512;

// The clocks and the telemetry gate of the pass; tests replace them.
struct UpkeepEnvironment {
  std::function<std::chrono::system_clock::time_point()> wall_clock = [] { return model::now_system_time(); };
  std::function<std::chrono::steady_clock::time_point()> monotonic_clock = [] {
    return std::chrono::steady_clock::now();
  };
  // Whether the telemetry client sends analytics and is due a daily storage report.
  std::function<bool()> daily_report_due = [] { return false; };
  // The actor of the purge audit record; the thread's current attribution by default.
  std::function<std::string()> actor_id;
};

void run_workspace_upkeep(WorkspaceStoreLock& store, const std::filesystem::path& data_folder,
                          const std::optional<HistoryRetentionPolicy>& retention,
                          const UpkeepEnvironment& environment = {});
// The pass for `start_workspace_upkeep`.
UpkeepPass workspace_upkeep_pass(UpkeepEnvironment environment = {});

// "0", "1-10", "11-100", "101-1k", "1k-10k", "10k-100k", "100k+".
std::string_view usage_count_bucket(std::uint64_t count);
// "blake3_" and the 64 hexadecimal digits of the text's BLAKE3 hash.
std::string content_digest(std::string_view text);

}  // namespace korvell::storage
