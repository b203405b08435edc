#include "storage/database/workspace_store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "storage/database/running_runs.hpp"
#include "storage/database/workspace_opener.hpp"

namespace korvell::storage {
namespace {

WorkspaceStore memory_store() {
  auto store = open_in_memory_workspace_store();
  EXPECT_TRUE(store.has_value());
  return std::move(*store);
}

std::int64_t metadata_rows(WorkspaceStore& store) {
  return store.connection().query_int64("SELECT COUNT(*) FROM storage_metadata").value_or(-1);
}

TEST(WorkspaceStore, WritesCommitOrRollBack) {
  auto store = memory_store();
  auto ok = store.write([&]() -> Result<int> {
    if (auto r = store.connection().exec("INSERT INTO storage_metadata VALUES ('a', '1')"); !r) {
      return std::unexpected(r.error());
    }
    return 1;
  });
  ASSERT_TRUE(ok.has_value());
  auto failed = store.write([&]() -> Result<int> {
    (void)store.connection().exec("INSERT INTO storage_metadata VALUES ('b', '2')");
    return storage_failed();
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(metadata_rows(store), 1);
  EXPECT_FALSE(store.connection().in_transaction());
}

TEST(WorkspaceStore, NestedWritesJoinTheOpenTransaction) {
  auto store = memory_store();
  auto outer = store.begin_write();
  ASSERT_TRUE(outer.has_value());
  EXPECT_TRUE(outer->owns_transaction());
  {
    auto inner = store.begin_write();
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(inner->owns_transaction());
    ASSERT_TRUE(store.connection().exec("INSERT INTO storage_metadata VALUES ('a', '1')"));
    ASSERT_TRUE(inner->commit());
    EXPECT_TRUE(store.connection().in_transaction());
  }
  outer->rollback();
  EXPECT_EQ(metadata_rows(store), 0);
}

TEST(WorkspaceStore, StatementCacheReusesAndAllowsNestedUse) {
  auto store = memory_store();
  auto& c = store.connection();
  for (int i = 0; i < 40; ++i) {
    auto stmt = c.cached("SELECT ?1 + " + std::to_string(i % 20));
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE((*stmt)->bind(1, std::int64_t{1}));
    ASSERT_TRUE((*stmt)->step().value());
    EXPECT_EQ((*stmt)->column_int64(0), 1 + i % 20);
  }
  auto first = c.cached("SELECT 7");
  auto second = c.cached("SELECT 7");  // the cached one is in use: a fresh statement
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_NE((*first)->handle(), (*second)->handle());
}

TEST(WorkspaceStore, ClaimedRunsAreReleasedWithTheStore) {
  {
    auto store = memory_store();
    EXPECT_TRUE(store.claim_run("run_a"));
    EXPECT_TRUE(is_running_run("run_a"));
    auto other = memory_store();
    EXPECT_FALSE(other.claim_run("run_a"));
  }
  EXPECT_FALSE(is_running_run("run_a"));
}

TEST(WorkspaceStore, SecondBorrowOfTheCountMemoStopsTheProcess) {
  auto store = memory_store();
  auto first = store.count_memo();
  EXPECT_DEATH({ auto second = store.count_memo(); }, "borrowed twice");
}

TEST(WorkspaceStoreLock, PoisonedLockRefusesLaterCalls) {
  WorkspaceStoreLock lock(memory_store());
  EXPECT_EQ(lock.with([](WorkspaceStore& s) { return s.workspace_id().size(); }), std::optional<std::size_t>(35));
  EXPECT_THROW(lock.with([](WorkspaceStore&) -> int { throw std::runtime_error("holder failed"); }),
               std::runtime_error);
  EXPECT_TRUE(lock.is_poisoned());
  EXPECT_FALSE(lock.with([](WorkspaceStore&) { return 1; }).has_value());
}

TEST(WorkspaceStoreLock, TryWithGivesUpWhileHeld) {
  WorkspaceStoreLock lock(memory_store());
  auto inner = lock.with([&](WorkspaceStore&) { return lock.try_with([](WorkspaceStore&) { return 1; }); });
  ASSERT_TRUE(inner.has_value());
  EXPECT_FALSE(inner->has_value());
}

}  // namespace
}  // namespace korvell::storage
