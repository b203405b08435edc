#include "storage/database/store_open_services.hpp"

#include <gtest/gtest.h>

#include "storage/database/running_runs.hpp"
#include "storage/database/workspace_opener.hpp"

namespace korvell::storage {
namespace {

class StoreOpenServicesTest : public ::testing::Test {
 protected:
  void TearDown() override { install_store_open_services({}); }
};

TEST_F(StoreOpenServicesTest, DateFunctionsExistOnEveryConnection) {
  auto store = open_in_memory_workspace_store();
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->connection().query_int64("SELECT korvell_date_part(0, 'year')").value_or(0), 1970);
  for (const char* call : {"korvell_date_trunc(0, 'month')", "korvell_period(0, 'month')"}) {
    EXPECT_TRUE(store->connection().query_optional_text(std::string("SELECT ") + call).has_value()) << call;
  }
}

TEST_F(StoreOpenServicesTest, InterruptedRunsAreRecoveredOrMarkedFailed) {
  std::vector<std::string> asked;
  StoreOpenServices services;
  services.recover_run = [&](WorkspaceStore&, const std::string& run_id) -> Result<void> {
    asked.push_back(run_id);
    if (run_id == "run_bad") return storage_failed();
    return {};
  };
  install_store_open_services(services);
  auto store = open_in_memory_workspace_store();
  ASSERT_TRUE(store.has_value());
  const std::string ws = store->workspace_id();
  ASSERT_TRUE(store->connection().exec(
      "INSERT INTO local_tables VALUES ('t1', '" + ws +
      "', 'T', 1, 1);"
      "INSERT INTO local_fields VALUES ('f1', 't1', 'k1', 'F1', '\"text\"', NULL, 0, 1, 1),"
      "('f2', 't1', 'k2', 'F2', '\"text\"', NULL, 1, 1, 1), ('f3', 't1', 'k3', 'F3', '\"text\"', NULL, 2, 1, 1);"
      "INSERT INTO run_job_queue VALUES ('run_ok', '" +
      ws +
      "', 't1', 'f1', 'r', 's', 'all', NULL, NULL, NULL, 0, 0,"
      " 'running', NULL, 1, 1, NULL), ('run_bad', '" +
      ws +
      "', 't1', 'f2', 'r', 's', 'all', NULL, NULL, NULL, 0, 0,"
      " 'running', NULL, 1, 1, NULL), ('run_mine', '" +
      ws +
      "', 't1', 'f3', 'r', 's', 'all', NULL, NULL, NULL, 0, 0,"
      " 'running', NULL, 1, 1, NULL);"));
  ASSERT_TRUE(store->claim_run("run_mine"));
  ASSERT_TRUE(recover_interrupted_runs(*store));
  EXPECT_EQ(asked, (std::vector<std::string>{"run_bad", "run_ok"}));
  EXPECT_EQ(
      store->connection().query_optional_text("SELECT status FROM run_job_queue WHERE run_id = 'run_bad'").value(),
      std::optional<std::string>("failed"));
  EXPECT_EQ(
      store->connection().query_optional_text("SELECT status FROM run_job_queue WHERE run_id = 'run_mine'").value(),
      std::optional<std::string>("running"));
}

}  // namespace
}  // namespace korvell::storage
