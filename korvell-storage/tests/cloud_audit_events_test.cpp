#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "storage/cloud/audit_event_storage.hpp"
#include "storage/cloud/secret_markers.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

TEST(SecretMarkers, CoarseSubstringsInAsciiLowerCase) {
  struct Case {
    std::string text;
    bool secret;
  };
  std::vector<Case> cases = {
      {"Authorization: BEARER abc", true},
      {"the last word is bearer", false},
      {"API_KEY=1", true},
      {"the secretary called", true},
      {"{\"token\":\"x\"}", true},
      {"{\"token\" : \"x\"}", false},
      {"{\"refresh_token\":1}", true},
      {"key sk-abc", true},
      {"Basic dXNlcg==", true},
      {"PASSWÖRD", false},
      {"\xC3\x89SECRET", true},
      {"", false},
      {"plain text", false},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_secret_marker(c.text), c.secret) << c.text;
}

TEST(AuditNames, UnknownNamesListTheExpectedOnes) {
  EXPECT_EQ(parse_audit_capability("Destructive").value(), AuditCapability::Destructive);
  EXPECT_FALSE(parse_audit_capability("destructive").has_value());
  EXPECT_EQ(parse_audit_decision("Approved").value(), AuditDecision::Approved);
  EXPECT_EQ(parse_audit_action("Nope").error(),
            "unknown variant `Nope`, expected one of `CommitWritten`, `ProviderResultApplied`");
  EXPECT_EQ(parse_audit_decision("No").error(), "unknown variant `No`, expected `Approved`");
}

class AuditStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = open_in_memory_workspace_store();
    ASSERT_TRUE(made.has_value());
    store.emplace(std::move(*made));
  }
  AuditEvent event(std::string request) {
    AuditEvent e;
    e.actor_id = "actor_1";
    e.workspace_id = store->workspace_id();
    e.capability = AuditCapability::Sync;
    e.object_ids = {"t1"};
    e.request_id = std::move(request);
    e.created_at_utc_ms = 5;
    e.redacted_metadata = "{}";
    return e;
  }
  std::int64_t rows() { return store->connection().query_int64("SELECT COUNT(*) FROM audit_events").value(); }

  std::optional<WorkspaceStore> store;
};

TEST_F(AuditStorageTest, BatchesAreAllOrNothing) {
  EXPECT_TRUE(record_audit_batch(*store, {}));
  EXPECT_EQ(rows(), 0);
  auto stranger = event("r2");
  stranger.workspace_id = "ws_other";
  auto r = record_audit_batch(*store, {event("r1"), stranger, event("r3")});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is<ModelError::AuthorizationRevoked>());
  EXPECT_EQ(rows(), 0);
  auto bad_actor = event("r2");
  bad_actor.actor_id = "an actor";
  EXPECT_EQ(record_audit_batch(*store, {event("r1"), bad_actor}).error().message(), "invalid actor");
  ASSERT_TRUE(record_audit_batch(*store, {event("r1"), event("r2")}));
  EXPECT_EQ(rows(), 2);

  ASSERT_TRUE(store->connection().exec("BEGIN"));
  EXPECT_TRUE(record_audit_batch(*store, {event("r4")}).error().is<ModelError::StorageFailed>());
  ASSERT_TRUE(store->connection().exec("ROLLBACK"));
}

TEST_F(AuditStorageTest, RowsReadBackStrictly) {
  ASSERT_TRUE(record_workspace_audit_event(*store, event("r1")));
  auto stmt = store->connection()
                  .prepare("SELECT actor_id, workspace_id, capability_json, action_json, object_ids_json, "
                           "egress_fields_json, approval_id, decision_json, request_id, commit_id, "
                           "created_at_utc_ms, redacted_metadata_json FROM audit_events")
                  .value();
  ASSERT_TRUE(stmt.step().value());
  auto read = read_audit_event(stmt);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->capability, AuditCapability::Sync);
  EXPECT_EQ(read->object_ids, std::vector<std::string>{"t1"});
  EXPECT_EQ(read->request_id, "r1");
  EXPECT_FALSE(read->commit_id.has_value());

  ASSERT_TRUE(store->connection().exec("UPDATE audit_events SET action_json = '\"Teleported\"'"));
  auto again = store->connection().prepare("SELECT actor_id, workspace_id, capability_json, action_json, "
                                           "object_ids_json, egress_fields_json, approval_id, decision_json, "
                                           "request_id, commit_id, created_at_utc_ms, redacted_metadata_json "
                                           "FROM audit_events")
                   .value();
  ASSERT_TRUE(again.step().value());
  EXPECT_TRUE(read_audit_event(again).error().starts_with("unknown variant `Teleported`"));
}

TEST_F(AuditStorageTest, ServedWorkspacesRecordOnlyTheirOwnScope) {
  TempFolder dir;
  auto scope = test_scope();
  auto served = fresh_held_store(dir / "projects" / "ws_a.sqlite3", test_key(2)).value();
  ASSERT_TRUE(become_served_workspace(served, scope.workspace_id, scope.instance_id, scope));
  AuditEvent e = event("r1");
  e.workspace_id = "cloud_ws_1";
  EXPECT_TRUE(record_workspace_audit_event(served, e));
  e.workspace_id = "cloud_ws_2";
  EXPECT_TRUE(record_workspace_audit_event(served, e).error().is<ModelError::AuthorizationRevoked>());
}

}  // namespace
}  // namespace korvell::storage
