#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "cloud_fixtures.hpp"
#include "storage/agents/agent_chat_records.hpp"
#include "storage/agents/agent_host_services.hpp"
#include "storage/database/usage_events.hpp"
#include "storage/upkeep/workspace_upkeep.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
using std::chrono::milliseconds;

constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t kNow = 1'900'000'000'000;
constexpr std::int64_t kMiB = 1048576;

class UpkeepPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = open_in_memory_workspace_store();
    ASSERT_TRUE(store.has_value()) << store.error().message();
    lock = std::make_shared<WorkspaceStoreLock>(std::move(*store));
    env.wall_clock = [] { return std::chrono::system_clock::time_point(milliseconds(kNow)); };
    env.actor_id = [] { return std::string("upkeep_actor"); };
    install_usage_reporter(UsageReporter{[this](const UsageEvent& e) { events.push_back(e); }, {}});
  }
  void TearDown() override {
    install_usage_reporter({});
    install_agent_host_services({});
  }

  void sql(const std::string& text) {
    lock->with([&](WorkspaceStore& s) {
      auto r = s.connection().exec(text);
      EXPECT_TRUE(r.has_value()) << text << ": " << s.connection().last_error_message();
      return true;
    });
  }
  std::int64_t count(const std::string& text) {
    return *lock->with([&](WorkspaceStore& s) { return s.connection().query_int64(text).value_or(-1); });
  }
  std::string text(const std::string& query) {
    return *lock->with([&](WorkspaceStore& s) {
      auto v = s.connection().query_optional_text(query);
      return v && v->has_value() ? **v : std::string("<none>");
    });
  }
  std::string workspace() {
    return *lock->with([](WorkspaceStore& s) { return s.workspace_id(); });
  }
  void thread(const std::string& id, std::int64_t updated_at) {
    sql("INSERT INTO agent_threads (id, workspace_id, provider_kind, title, status, config_json, created_at_utc_ms, "
        "updated_at_utc_ms) VALUES ('" +
        id + "', '" + workspace() + "', 'codex', 'Chat', 'active', '{}', 0, " + std::to_string(updated_at) + ")");
  }
  // `n` events of `bytes` bytes each, seq from `first`, all created at `at`.
  void events_of(const std::string& id, int n, int bytes, std::int64_t at, int first = 0,
                 const std::string& kind = "text") {
    sql("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n - 1) +
        ") INSERT INTO agent_events (id, thread_id, seq, kind, content_json, created_at_utc_ms) "
        "SELECT '" +
        id + "_e' || (i + " + std::to_string(first) + "), '" + id + "', i + " + std::to_string(first) + ", '" + kind +
        "', '{\"text\":\"' || i || substr(replace(hex(zeroblob(" + std::to_string(bytes) + ")), '00', 'ab'), 1, " +
        std::to_string(bytes - 16) + ") || '\"}', " + std::to_string(at) + " FROM k");
  }
  void trash(const std::string& id, std::int64_t at) {
    sql("INSERT INTO agent_thread_trash (thread_id, trashed_at_utc_ms) VALUES ('" + id + "', " + std::to_string(at) +
        ")");
  }
  std::int64_t compressed(const std::string& id) {
    return count("SELECT COUNT(*) FROM agent_events WHERE thread_id = '" + id + "' AND typeof(content_json) = 'blob'");
  }
  void run() { run_workspace_upkeep(*lock, dir.path(), std::nullopt, env); }

  TempFolder dir;
  std::shared_ptr<WorkspaceStoreLock> lock;
  UpkeepEnvironment env;
  std::vector<UsageEvent> events;
};

