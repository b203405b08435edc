#include <gtest/gtest.h>

#include <functional>

#include "cloud_fixtures.hpp"
#include "storage/agents/secret_markers.hpp"
#include "storage/history/audit_event_storage.hpp"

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

TEST(AuditNames, EveryStoredNameReadsBackAndOthersListTheExpectedOnes) {
  ASSERT_EQ(audit_capability_names().size(), 12u);
  ASSERT_EQ(audit_action_names().size(), 29u);
  ASSERT_EQ(audit_decision_names().size(), 4u);
  for (std::size_t i = 0; i < audit_capability_names().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(parse_audit_capability(audit_capability_names()[i]).value()), i);
  }
  for (std::size_t i = 0; i < audit_action_names().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(parse_audit_action(audit_action_names()[i]).value()), i);
  }
  for (std::size_t i = 0; i < audit_decision_names().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(parse_audit_decision(audit_decision_names()[i]).value()), i);
  }
  EXPECT_EQ(audit_action_name(AuditAction::CloudSeedRequested), "CloudSeedRequested");
  EXPECT_EQ(audit_action_name(AuditAction::AgentChatPurged), "AgentChatPurged");
  EXPECT_FALSE(parse_audit_capability("destructive").has_value());
  EXPECT_EQ(parse_audit_decision("No").error(),
            "unknown variant `No`, expected one of `Approved`, `Denied`, `AutoApproved`, `Failed`");
  EXPECT_TRUE(parse_audit_action("Nope").error().starts_with(
      "unknown variant `Nope`, expected one of `ImportPreviewed`, `ImportApplied`"));
}

AuditEvent valid_event() {
  AuditEvent e;
  e.actor_id = "actor_1";
  e.workspace_id = "ws_1";
  e.request_id = "req_1";
  e.created_at_utc_ms = 1;
  e.redacted_metadata = "{}";
  return e;
}

