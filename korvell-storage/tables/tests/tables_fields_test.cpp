#include <gtest/gtest.h>

#include "storage/records/field_rows.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;
using testing::count_rows;
using testing::memory_store;
using testing::text_of;

class FieldTable : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(store_, "People", {testing::field("f_b", "B"), testing::field("f_c", "C")});
  }
  Result<void> add(const FieldDef& field, std::int64_t position, CommitKind kind = CommitKind::FieldAdded,
                   bool scope_field = true) {
    CommitScope scope;
    scope.table_ids = {plan_.id};
    if (scope_field) scope.field_ids = {field.id};
    auto commit = prepare_change(store_, ChangeSpec{"Add column", kind, scope, {}});
    if (!commit) return std::unexpected(commit.error());
    return create_field(store_, store_.workspace_id(), plan_.id, field, position, *commit);
  }
  std::string order() {
    std::string out;
    auto stmt = store_.connection().prepare("SELECT id FROM local_fields ORDER BY position, id");
    while (*stmt->step()) out += stmt->column_text(0) + ",";
    return out;
  }
  std::string column_order() {
    std::string out;
    auto stmt = store_.connection().prepare("SELECT field_id FROM local_view_columns ORDER BY position, field_id");
    while (*stmt->step()) out += stmt->column_text(0) + ",";
    return out;
  }
  WorkspaceStore store_ = memory_store();
  NewTablePlan plan_;
};

TEST_F(FieldTable, InsertsAtPositionShiftingFieldsAndColumns) {
  std::string name = plan_.fields[0].id;
  ASSERT_TRUE(add(testing::field("f_end", "End"), 3));
  EXPECT_EQ(order(), name + ",f_b,f_c,f_end,");
  ASSERT_TRUE(add(testing::field("f_first", "First"), 0));
  EXPECT_EQ(order(), "f_first," + name + ",f_b,f_c,f_end,");
  EXPECT_EQ(column_order(), "f_first," + name + ",f_b,f_c,f_end,");
}

TEST_F(FieldTable, RefusalsWriteNothing) {
  struct Case {
    FieldDef field;
    std::int64_t position;
    CommitKind kind;
    bool scope_field;
    ModelError expected;
  };
  std::string l81(81, 'l');
  std::string e27;
  for (int i = 0; i < 27; ++i) e27 += "\xE2\x82\xAC";
  std::vector<Case> cases = {
      {testing::field("f_n", "N"), 4, CommitKind::FieldAdded, true, ModelError::InvalidValue{"field position"}},
      {testing::field("f_n", "N"), -1, CommitKind::FieldAdded, true, ModelError::InvalidValue{"field position"}},
      {testing::field("f_n", l81), 0, CommitKind::FieldAdded, true, ModelError::InvalidValue{"field label"}},
      {testing::field("f_n", e27), 0, CommitKind::FieldAdded, true, ModelError::InvalidValue{"field label"}},
      {testing::field("f_n", "N"), 0, CommitKind::FieldRenamed, true, ModelError::InvalidValue{"commit kind"}},
      {testing::field("f_n", "N"), 0, CommitKind::FieldAdded, false, ModelError::InvalidValue{"commit scope"}},
  };
  auto before = order();
  for (const auto& c : cases) {
    auto r = add(c.field, c.position, c.kind, c.scope_field);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.expected);
  }
  EXPECT_EQ(order(), before);
}

TEST_F(FieldTable, TakenLabelsGetSuffixes) {
  ASSERT_TRUE(add(testing::field("f_n2", " b "), 0));
  ASSERT_TRUE(add(testing::field("f_n3", "B"), 0));
  EXPECT_EQ(text_of(store_, "SELECT label FROM local_fields WHERE id = 'f_n2'"), "b 2");
  EXPECT_EQ(text_of(store_, "SELECT label FROM local_fields WHERE id = 'f_n3'"), "B 3");
}

