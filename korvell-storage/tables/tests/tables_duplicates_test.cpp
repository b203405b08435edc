#include <gtest/gtest.h>

#include "storage/tables/rows/dedupe/dedupe_index.hpp"
#include "storage/tables/rows/dedupe/dedupe_settings.hpp"
#include "storage/tables/rows/dedupe/duplicate_removal.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using model::TableDedupe;
using testing::count_rows;
using testing::memory_store;
using testing::text_of;

class Duplicates : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ =
        testing::make_table(store_, "People",
                            {testing::field("f_email", "Email", FieldType::Email{}), testing::field("f_phone", "Phone"),
                             testing::field("f_calc", "Calc", testing::formula_type("1"))});
  }
  std::string add(const std::string& email, const std::string& phone, std::int64_t created) {
    std::vector<std::pair<std::string, CellValue>> values;
    if (!email.empty()) values.emplace_back("f_email", CellValue::text(email));
    if (!phone.empty()) values.emplace_back("f_phone", CellValue::text(phone));
    auto id = add_row(store_, plan_.id, values);
    if (!id) {
      ADD_FAILURE() << id.error().message();
      return "";
    }
    (void)run_sql(store_.connection(), "UPDATE local_records SET created_at_utc_ms = ?2 WHERE id = ?1", *id, created);
    return *id;
  }
  DedupePlan by_email(bool keep_newest = false) { return DedupePlan{{{"f_email"}}, keep_newest}; }
  WorkspaceStore store_ = memory_store();
  NewTablePlan plan_;
};

TEST_F(Duplicates, RemovalKeepsOldestAndFillsBlanks) {
  testing::bind_cloud(store_);
  auto kept = add("a@x.com", "", 1000);
  auto second = add("a@x.com", "555", 2000);
  auto third = add("A@x.com", "777", 3000);
  auto single = add("b@x.com", "", 1500);
  auto outbox_before = count_rows(store_, "SELECT COUNT(*) FROM sync_outbox");

  auto preview = preview_duplicates(store_, plan_.id, by_email());
  ASSERT_TRUE(preview) << preview.error().message();
  EXPECT_EQ(preview->group_count, 1u);
  EXPECT_EQ(preview->rows_to_delete, 2u);
  EXPECT_EQ(preview->survivors_to_fill, 1u);
  ASSERT_EQ(preview->samples.size(), 1u);
  EXPECT_EQ(preview->samples[0].keep_record_id, kept);

  auto removed = remove_duplicates(store_, plan_.id, by_email(), false);
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(removed->rows_deleted, 2u);
  EXPECT_EQ(removed->survivors_filled, 1u);
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_records"), 2);
  EXPECT_EQ(
      text_of(store_, "SELECT json(fields) ->> '$.f_phone' FROM local_record_data WHERE record_id = '" + kept + "'"),
      "555");
  EXPECT_EQ(text_of(store_, "SELECT redacted_metadata_json FROM audit_events ORDER BY sequence_id DESC LIMIT 1"),
            R"({"source":"ui","op":"dedupe","table_id":")" + plan_.id +
                R"(","tiers":1,"rows_deleted":2,"survivors_filled":1,"groups_skipped":0})");
  auto kinds = testing::outbox_kinds(store_);
  kinds.erase(kinds.begin(), kinds.begin() + outbox_before);
  EXPECT_EQ(kinds, (std::vector<std::string>{"upsert_cells", "delete_records"}));
  EXPECT_EQ(count_rows(store_, "SELECT position FROM local_records WHERE id = '" + single + "'"), 1);
  (void)second;
  (void)third;

  EXPECT_EQ(remove_duplicates(store_, plan_.id, by_email(), false).error(),
            ModelError(ModelError::InvalidValue{"no duplicates"}));
}

TEST_F(Duplicates, KeepNewestAndTies) {
  auto older = add("a@x.com", "", 1000);
  auto newer = add("a@x.com", "", 2000);
  auto groups = find_duplicate_groups(store_, plan_.id, by_email(true));
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->groups.size(), 1u);
  EXPECT_EQ(groups->groups[0].keep_id, newer);
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE local_records SET created_at_utc_ms = 5"));
  groups = find_duplicate_groups(store_, plan_.id, by_email(true));
  EXPECT_EQ(groups->groups[0].keep_id, std::min(older, newer));
}

