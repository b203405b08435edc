#include <gtest/gtest.h>

#include "storage/history/audit_forms.hpp"
#include "history_fixture.hpp"

namespace korvell::storage {
namespace {

AuditEvent import_event(const std::string& request) {
  AuditEvent e;
  e.actor_id = "user_1";
  e.workspace_id = "ws";
  e.capability = AuditCapability::Import;
  e.action = AuditAction::ImportApplied;
  e.decision = AuditDecision::Approved;
  e.request_id = request;
  e.created_at_utc_ms = 5;
  e.redacted_metadata = "{}";
  return e;
}

TEST(AuditForms, JsonFormRoundTripsAndRefusesRepeats) {
  AuditEvent e = import_event("skill_1");
  e.object_ids = {"t1"};
  e.commit_id = "c1";
  std::string text = audit_event_to_json(e);
  EXPECT_EQ(text, R"({"actor_id":"user_1","workspace_id":"ws","capability":"Import","action":"ImportApplied",)"
                  R"("object_ids":["t1"],"egress_fields":[],"approval_id":null,"decision":"Approved",)"
                  R"("request_id":"skill_1","commit_id":"c1","created_at_utc_ms":5,"redacted_metadata_json":"{}"})");
  auto back = audit_event_from_json(R"({"extra":1,)" + text.substr(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, e);
  EXPECT_FALSE(audit_event_from_json(R"({"actor_id":"a","actor_id":"b")" + text.substr(text.find(','))));
  std::string unknown = text;
  unknown.replace(unknown.find("\"Import\""), 8, "\"import\"");
  EXPECT_FALSE(audit_event_from_json(unknown));
}

TEST(AuditForms, ApprovedImportEventsOfOneRequest) {
  auto store = history_testing::memory_store();
  auto add = [&](const std::string& request) {
    AuditEvent e = import_event(request);
    e.workspace_id = store.workspace_id();
    ASSERT_TRUE(append_audit_event(store.connection(), e));
  };
  add("skill_a");
  add("skill_a");
  add("skill_b");
  auto two = approved_import_events_match(store, "skill_a", 2);
  ASSERT_TRUE(two);
  EXPECT_TRUE(*two);
  EXPECT_FALSE(*approved_import_events_match(store, "skill_a", 3));
  EXPECT_FALSE(*approved_import_events_match(store, "skill_none", 0));
}

}  // namespace
}  // namespace korvell::storage