TEST_F(UpkeepPassTest, HeldLockSkipsEverythingButTheInstallSweep) {
  int sweeps = 0;
  install_agent_host_services(AgentHostServices{[&](const std::filesystem::path&) { ++sweeps; }, {}});
  thread("t_old", 0);
  trash("t_old", 0);
  std::promise<void> holding;
  std::promise<void> release;
  std::thread holder([&] {
    lock->with([&](WorkspaceStore&) {
      holding.set_value();
      release.get_future().wait();
      return true;
    });
  });
  holding.get_future().wait();
  run();
  release.set_value();
  holder.join();
  EXPECT_EQ(sweeps, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_threads"), 1);
  // The marker is fresh: the next pass does not sweep again.
  run();
  EXPECT_EQ(sweeps, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_threads"), 0);
}

TEST_F(UpkeepPassTest, TrashGoesByAgeAndByTheSizeBudget) {
  struct Trashed {
    std::string id;
    std::int64_t days_ago;
    std::int64_t mib;
  };
  for (const auto& t : std::vector<Trashed>{{"t10", 10, 10}, {"t40", 40, 60}, {"t50", 50, 1}}) {
    thread(t.id, 0);
    events_of(t.id, static_cast<int>(t.mib * 16), 65536, 0);
    trash(t.id, kNow - t.days_ago * kDay);
  }
  run();
  EXPECT_EQ(text("SELECT group_concat(id) FROM agent_threads"), "t10");
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_events WHERE thread_id != 't10'"), 0);
  EXPECT_EQ(text("SELECT action_json || capability_json || object_ids_json || redacted_metadata_json || actor_id "
                 "FROM audit_events"),
            "\"AgentChatPurged\"\"Destructive\"[\"t50\",\"t40\"]{\"purged\":2}upkeep_actor");
  EXPECT_EQ(text("SELECT request_id FROM audit_events"), "agent_chat_purge_" + std::to_string(kNow));
}

TEST_F(UpkeepPassTest, RecentTrashOverTheBudgetLosesItsOldestFirst) {
  for (const auto& [id, at] :
       std::vector<std::pair<std::string, std::int64_t>>{{"early", kNow - kDay}, {"late", kNow - kDay + 1000}}) {
    thread(id, 0);
    events_of(id, 40 * 16, 65536, 0);
    trash(id, at);
  }
  run();
  EXPECT_EQ(text("SELECT group_concat(id) FROM agent_threads"), "late");
}

TEST_F(UpkeepPassTest, IdleChatsAreCompressedExceptTheirNewestEvents) {
  thread("idle", kNow - 31 * kDay);
  events_of("idle", 250, 2048, kNow - 31 * kDay);
  thread("recent", kNow - 29 * kDay);
  events_of("recent", 250, 2048, kNow - 29 * kDay);
  thread("short", kNow - 40 * kDay);
  events_of("short", 200, 2048, kNow - 40 * kDay);
  thread("busy", kNow - 40 * kDay);
  events_of("busy", 250, 2048, kNow - 40 * kDay);
  sql("INSERT INTO agent_events (id, thread_id, seq, kind, content_json, created_at_utc_ms) VALUES "
      "('busy_tool', 'busy', 900, 'tool', '{\"status\":\"running\"}', 0)");
  const std::string before = text("SELECT group_concat(content_json, '|') FROM agent_events WHERE thread_id = 'idle'");
  run();
  EXPECT_EQ(compressed("idle"), 50);
  EXPECT_EQ(compressed("recent"), 0);
  EXPECT_EQ(compressed("short"), 0);
  EXPECT_EQ(compressed("busy"), 0);
  // Every event still reads as the text it held.
  std::string after;
  lock->with([&](WorkspaceStore& s) {
    for (int i = 0; i < 250; ++i) {
      if (i > 0) after += "|";
      after += read_event_content(s.connection(), "idle_e" + std::to_string(i), "idle").value_or("<failed>");
    }
    return true;
  });
  EXPECT_EQ(after, before);
}

TEST_F(UpkeepPassTest, IncompressibleEventsStayTextAndTheRestIsCompressed) {
  thread("mixed", 0);
  events_of("mixed", 220, 2048, 0);
  // Two-byte characters that zstd cannot shrink below 64 KiB.
  sql("UPDATE agent_events SET content_json = (WITH RECURSIVE c(i, s) AS (SELECT 0, '' UNION ALL "
      "SELECT i + 1, s || char(128 + abs(random()) % 1900) FROM c WHERE i < 60000) SELECT s FROM c WHERE i = 60000) "
      "WHERE id = 'mixed_e0'");
  run();
  EXPECT_EQ(text("SELECT typeof(content_json) FROM agent_events WHERE id = 'mixed_e0'"), "text");
  EXPECT_EQ(compressed("mixed"), 19);
}

TEST_F(UpkeepPassTest, CompressionStopsAtTheThreadAndTimeBudgets) {
  for (int i = 0; i < 6; ++i) {
    thread("c" + std::to_string(i), i);
    events_of("c" + std::to_string(i), 210, 1100, 0);
  }
  run();
  int done = 0;
  for (int i = 0; i < 6; ++i) done += compressed("c" + std::to_string(i)) > 0 ? 1 : 0;
  EXPECT_EQ(done, 4);

  // A clock that moves 100 ms per look: two threads fit in 250 ms.
  SetUp();
  for (int i = 0; i < 6; ++i) {
    thread("c" + std::to_string(i), i);
    events_of("c" + std::to_string(i), 210, 1100, 0);
  }
  auto ticks = std::make_shared<int>(0);
  env.monotonic_clock = [ticks] { return std::chrono::steady_clock::time_point(milliseconds(100 * (*ticks)++)); };
  run();
  done = 0;
  for (int i = 0; i < 6; ++i) done += compressed("c" + std::to_string(i)) > 0 ? 1 : 0;
  EXPECT_EQ(done, 2);
}

TEST_F(UpkeepPassTest, SearchQueuesDrainInBatches) {
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO local_search_uncapped (id) SELECT i FROM n");
  sql("INSERT INTO local_search_unskipped (id) VALUES (5), (2000)");
  run();
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_uncapped") + count("SELECT COUNT(*) FROM local_search_unskipped"),
            1001 - 512);
  run();
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_uncapped") + count("SELECT COUNT(*) FROM local_search_unskipped"),
            0);
}