TEST_F(FieldTable, LimitsOfFieldsAndEnrichmentFields) {
  std::vector<FieldDef> many;
  for (int i = 0; i < 117; ++i) many.push_back(testing::field("g" + std::to_string(i), "G" + std::to_string(i)));
  ASSERT_TRUE(store_.write([&]() -> Result<void> {
    for (std::size_t i = 0; i < many.size(); ++i) {
      if (auto ok = insert_field(store_, plan_.id, many[i], static_cast<std::int64_t>(i + 3), 1); !ok) return ok;
    }
    return {};
  }));
  EXPECT_EQ(*table_field_count(store_, plan_.id), 120);
  EXPECT_EQ(check_table_field_limits(store_, plan_.id, {testing::field("one_more", "More")}).error(),
            ModelError(ModelError::InvalidValue{"table field limit"}));
  EXPECT_TRUE(check_table_field_limits(store_, plan_.id, {testing::field("g0", "G0 renamed")}));
  auto taken = check_table_field_limits(store_, plan_.id, {testing::field("g1", " g2 ")});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), ModelError(ModelError::FieldLabelTaken{"g2"}));
}

TEST_F(FieldTable, EnrichmentLimitCountsOnlyWhenAdding) {
  ASSERT_TRUE(store_.write([&]() -> Result<void> {
    for (int i = 0; i < 60; ++i) {
      auto f = testing::field("e" + std::to_string(i), "E" + std::to_string(i), testing::enrichment_type());
      if (auto ok = insert_field(store_, plan_.id, f, i + 3, 1); !ok) return ok;
    }
    return {};
  }));
  auto extra = testing::field("e_more", "More", testing::enrichment_type());
  EXPECT_EQ(check_table_field_limits(store_, plan_.id, {extra}).error(),
            ModelError(ModelError::InvalidValue{"table enrichment field limit"}));
  auto converted = testing::field("f_b", "B", testing::enrichment_type());
  EXPECT_EQ(check_table_field_limits(store_, plan_.id, {converted}).error(),
            ModelError(ModelError::InvalidValue{"table enrichment field limit"}));
  EXPECT_TRUE(check_table_field_limits(store_, plan_.id, {testing::field("t_more", "Text")}));
}

TEST_F(FieldTable, FieldIdsBelongToOneTable) {
  auto other = testing::make_table(store_, "Other");
  auto r = store_.write([&] { return insert_field(store_, other.id, testing::field("f_b", "Bee"), 1, 1); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            ModelError(ModelError::InvalidValue{"field id: already used by another table in this workspace"}));
  // Rewriting a field in its own table keeps its default-view column as it is.
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE local_view_columns SET width_px = 300 WHERE field_id = 'f_b'"));
  ASSERT_TRUE(store_.write([&] { return insert_field(store_, plan_.id, testing::field("f_b", "B"), 1, 2); }));
  EXPECT_EQ(count_rows(store_, "SELECT width_px FROM local_view_columns WHERE field_id = 'f_b'"), 300);
}

TEST_F(FieldTable, NewEnrichmentFieldJoinsLiveGrant) {
  ASSERT_TRUE(run_sql(store_.connection(),
                      "INSERT INTO table_auto_run_grants (table_id, workspace_id, grant_id, generation, view_id, "
                      "field_ids_json, max_rows_per_batch, max_credits_per_batch, max_rows_per_day, "
                      "max_credits_per_day, expires_at_utc_ms, state, view_filter_hash, field_config_hashes_json, "
                      "enabled_by, enabled_at_utc_ms) VALUES (?1, ?2, 'g1', 1, ?3, '[\"gone\",\"f_b\"]', 1, 0, 1, 0, "
                      "99, 'active', ?4, '{\"gone\":\"x\",\"f_b\":\"y\"}', 'me', 1)",
                      plan_.id, store_.workspace_id(), "view_default_" + plan_.id, std::string(64, 'a')));
  ASSERT_TRUE(add(testing::field("f_e", "Enriched", testing::enrichment_type()), 3));
  EXPECT_EQ(text_of(store_, "SELECT field_ids_json FROM table_auto_run_grants"), R"(["f_b","f_e"])");
  EXPECT_EQ(count_rows(store_, "SELECT length(field_config_hashes_json ->> '$.f_e') FROM table_auto_run_grants"), 64);
  EXPECT_EQ(
      count_rows(store_, "SELECT json_type(field_config_hashes_json, '$.gone') IS NULL FROM table_auto_run_grants"), 1);
}

}  // namespace
}  // namespace korvell::storage
