// The schema at the latest version: keys, cascades, checks and triggers.
#include <gtest/gtest.h>

#include "storage/database/workspace_opener.hpp"
#include "storage/history/sync/sync_state.hpp"

namespace korvell::storage {
namespace {

class WorkspaceSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_in_memory_workspace_store();
    ASSERT_TRUE(opened.has_value());
    store.emplace(std::move(*opened));
    ws = store->workspace_id();
    ASSERT_EQ(run("INSERT INTO local_tables VALUES ('t1', '" + ws +
                  "', 'T', 1, 1);"
                  "INSERT INTO local_fields VALUES ('f1', 't1', 'k1', 'F1', '\"text\"', NULL, 0, 1, 1);"
                  "INSERT INTO local_records VALUES ('r1', 't1', 0, 1, 1), ('r2', 't1', 1, 1, 1);"
                  "INSERT INTO local_table_views VALUES ('v1', 't1', 'Default', 1, '{}', '{}', 1, 1);"),
              "ok");
  }

  // "ok", or the engine's message for a refused statement.
  std::string run(const std::string& sql) {
    auto r = store->connection().exec(sql);
    return r ? "ok" : store->connection().last_error_message();
  }
  std::int64_t count(const std::string& sql) { return store->connection().query_int64(sql).value_or(-1); }

  void expect_refused(const std::string& sql, const std::string& message = "") {
    std::string result = run(sql);
    EXPECT_NE(result, "ok") << sql;
    if (!message.empty()) {
      EXPECT_NE(result.find(message), std::string::npos) << result;
    }
  }

  std::optional<WorkspaceStore> store;
  std::string ws;
};