TEST_F(Duplicates, HeldGroupsAreSkipped) {
  auto a = add("a@x.com", "", 1000);
  add("a@x.com", "", 2000);
  ASSERT_TRUE(run_sql(store_.connection(),
                      "INSERT INTO run_job_queue (run_id, workspace_id, table_id, field_id, request_fingerprint, "
                      "snapshot_fingerprint, run_mode, force, total_items, status, created_at_utc_ms, "
                      "updated_at_utc_ms) VALUES ('run1', ?1, ?2, 'f_phone', 'r', 's', 'all', 0, 1, 'running', 1, 1)",
                      store_.workspace_id(), plan_.id));
  ASSERT_TRUE(run_sql(store_.connection(),
                      "INSERT INTO run_job_queue_items (run_id, ordinal, record_id, input_fingerprint, status, "
                      "created_at_utc_ms, updated_at_utc_ms) VALUES ('run1', 0, ?1, 'i', 'queued', 1, 1)",
                      a));
  auto preview = preview_duplicates(store_, plan_.id, by_email());
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->group_count, 0u);
  EXPECT_EQ(preview->groups_skipped, 1u);
  EXPECT_EQ(remove_duplicates(store_, plan_.id, by_email(), false).error(),
            ModelError(ModelError::InvalidValue{"no duplicates"}));
}

TEST_F(Duplicates, PlanChecks) {
  EXPECT_EQ(find_duplicate_groups(store_, plan_.id, DedupePlan{{{"f_calc"}}, false}).error(),
            ModelError(ModelError::InvalidValue{"dedupe keys"}));
  EXPECT_EQ(find_duplicate_groups(store_, "bad-id", by_email()).error(), ModelError(ModelError::InvalidValue{"table"}));
}

TEST_F(Duplicates, SettingsMessagesPreviewAndSync) {
  add("a@x.com", "", 1000);
  add("a@x.com", "", 2000);
  testing::bind_cloud(store_);
  struct Step {
    TableDedupe spec;
    bool agent;
    std::string message;
    bool preview;
  };
  std::vector<Step> steps = {
      {{false, {{"f_email"}}, false}, false, "Change deduplication", false},
      {{true, {{"f_email"}}, false}, false, "Turn on deduplication", true},
      {{true, {{"f_email"}}, true}, true, "Change deduplication", true},
      {{false, {{"f_email"}}, true}, false, "Turn off deduplication", false},
  };
  for (const auto& step : steps) {
    auto outcome = apply_table_dedupe(store_, plan_.id, step.spec, step.agent);
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(text_of(store_, "SELECT message FROM commits ORDER BY rowid DESC LIMIT 1"), step.message);
    EXPECT_EQ(outcome->existing_duplicates.has_value(), step.preview);
    if (step.preview) {
      EXPECT_EQ(outcome->existing_duplicates->rows_to_delete, 1u);
    }
    EXPECT_EQ(text_of(store_, "SELECT actor_id FROM audit_events ORDER BY sequence_id DESC LIMIT 1"),
              step.agent ? "agent_local" : "user_local");
    EXPECT_EQ(text_of(store_,
                      "SELECT payload_json ->> '$.payload.dedupe.keep_newest' FROM sync_outbox ORDER BY rowid "
                      "DESC LIMIT 1"),
              step.spec.keep_newest ? "1" : "0");
  }
  EXPECT_EQ(text_of(store_,
                    "SELECT redacted_metadata_json ->> '$.existing_duplicates' FROM audit_events ORDER BY "
                    "sequence_id DESC LIMIT 1"),
            std::nullopt);
  EXPECT_EQ(text_of(store_, "SELECT payload_json ->> '$.payload.name' FROM sync_outbox ORDER BY rowid DESC LIMIT 1"),
            "People");

  auto commits = count_rows(store_, "SELECT COUNT(*) FROM commits");
  EXPECT_EQ(apply_table_dedupe(store_, plan_.id, steps.back().spec, false).error(),
            ModelError(ModelError::InvalidValue{"dedupe unchanged"}));
  EXPECT_EQ(apply_table_dedupe(store_, plan_.id, TableDedupe{true, {{"f_calc"}}, false}, false).error(),
            ModelError(ModelError::InvalidValue{"dedupe keys"}));
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM commits"), commits);
}

}  // namespace
}  // namespace korvell::storage
