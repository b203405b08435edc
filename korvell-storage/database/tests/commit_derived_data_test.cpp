#include "storage/database/migrations/commit_derived_data.hpp"

#include <gtest/gtest.h>

#include "platform/crypto/sha256.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/workspace_opener.hpp"

namespace korvell::storage {
namespace {

class CommitDerivedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_in_memory_workspace_store();
    ASSERT_TRUE(opened.has_value());
    store.emplace(std::move(*opened));
  }
  Connection& c() { return store->connection(); }

  void add_commit(const std::string& id, const std::string& kind, const CommitScope& scope,
                  const std::string& message = "Edit cells") {
    auto stmt = c().prepare(
        "INSERT INTO commits (id, workspace_id, actor_id, message, changed_object_ids_json, created_at_utc_ms, "
        "schema_version, source_json, kind_json, scope_json, summary_json) VALUES (?1, 'w', 'a', ?2, '[]', 1, 62, "
        "'\"desktop\"', ?3, ?4, '{\"rows_added\":0,\"rows_updated\":0,\"rows_deleted\":0,\"fields_added\":0,"
        "\"fields_updated\":0,\"cells_updated\":1,\"external_calls\":0}')");
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE(stmt->bind(1, std::string_view(id)) && stmt->bind(2, std::string_view(message)));
    ASSERT_TRUE(stmt->bind(3, commit_kind_json(parse_commit_kind_text(kind).value())));
    ASSERT_TRUE(stmt->bind(4, commit_scope_json(scope)));
    ASSERT_TRUE(stmt->run());
  }
  std::string text(const std::string& sql) { return c().query_optional_text(sql).value().value_or("<null>"); }

  std::optional<WorkspaceStore> store;
};

CommitScope tables(std::vector<std::string> ids) {
  CommitScope s;
  s.table_ids = std::move(ids);
  return s;
}

TEST_F(CommitDerivedDataTest, ShortIdIsDerivedFromTheCommitId) {
  add_commit("c1", "manual_edit_batch", tables({"t1"}));
  ASSERT_TRUE(backfill_commit_short_ids(c()));
  auto digest = platform::crypto::sha256(platform::as_bytes(std::string_view("c1")));
  std::string expected;
  for (int i = 0; i < 7; ++i) expected.push_back(kShortIdAlphabet[digest[i] % 32]);
  EXPECT_EQ(text("SELECT short_id FROM commits WHERE id = 'c1'"), expected);
}

TEST_F(CommitDerivedDataTest, CollidingShortIdGetsARandomOne) {
  add_commit("c1", "manual_edit_batch", tables({"t1"}));
  add_commit("c2", "manual_edit_batch", tables({"t1"}));
  ASSERT_TRUE(c().exec("UPDATE commits SET short_id = '" + derived_commit_short_id("c2") + "' WHERE id = 'c1'"));
  ASSERT_TRUE(backfill_commit_short_ids(c()));
  std::string second = text("SELECT short_id FROM commits WHERE id = 'c2'");
  EXPECT_EQ(second.size(), 7u);
  EXPECT_NE(second, derived_commit_short_id("c2"));
}

TEST_F(CommitDerivedDataTest, RebuildFillsMetadataAndDistinctTables) {
  add_commit("c1", "manual_edit_batch", tables({"t2", "t1", "t2"}));
  add_commit("c2", "field_renamed", tables({"t1"}), "Rename");
  ASSERT_TRUE(rebuild_commit_list_metadata(c()));
  EXPECT_EQ(text("SELECT group_concat(table_id) FROM (SELECT table_id FROM commit_table_scope WHERE commit_id = 'c1' "
                 "ORDER BY table_id)"),
            "t1,t2");
  EXPECT_EQ(text("SELECT durability_tier FROM commit_list_metadata WHERE commit_id = 'c2'"), "minor");
  EXPECT_EQ(text("SELECT append_seq FROM commit_list_metadata WHERE commit_id = 'c2'"),
            text("SELECT rowid FROM commits WHERE id = 'c2'"));

  // A consistent database is not written to.
  auto before = c().total_changes();
  ASSERT_TRUE(rebuild_commit_list_metadata(c()));
  EXPECT_EQ(c().total_changes(), before);

  // A wrong append_seq is repaired.
  ASSERT_TRUE(c().exec("UPDATE commit_list_metadata SET append_seq = 99 WHERE commit_id = 'c1'"));
  ASSERT_TRUE(rebuild_commit_list_metadata(c()));
  EXPECT_EQ(text("SELECT append_seq FROM commit_list_metadata WHERE commit_id = 'c1'"),
            text("SELECT rowid FROM commits WHERE id = 'c1'"));
}

