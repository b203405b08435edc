#include <gtest/gtest.h>

#include "storage/history/sync/outbox_status_counts.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

struct Row {
  const char* state;
  const char* commit;  // nullptr: none
  const char* error;   // nullptr: none
  std::int64_t created;
  const char* payload;
};

void insert(WorkspaceStore& store, const std::vector<Row>& rows) {
  int n = 0;
  for (const auto& r : rows) {
    auto stmt = store.connection().prepare(
        "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, local_commit_id, "
        "created_at_utc_ms, push_state, last_error_redacted) VALUES (?1, 'ws', ?1, ?2, ?3, ?4, ?5, ?6)");
    ASSERT_TRUE(stmt);
    std::string id = "op" + std::to_string(++n);
    ASSERT_TRUE(stmt->bind(1, std::string_view(id)));
    ASSERT_TRUE(stmt->bind(2, std::string_view(r.payload)));
    ASSERT_TRUE(r.commit ? stmt->bind(3, std::string_view(r.commit)) : stmt->bind_null(3));
    ASSERT_TRUE(stmt->bind(4, r.created));
    ASSERT_TRUE(stmt->bind(5, std::string_view(r.state)));
    ASSERT_TRUE(r.error ? stmt->bind(6, std::string_view(r.error)) : stmt->bind_null(6));
    ASSERT_TRUE(stmt->run());
  }
}

TEST(OutboxStatusCounts, CountsByStateAndHoldsBackQuarantinedCommits) {
  auto store = testing::memory_store();
  EXPECT_EQ(*outbox_status_counts(store), OutboxStatusCounts{});

  insert(store, {
                    {"acked", "c0", nullptr, 1, "{}"},
                    {"pending", "c1", nullptr, 50, "[1]"},
                    {"inflight", "c1", nullptr, 40, "[12]"},
                    {"failed", "c1", "timeout", 60, "[123]"},
                    // c2 is held back whole: its quarantined operation, a
                    // pending sibling and a failed one.
                    {"failed", "c2", "quarantined: schema", 10, "[1234]"},
                    {"pending", "c2", nullptr, 11, "[1]"},
                    {"failed", "c2", "timeout", 12, "[1]"},
                    // The marker is case-sensitive and only marks failed operations.
                    {"failed", nullptr, "Quarantined: x", 70, "{}"},
                    {"pending", "c3", "quarantined: stale", 80, "{}"},
                    {"pending", nullptr, nullptr, 90, "\"\xc3\xa9\""},
                });
  OutboxStatusCounts expected;
  expected.acked = 1;
  expected.pending = 3;  // c1, c3 and the one without a commit
  expected.inflight = 1;
  expected.failed = 2;
  expected.quarantined = 3;
  expected.pending_bytes = 3 + 2 + 4;  // octets, not characters
  expected.inflight_bytes = 4;
  expected.failed_bytes = 5 + 2;
  expected.oldest_unacked_created_at_utc_ms = 40;  // the held-back ones are older but not counted
  EXPECT_EQ(*outbox_status_counts(store), expected);
}

TEST(OutboxStatusCounts, OnlyAcknowledgedOperationsHaveNoOldest) {
  auto store = testing::memory_store();
  insert(store, {{"acked", "c0", nullptr, 1, "{}"}, {"acked", "c1", nullptr, 2, "{}"}});
  auto counts = outbox_status_counts(store);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->acked, 2u);
  EXPECT_FALSE(counts->oldest_unacked_created_at_utc_ms);
}

}  // namespace
}  // namespace korvell::storage
