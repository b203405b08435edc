#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/history/change.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using testing::count_rows;
using testing::make_table;
using testing::memory_store;
using testing::text_of;

ChangeSpec rename_spec(const std::string& table_id) {
  CommitScope scope;
  scope.table_ids = {table_id};
  return ChangeSpec{"Rename table", CommitKind::TableRenamed, scope, {}};
}

Result<void> rename_in(Change& change, const std::string& table_id, const std::string& name) {
  return run_sql(change.connection(), "UPDATE local_tables SET name = ?1 WHERE id = ?2", name, table_id);
}

// A refusal at any step before the transaction finishes leaves neither the
// change nor its commit behind, and the steps after it never run.
TEST(ChangeProtocol, RefusedStepsLeaveNothingBehind) {
  auto store = memory_store();
  auto plan = make_table(store, "Leads");
  auto commits = count_rows(store, "SELECT COUNT(*) FROM commits");
  struct Case {
    const char* name;
    bool fail_arguments;
    bool fail_state;
    bool fail_write;
    bool fail_sync;
  };
  std::vector<Case> cases = {{"arguments", true, false, false, false},
                             {"state", false, true, false, false},
                             {"write", false, false, true, false},
                             {"sync", false, false, false, true}};
  for (const auto& c : cases) {
    std::vector<std::string> steps;
    auto r = run_change(store, rename_spec(plan.id),
                        {.check_arguments = [&]() -> Result<void> {
                           steps.push_back("arguments");
                           if (c.fail_arguments) return invalid_value("arguments");
                           return {};
                         },
                         .check_state = [&](const CommitRecord&) -> Result<void> {
                           steps.push_back("state");
                           if (c.fail_state) return invalid_value("state");
                           return {};
                         },
                         .write = [&](Change& change) -> Result<void> {
                           steps.push_back("write");
                           if (auto ok = rename_in(change, plan.id, "Renamed"); !ok) return ok;
                           change.queue_sync([&]() -> Result<void> {
                             steps.push_back("sync");
                             if (c.fail_sync) return invalid_value("sync");
                             return {};
                           });
                           if (c.fail_write) return invalid_value("write");
                           return {};
                         }});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{c.name}));
    EXPECT_EQ(steps.back(), c.name);
    EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), commits) << c.name;
    EXPECT_EQ(text_of(store, "SELECT name FROM local_tables WHERE id = '" + plan.id + "'"), "Leads") << c.name;
  }
}

// The commit row is written before the sync steps run, and the written commit
// comes back.
TEST(ChangeProtocol, SyncStepsSeeTheCommitRow) {
  auto store = memory_store();
  auto plan = make_table(store, "Leads");
  auto commits = count_rows(store, "SELECT COUNT(*) FROM commits");
  std::int64_t seen = -1;
  auto r = run_change(store, rename_spec(plan.id), {.write = [&](Change& change) -> Result<void> {
                        if (auto ok = rename_in(change, plan.id, "Renamed"); !ok) return ok;
                        change.queue_sync([&]() -> Result<void> {
                          seen =
                              count_rows(store, "SELECT COUNT(*) FROM commits WHERE id = '" + change.commit().id + "'");
                          return {};
                        });
                        return {};
                      }});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), commits + 1);
  EXPECT_EQ(text_of(store, "SELECT message FROM commits WHERE id = '" + r->id + "'"), "Rename table");
  EXPECT_EQ(text_of(store, "SELECT name FROM local_tables WHERE id = '" + plan.id + "'"), "Renamed");
}

}  // namespace
}  // namespace korvell::storage