TEST_F(CommitDerivedDataTest, CoveredProviderResultsBecomeMachinery) {
  auto run = [](std::vector<std::string> samples) {
    CommitScope s = tables({"t1"});
    s.job_id = "job1";
    s.record_sample_ids = std::move(samples);
    return s;
  };
  add_commit("c1", "provider_results_applied", run({"a", "b"}));
  add_commit("c2", "provider_results_applied", run({"a"}));
  add_commit("c3", "provider_results_applied", run({"a", "b", "c"}));
  ASSERT_TRUE(rebuild_commit_list_metadata(c()));
  EXPECT_EQ(text("SELECT durability_tier FROM commit_list_metadata WHERE commit_id = 'c1'"), "machinery");
  EXPECT_EQ(text("SELECT durability_tier FROM commit_list_metadata WHERE commit_id = 'c2'"), "machinery");
  EXPECT_EQ(text("SELECT durability_tier FROM commit_list_metadata WHERE commit_id = 'c3'"), "primary");
}

TEST_F(CommitDerivedDataTest, BadScopeStopsTheRebuildAndRollsBack) {
  add_commit("c1", "manual_edit_batch", tables({"t1"}));
  add_commit("c2", "manual_edit_batch", tables({}));
  auto r = rebuild_commit_list_metadata(c());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_EQ(c().query_int64("SELECT COUNT(*) FROM commit_list_metadata").value(), 0);

  ASSERT_TRUE(c().exec("DELETE FROM commits WHERE id = 'c2'"));
  add_commit("c3", "manual_edit_batch", tables({"bad-table"}));
  auto invalid = rebuild_commit_list_metadata(c());
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().message(), "invalid table");
}

TEST(CommitMetadata, DurabilityTiers) {
  CommitSummary quiet;
  CommitSummary edited;
  edited.cells_updated = 1;
  struct Case {
    CommitKind kind;
    const char* message;
    const CommitSummary& summary;
    DurabilityTier tier;
  };
  const Case cases[] = {
      {CommitKind::ManualEditBatch, "Find and replace", quiet, DurabilityTier::Primary},
      {CommitKind::ManualEditBatch, "Something", quiet, DurabilityTier::Minor},
      {CommitKind::ManualEditBatch, "Something", edited, DurabilityTier::Primary},
      {CommitKind::ViewChanged, "Create view", quiet, DurabilityTier::Primary},
      {CommitKind::ViewChanged, "Resize column", quiet, DurabilityTier::Ephemeral},
      {CommitKind::ViewChanged, "resize column", quiet, DurabilityTier::Minor},
      {CommitKind::FieldRenamed, "Rename", edited, DurabilityTier::Minor},
      {CommitKind::SyncApplied, "Sync", edited, DurabilityTier::Machinery},
      {CommitKind::TableCreated, "Create", quiet, DurabilityTier::Primary},
  };
  for (const auto& k : cases) EXPECT_EQ(commit_durability_tier(k.kind, k.message, k.summary), k.tier) << k.message;
  EXPECT_EQ(commit_scope_json(CommitScope{{"t1"}, {}, {}, std::nullopt, std::string("p")}),
            R"({"table_ids":["t1"],"field_ids":[],"record_sample_ids":[],"job_id":null,"provider_id":"p"})");
  EXPECT_EQ(commit_kind_json(CommitKind::ManualEditBatch), "\"manual_edit_batch\"");
  EXPECT_FALSE(decode_commit_kind("\"unknown_kind\"").has_value());
}

}  // namespace
}  // namespace korvell::storage