TEST_F(UpkeepPassTest, DailyReportsOnlyWhenDue) {
  run();
  EXPECT_TRUE(events.empty());
  env.daily_report_due = [] { return true; };
  sql("INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, push_state) "
      "VALUES ('op', 'w', 'k', '{}', " +
      std::to_string(kNow - 2 * 3600000) + ", 'pending')");
  run();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "formula_evaluated");
  EXPECT_EQ(events[0].properties.at(0), (std::pair<std::string, std::string>{"formulas", "0"}));
  EXPECT_EQ(events[1].name, "desktop_storage_daily");
  EXPECT_EQ(events[1].properties.at(0), (std::pair<std::string, std::string>{"outbox_age", "under_1d"}));
  EXPECT_EQ(events[1].properties.back(), (std::pair<std::string, std::string>{"tables", "0"}));
}

TEST_F(UpkeepPassTest, TheUpkeepThreadRunsPassesUntilTheStoreIsDropped) {
  auto passes = std::make_shared<std::atomic<int>>(0);
  env.daily_report_due = [passes] {
    ++*passes;
    return false;
  };
  thread("t_old", 0);
  trash("t_old", 0);
  std::thread upkeep =
      start_workspace_upkeep(lock, kLocalRetentionPolicy, dir.path(), workspace_upkeep_pass(env), milliseconds(5));
  while (passes->load() < 3) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_threads"), 0);
  lock.reset();  // the window drops the store; the thread ends
  upkeep.join();
  const int seen = passes->load();
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(passes->load(), seen);
}

TEST(UsageBuckets, CountsFallIntoTheirRanges) {
  struct Case {
    std::uint64_t count;
    std::string bucket;
  };
  for (const auto& c : std::vector<Case>{{0, "0"},
                                         {1, "1-10"},
                                         {10, "1-10"},
                                         {11, "11-100"},
                                         {1000, "101-1k"},
                                         {1001, "1k-10k"},
                                         {100000, "10k-100k"},
                                         {100001, "100k+"}}) {
    EXPECT_EQ(usage_count_bucket(c.count), c.bucket) << c.count;
  }
  EXPECT_EQ(content_digest("").size(), 71u);
}

}  // namespace
}  // namespace korvell::storage