TEST(AuditEventChecks, EachMemberIsCheckedInOrder) {
  struct Case {
    std::string name;
    std::function<void(AuditEvent&)> change;
    std::string error;  // empty: accepted
  };
  const std::vector<std::string> ids64(64, "id");
  const std::string meta4096 = "{\"k\":\"" + std::string(4096 - 8, 'a') + "\"}";
  std::vector<Case> cases = {
      {"valid", [](AuditEvent&) {}, ""},
      {"blank actor", [](AuditEvent& e) { e.actor_id = " \t"; }, "actor cannot be empty"},
      {"blank workspace", [](AuditEvent& e) { e.workspace_id = ""; }, "workspace cannot be empty"},
      {"blank request", [](AuditEvent& e) { e.request_id = " "; }, "request cannot be empty"},
      {"request with hyphen", [](AuditEvent& e) { e.request_id = "req-1"; }, "invalid request"},
      {"approval with hyphen", [](AuditEvent& e) { e.approval_id = "ap-1"; }, "invalid audit reference"},
      {"commit of 129 bytes", [](AuditEvent& e) { e.commit_id = std::string(129, 'c'); }, "invalid audit reference"},
      {"64 objects", [&](AuditEvent& e) { e.object_ids = ids64; }, ""},
      {"65 objects",
       [&](AuditEvent& e) {
         e.object_ids = ids64;
         e.object_ids.push_back("x");
       },
       "invalid audit object"},
      {"bad object", [](AuditEvent& e) { e.object_ids = {"a b"}; }, "invalid audit object"},
      {"bad egress", [](AuditEvent& e) { e.egress_fields = {""}; }, "invalid audit egress field"},
      {"metadata of 4096 bytes", [&](AuditEvent& e) { e.redacted_metadata = meta4096; }, ""},
      {"metadata of 4097 bytes", [&](AuditEvent& e) { e.redacted_metadata = meta4096 + " "; },
       "invalid audit metadata"},
      {"metadata array", [](AuditEvent& e) { e.redacted_metadata = "[]"; }, "invalid audit metadata"},
      {"metadata string", [](AuditEvent& e) { e.redacted_metadata = "\"x\""; }, "invalid audit metadata"},
      {"second value", [](AuditEvent& e) { e.redacted_metadata = "{} {}"; }, "invalid audit metadata"},
      {"key max_tokens", [](AuditEvent& e) { e.redacted_metadata = "{\"max_tokens\":1}"; }, "invalid audit metadata"},
      {"nested Secret", [](AuditEvent& e) { e.redacted_metadata = "{\"a\":[[\"my SeCrEt\"]]}"; },
       "invalid audit metadata"},
      {"bearer value", [](AuditEvent& e) { e.redacted_metadata = "{\"h\":\"Bearer abc\"}"; }, "invalid audit metadata"},
      {"numbers and booleans", [](AuditEvent& e) { e.redacted_metadata = "{\"n\":1,\"b\":true,\"z\":null}"; }, ""},
      {"time 0", [](AuditEvent& e) { e.created_at_utc_ms = 0; }, "invalid utc timestamp millis"},
  };
  for (const auto& c : cases) {
    AuditEvent e = valid_event();
    c.change(e);
    auto r = validate_audit_event(e);
    EXPECT_EQ(r ? std::string() : r.error().message(), c.error) << c.name;
  }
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
                  .prepare(
                      "SELECT actor_id, workspace_id, capability_json, action_json, object_ids_json, "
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
  auto again = store->connection()
                   .prepare(
                       "SELECT actor_id, workspace_id, capability_json, action_json, "
                       "object_ids_json, egress_fields_json, approval_id, decision_json, "
                       "request_id, commit_id, created_at_utc_ms, redacted_metadata_json "
                       "FROM audit_events")
                   .value();
  ASSERT_TRUE(again.step().value());
  EXPECT_TRUE(read_audit_event(again).error().starts_with("unknown variant `Teleported`"));
}

TEST_F(AuditStorageTest, EmptyListsAreStoredAsEmptyArraysAndNamesQuoted) {
  AuditEvent e = event("r1");
  e.object_ids.clear();
  e.capability = AuditCapability::TableTransform;
  ASSERT_TRUE(append_audit_event(store->connection(), e));
  EXPECT_EQ(store->connection()
                .query_int64("SELECT COUNT(*) FROM audit_events WHERE object_ids_json = '[]' AND "
                             "egress_fields_json = '[]' AND capability_json = '\"TableTransform\"'")
                .value(),
            1);
  EXPECT_EQ(store->connection()
                .query_int64("SELECT COUNT(*) FROM audit_events WHERE capability_json = 'TableTransform'")
                .value(),
            0);
}

TEST_F(AuditStorageTest, CloudBoundWorkspacesRecordOnlyTheirOwnScopeAsACache) {
  TempFolder dir;
  auto scope = test_scope();
  auto served = fresh_held_store(dir / "projects" / "ws_a.sqlite3", test_key(2)).value();
  ASSERT_TRUE(become_served_workspace(served, scope.workspace_id, scope.instance_id, scope));
  AuditEvent e = event("r1");
  e.workspace_id = "cloud_ws_1";
  // The device holds no cache of the cloud copy: scoped events are refused,
  // the unscoped append is not.
  for (auto mode : {DataMode::LocalOnly, DataMode::CloudPrimary}) {
    ASSERT_TRUE(set_workspace_data_mode(served, scope.workspace_id, mode));
    EXPECT_TRUE(record_workspace_audit_event(served, e).error().is<ModelError::AuthorizationRevoked>());
    EXPECT_TRUE(append_scoped_audit_event(served.connection(), e).error().is<ModelError::AuthorizationRevoked>());
  }
  EXPECT_TRUE(append_audit_event(served.connection(), e));
  ASSERT_TRUE(set_workspace_data_mode(served, scope.workspace_id, DataMode::LocalCache));
  EXPECT_TRUE(record_workspace_audit_event(served, e));
  // A cloud workspace id with a hyphen passes under its scope.
  auto hyphen_scope = test_scope("cloud-ws-2");
  auto other = fresh_held_store(dir / "projects" / "ws_b.sqlite3", test_key(3)).value();
  ASSERT_TRUE(become_served_workspace(other, hyphen_scope.workspace_id, hyphen_scope.instance_id, hyphen_scope));
  ASSERT_TRUE(set_workspace_data_mode(other, hyphen_scope.workspace_id, DataMode::LocalCache));
  e.workspace_id = "cloud-ws-2";
  EXPECT_TRUE(append_scoped_audit_event(other.connection(), e));
  e.workspace_id = "cloud_ws_1";
  EXPECT_TRUE(record_workspace_audit_event(served, e));
  EXPECT_TRUE(append_scoped_audit_event(other.connection(), e).error().is<ModelError::AuthorizationRevoked>());
  // Without a scope the workspace id must be a local identifier.
  e.workspace_id = "ws-x";
  EXPECT_EQ(append_scoped_audit_event(store->connection(), e).error().message(), "invalid workspace");
}

}  // namespace
}  // namespace korvell::storage