TEST_F(WorkspaceSchemaTest, CommitHistoryKeys) {
  ASSERT_EQ(run("INSERT INTO commits (id, workspace_id, parent_id, actor_id, message, changed_object_ids_json, "
                "created_at_utc_ms, schema_version, source_json, short_id) VALUES "
                "('c1', 'w', NULL, 'a', 'm', '[]', 1, 62, '\"desktop\"', NULL), "
                "('c2', 'w', 'c1', 'a', 'm', '[]', 2, 62, '\"desktop\"', NULL), "
                "('c3', 'w', 'c2', 'a', 'm', '[]', 3, 62, '\"desktop\"', 'abc1234');"
                "INSERT INTO commit_list_metadata VALUES ('c3', 'w', 3, 'manual_edit_batch', NULL, 'primary');"
                "INSERT INTO commit_table_scope VALUES ('w', 'c3', 't1');"),
            "ok");
  expect_refused("DELETE FROM commits WHERE id = 'c1'", "FOREIGN KEY");
  expect_refused("UPDATE commits SET short_id = 'abc1234' WHERE id = 'c2'", "UNIQUE");
  ASSERT_EQ(run("DELETE FROM commits WHERE id = 'c3'"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commit_list_metadata"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commit_table_scope"), 0);
  expect_refused("INSERT INTO commit_list_metadata VALUES ('c2', 'w', 2, 'manual_edit_batch', NULL, 'forever')");

  ASSERT_EQ(run("INSERT INTO vc_snapshot_manifests VALUES ('w', 'm1', 'c1', 't1', 'h', '{}', 0, 0, 1);"
                "INSERT INTO vc_snapshot_pins VALUES ('w', 'm1', 1);"
                "DELETE FROM vc_snapshot_manifests;"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM vc_snapshot_pins"), 0);
  expect_refused("INSERT INTO vc_snapshot_chunks VALUES ('w', 'h', x'00', x'0001', 1, 'plain', 't1', 1)", "CHECK");
}

TEST_F(WorkspaceSchemaTest, TableDeletionCascades) {
  ASSERT_EQ(run("INSERT INTO local_record_data VALUES ('r1', 't1', jsonb('{}'), 1);"
                "INSERT INTO local_table_stats VALUES ('t1', 2, 2, 1);"
                "INSERT INTO local_view_columns VALUES ('t1', 'v1', 'f1', 100, 1, 0, 1);"
                "INSERT INTO local_interfaces VALUES ('i1', 'w', 't1', NULL, 'I', '{}', 1, 1);"),
            "ok");
  expect_refused("INSERT INTO local_table_views VALUES ('v2', 't1', 'Other', 1, '{}', '{}', 1, 1)", "UNIQUE");
  expect_refused("UPDATE local_records SET position = 0 WHERE id = 'r2'", "UNIQUE");
  ASSERT_EQ(run("DELETE FROM local_fields WHERE id = 'f1'"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_view_columns"), 0);
  ASSERT_EQ(run("DELETE FROM local_tables WHERE id = 't1'"), "ok");
  for (const char* table :
       {"local_records", "local_record_data", "local_table_stats", "local_table_views", "local_interfaces"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
}

TEST_F(WorkspaceSchemaTest, RecordValuesNeedTheSearchWriteMarker) {
  const std::string kOwnerMessage = "record fields are written only through the search index owner";
  ASSERT_EQ(run("INSERT INTO local_record_data VALUES ('r1', 't1', jsonb('{}'), 1)"), "ok");
  ASSERT_EQ(run("UPDATE local_record_data SET updated_at_utc_ms = 2"), "ok");
  expect_refused("UPDATE local_record_data SET fields = jsonb('{\"f1\":\"x\"}')", kOwnerMessage);
  expect_refused("INSERT INTO local_record_data VALUES ('r2', 't1', jsonb('{\"f1\":\"x\"}'), 1)", kOwnerMessage);
  ASSERT_EQ(run("INSERT INTO local_search_write_owner VALUES (1);"
                "UPDATE local_record_data SET fields = jsonb('{\"f1\":\"x\"}');"),
            "ok");
  expect_refused("INSERT INTO local_search_field_slots (table_id, field_id, slot) VALUES ('t1', 'f9', 1024)", "CHECK");
}

TEST_F(WorkspaceSchemaTest, DeletedRecordsLeaveNoSearchEntries) {
  // Each cell is indexed as the writer would index it; deleting the record
  // must remove exactly those entries from the contentless index.
  std::string long_text(3000, 'q');
  std::string big_array = "[" + std::string(600, '1') + "]";
  ASSERT_EQ(run("INSERT INTO local_search_write_owner VALUES (1);"
                "INSERT INTO local_search_field_slots (table_id, field_id, slot) VALUES ('t1', 'f1', 0), "
                "('t1', 'f2', 1), ('t1', 'f3', 2);"
                "INSERT INTO local_record_data VALUES ('r1', 't1', jsonb(json_object('f1', 'short words', 'f2', '" +
                long_text + "', 'f3', '" + big_array + "')), 1);"),
            "ok");
  std::int64_t rowid = count("SELECT rowid FROM local_record_data WHERE record_id = 'r1'");
  ASSERT_EQ(run("INSERT INTO local_search_cells_fts(rowid, v) VALUES (" + std::to_string(rowid * 1024) +
                ", 'short words' || char(31, 31)), (" + std::to_string(rowid * 1024 + 1) + ", '" +
                long_text.substr(0, 2048) + "' || char(31, 31))"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_cells_fts WHERE local_search_cells_fts MATCH 'wor'"), 1);
  ASSERT_EQ(run("DELETE FROM local_record_data WHERE record_id = 'r1'"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_cells_vocab"), 0);
}

TEST_F(WorkspaceSchemaTest, DirtyListsKeysAndLinks) {
  ASSERT_EQ(run("INSERT INTO local_search_write_owner VALUES (1);"
                "INSERT INTO local_record_data VALUES ('r1', 't1', jsonb('{\"f1\":\"a\"}'), 1);"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_dedupe_dirty"), 0);
  ASSERT_EQ(run("INSERT INTO local_table_dedupe VALUES ('t1', '{}', 0, NULL);"
                "UPDATE local_record_data SET fields = jsonb('{\"f1\":\"b\"}');"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_dedupe_dirty"), 0);
  ASSERT_EQ(run("UPDATE local_table_dedupe SET enabled = 1;"
                "INSERT INTO local_match_fields VALUES ('t1', 'f1', NULL);"
                "UPDATE local_record_data SET fields = jsonb('{\"f1\":\"c\"}');"
                "INSERT INTO local_dedupe_keys VALUES ('t1', 'k', 'r1');"
                "INSERT INTO local_match_keys VALUES ('t1', 'f1', 'k', 'r1');"
                "INSERT INTO table_row_links VALUES ('w', 't1', 'f1', 'r2', 'i1', 't1', 'r1', 1);"
                "INSERT INTO table_row_links VALUES ('w', 't1', 'f1', 'r1', 'i2', 't1', 'r2', 1);"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_dedupe_dirty"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_match_dirty"), 1);
  ASSERT_EQ(run("DELETE FROM local_records WHERE id = 'r1'"), "ok");
  for (const char* table :
       {"local_dedupe_keys", "local_dedupe_dirty", "local_match_keys", "local_match_dirty", "table_row_links"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
}

TEST_F(WorkspaceSchemaTest, RunQueueGuards) {
  auto run_row = [&](const std::string& id, const std::string& status, const std::string& finished,
                     const std::string& reason) {
    return "INSERT INTO run_job_queue VALUES ('" + id + "', '" + ws +
           "', 't1', 'f1', 'rf', 'sf', 'all', NULL, NULL, "
           "NULL, 0, 1, '" +
           status + "', " + reason + ", 1, 1, " + finished + ")";
  };
  ASSERT_EQ(run(run_row("run1", "running", "NULL", "NULL")), "ok");
  expect_refused(run_row("run2", "running", "NULL", "NULL"), "UNIQUE");
  expect_refused("INSERT INTO run_job_queue_items VALUES ('run1', 0, 'r_missing', 'fp', 0, 'queued', 1, 1)",
                 "run item record table mismatch");
  ASSERT_EQ(run("INSERT INTO run_job_queue_items VALUES ('run1', 0, 'r1', 'fp', 0, 'queued', 1, 1)"), "ok");
  expect_refused("DELETE FROM run_job_queue_items", "run snapshot is immutable");
  expect_refused("UPDATE run_job_queue_items SET status = 'succeeded'", "invalid run item status transition");
  expect_refused("UPDATE run_job_queue SET total_items = 5", "run identity is immutable");
  ASSERT_EQ(run("UPDATE run_job_queue SET status = 'succeeded', finished_at_utc_ms = 2"), "ok");
  expect_refused("UPDATE run_job_queue SET status = 'running', finished_at_utc_ms = NULL",
                 "invalid run status transition");
  expect_refused(run_row("run3", "planned", "NULL", "NULL")
                     .replace(run_row("run3", "planned", "NULL", "NULL").find("'t1'"), 4, "'t9'"),
                 "run table tenant mismatch");
  ASSERT_EQ(run("DELETE FROM run_job_queue WHERE run_id = 'run1'"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM run_job_queue_items"), 0);
}

TEST_F(WorkspaceSchemaTest, AutoRunGrantChecks) {
  auto grant = [&](int rows_per_batch, int rows_per_day, const std::string& view) {
    return "INSERT INTO table_auto_run_grants (table_id, workspace_id, grant_id, generation, view_id, field_ids_json, "
           "max_rows_per_batch, max_credits_per_batch, max_rows_per_day, max_credits_per_day, expires_at_utc_ms, "
           "state, refusal_reason, view_filter_hash, field_config_hashes_json, enabled_by, enabled_at_utc_ms) "
           "VALUES ('t1', '" +
           ws + "', 'g', 1, '" + view + "', '[]', " + std::to_string(rows_per_batch) + ", 0, " +
           std::to_string(rows_per_day) + ", 0, 1, 'active', NULL, '" + std::string(64, 'a') + "', '{}', 'u', 1)";
  };
  expect_refused(grant(10, 5, "v1"), "CHECK");
  expect_refused(grant(10, 50, "v_other"), "auto-run view or table outside its workspace");
  EXPECT_EQ(run(grant(10, 50, "v1")), "ok");
}

TEST_F(WorkspaceSchemaTest, SyncAndWorkspaceTables) {
  EXPECT_FALSE(cloud_head_operation_id(store->connection()).value().has_value());
  ASSERT_EQ(run("INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, "
                "push_state) VALUES ('o1', 'w', 'k', '{}', 1, 'pending')"),
            "ok");
  expect_refused(
      "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, "
      "push_state) VALUES ('o2', 'w', 'k', '{}', 1, 'pending')",
      "UNIQUE");
  ASSERT_EQ(run("INSERT INTO users VALUES ('u1', 'U', NULL, 1);"
                "INSERT INTO memberships VALUES ('u1', '" +
                ws + "', 'owner');"),
            "ok");
  expect_refused("INSERT INTO memberships VALUES ('u1', '" + ws + "', 'analyst')", "memberships_role_check");
  ASSERT_EQ(run("DELETE FROM workspaces"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM memberships"), 0);
}

TEST_F(WorkspaceSchemaTest, IntegrationLimits) {
  auto credential = [&](int i) {
    return "INSERT INTO provider_credential (id, workspace_id, provider_id, name, secret_nonce, secret_ciphertext, "
           "created_at_utc_ms, updated_at_utc_ms) VALUES ('c" +
           std::to_string(i) + "', '" + ws + "', 'p', 'n" + std::to_string(i) + "', zeroblob(12), zeroblob(16), 1, 1)";
  };
  for (int i = 0; i < 100; ++i) ASSERT_EQ(run(credential(i)), "ok") << i;
  expect_refused(credential(100), "provider credential limit");
  ASSERT_EQ(run("INSERT INTO custom_http_key_origin VALUES ('c1', 'https://a.example');"
                "DELETE FROM provider_credential WHERE id = 'c1';"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_http_key_origin"), 0);

  auto method = [&](int i) {
    return "INSERT INTO custom_http_methods VALUES ('" + ws + "', 'm" + std::to_string(i) + "', 'L', '{}', 1, 1)";
  };
  for (int i = 0; i < 100; ++i) ASSERT_EQ(run(method(i)), "ok");
  expect_refused(method(100), "custom http method limit");

  ASSERT_EQ(run("INSERT INTO kit_instances VALUES ('ki', 't1', 'k', 1, '{}', 1, 1);"
                "INSERT INTO kit_instance_fields VALUES ('f1', 'ki', 's1');"
                "DELETE FROM local_fields WHERE id = 'f1';"),
            "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM kit_instance_fields"), 0);
  expect_refused("INSERT INTO cloud_list_import_mirrors VALUES ('run', 'job', 'intent', 'subj', '" + ws +
                     "', 't1', 'p', 'op', 'fp_" + std::string(63, 'a') + "A', '[]', 'f', '{}', 0, 1, 1)",
                 "CHECK");
}

TEST_F(WorkspaceSchemaTest, AgentRecords) {
  ASSERT_EQ(run("INSERT INTO agent_threads VALUES ('th', 'w', 'codex', NULL, 'T', 'active', '{}', 1, 1);"
                "INSERT INTO agent_events VALUES ('e1', 'th', 0, 'permission', NULL, '{}', NULL, 1);"
                "INSERT INTO agent_thread_cache VALUES ('th', 'w', 'T', '', NULL, 1);"
                "INSERT INTO agent_thread_trash VALUES ('th', 1);"),
            "ok");
  const std::string permission =
      "INSERT INTO agent_permission_records (id, thread_id, permission_event_id, workspace_id, provider_kind, "
      "capability, target_resource_json, request_summary, policy, decision, created_at_utc_ms, resume_session_grant) "
      "VALUES ('p1', 'th', 'e1', 'w', 'codex', 'c', '{}', 's', 'ask', ";
  expect_refused(permission + "'denied', 1, 1)", "CHECK");
  ASSERT_EQ(run(permission + "'approved', 1, 1)"), "ok");
  ASSERT_EQ(run("DELETE FROM agent_threads"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_events") + count("SELECT COUNT(*) FROM agent_permission_records") +
                count("SELECT COUNT(*) FROM agent_thread_trash"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_thread_cache"), 1);

  auto approval = [](const std::string& id, const std::string& kind) {
    return "INSERT INTO agent_approval_requests (id, workspace_id, requester_actor, tool_key, capability, summary, "
           "status, created_at_utc_ms, kind, preview_fingerprint) VALUES ('" +
           id +
           "', 'w', 'a', 't', 'c', 's', "
           "'pending', 1, '" +
           kind + "', 'fp')";
  };
  ASSERT_EQ(run(approval("a1", "provider_run")), "ok");
  expect_refused(approval("a2", "provider_run"), "UNIQUE");
  EXPECT_EQ(run(approval("a3", "agent_request")), "ok");

  auto memory = [](const std::string& id) {
    return "INSERT INTO memories (id, instance_id, scope, subject_kind, key, value, source, confirmed, "
           "updated_at_utc_ms) VALUES ('" +
           id + "', 'i', 'workspace', 'general', 'colour', 'blue', 'user', 1, 1)";
  };
  expect_refused(memory("mem_" + std::string(31, 'x')), "CHECK");
  ASSERT_EQ(run(memory("mem_" + std::string(32, 'x'))), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories_fts WHERE memories_fts MATCH '\"blue\"'"), 1);
  ASSERT_EQ(run("UPDATE memories SET value = 'green'"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories_fts WHERE memories_fts MATCH '\"blue\"'"), 0);
}

}  // namespace
}  // namespace korvell::storage
