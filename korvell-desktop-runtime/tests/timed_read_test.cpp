#include <gtest/gtest.h>

#include "desktop_runtime/table/timed_read.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

using namespace std::chrono_literals;

// Counts far enough to outlast any short deadline.
constexpr std::string_view kSlowSql =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) SELECT COUNT(*) FROM n";

class TimedReadTest : public testing::EncryptedWorkspace {
 protected:
  TimedReadOutcome<std::int64_t> run(std::string_view sql, std::chrono::milliseconds deadline) {
    return with_store([&](storage::WorkspaceStore& store) {
      return run_read_with_deadline<std::int64_t>(
          store,
          [&](storage::WorkspaceStore& s, const std::string&) -> model::ModelResult<std::int64_t> {
            return storage::query_int(s.connection(), sql);
          },
          deadline);
    });
  }
};

TEST_F(TimedReadTest, FastReadReturnsItsValue) {
  auto outcome = run("SELECT 41 + 1", 5s);
  ASSERT_TRUE(std::holds_alternative<std::int64_t>(outcome));
  EXPECT_EQ(std::get<std::int64_t>(outcome), 42);
}

TEST_F(TimedReadTest, SlowReadTimesOutAndTheWorkspaceStaysUsable) {
  auto outcome = run(kSlowSql, 200ms);
  EXPECT_TRUE(std::holds_alternative<ReadTimedOut>(outcome));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tables"), 1);
}

TEST_F(TimedReadTest, FailingReadKeepsItsOwnError) {
  auto outcome = run("SELECT * FROM no_such_table", 5s);
  EXPECT_TRUE(std::holds_alternative<model::ModelError>(outcome));
}

TEST_F(TimedReadTest, ReadInsideATransactionIsNeverInterrupted) {
  auto outcome = with_store([&](storage::WorkspaceStore& store) {
    auto tx = store.begin_write();
    return run_read_with_deadline<std::int64_t>(
        store,
        [&](storage::WorkspaceStore& s, const std::string&) -> model::ModelResult<std::int64_t> {
          return storage::query_int(s.connection(),
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                                    "SELECT COUNT(*) FROM n");
        },
        1ms);
  });
  ASSERT_TRUE(std::holds_alternative<std::int64_t>(outcome));
  EXPECT_EQ(std::get<std::int64_t>(outcome), 300000);
}

}  // namespace
}  // namespace korvell::desktop_runtime
