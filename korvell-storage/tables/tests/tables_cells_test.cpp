#include <gtest/gtest.h>

#include <cmath>

#include "model/cell_override.hpp"
#include "model/formula_definition.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/rows/cell_edits.hpp"
#include "storage/tables/rows/cell_writer.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellEditValue;
using model::CellValue;
using model::FieldType;
using testing::count_rows;
using testing::memory_store;
using testing::text_of;

model::FieldType select_type(bool multi, std::vector<std::pair<std::string, std::string>> choices) {
  model::SelectConfig config;
  for (auto& [id, name] : choices) config.choices.push_back(model::SelectChoice{model::ChoiceColor::Blue, id, name});
  if (multi) return FieldType::MultiSelect{config};
  return FieldType::SingleSelect{config};
}

class CellTable : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(
        store_, "People",
        {testing::field("f_x", "X"), testing::field("f_y", "Y"), testing::field("f_z", "Z"),
         testing::field("f_num", "Num", FieldType::Number{}), testing::field("f_json", "Data", FieldType::Json{}),
         testing::field("f_calc", "Calc", testing::formula_type("{f_x} & \"!\"", {"f_x"})),
         testing::field("f_enr", "Enriched", testing::enrichment_type()),
         testing::field("f_one", "One", select_type(false, {{"c_a", "Red"}, {"c_b", "blue"}})),
         testing::field("f_many", "Many", select_type(true, {{"c_a", "Red"}, {"c_b", "Blue"}}))});
    other_ = testing::make_table(store_, "Other");
    for (const auto& id : {"rec_a", "rec_b", "rec_c"}) append(plan_.id, id);
    append(other_.id, "rec_other");
  }
  void append(const std::string& table, const std::string& id) {
    auto count = table_record_count(store_, table);
    ASSERT_TRUE(ensure_record_row(store_, id, table, static_cast<std::int64_t>(*count), 1000, true));
  }
  Result<CommitRecord> edit_commit(const std::string& table = "") {
    CommitScope scope;
    scope.table_ids = {table.empty() ? plan_.id : table};
    return prepare_change(store_, ChangeSpec{"Agent updated cells", CommitKind::ManualEditBatch, scope, {}});
  }
  Result<std::size_t> write(const std::vector<CellWrite>& cells, bool allow_computed = false) {
    auto commit = edit_commit();
    if (!commit) return std::unexpected(commit.error());
    return write_cells(store_, store_.workspace_id(), plan_.id, cells, *commit, std::nullopt,
                       allow_computed ? ComputedCells::AllowOverrides : ComputedCells::Refuse);
  }
  CellMap values_of(const std::string& record) {
    auto r = load_record(store_, record);
    return (r && *r) ? (*r)->fields : CellMap{};
  }
  std::int64_t commits() { return count_rows(store_, "SELECT COUNT(*) FROM commits"); }

  WorkspaceStore store_ = memory_store();
  NewTablePlan plan_;
  NewTablePlan other_;
};

TEST_F(CellTable, WritesBatchInIdOrderUnderOneCommit) {
  testing::bind_cloud(store_);
  auto written = write({{"rec_b", "f_y", CellValue::text("by")},
                        {"rec_a", "f_z", CellValue::text("az")},
                        {"rec_a", "f_x", CellValue::text("ax")},
                        {"rec_c", "f_num", CellValue::null()}});
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(*written, 4u);
  EXPECT_EQ(values_of("rec_a").at("f_x"), CellValue::text("ax"));
  EXPECT_EQ(values_of("rec_b").at("f_y"), CellValue::text("by"));
  EXPECT_TRUE(values_of("rec_c").empty());
  EXPECT_EQ(text_of(store_, "SELECT message FROM commits ORDER BY rowid DESC LIMIT 1"), "Agent updated cells");
  // Record a (x, z), then b, then c: one operation each, chained in that order.
  std::vector<std::string> records;
  auto stmt = store_.connection().prepare(
      "SELECT payload_json ->> '$.payload.record_id', payload_json ->> '$.id' FROM sync_outbox "
      "WHERE payload_json ->> '$.payload.kind' = 'upsert_cells' ORDER BY rowid");
  while (*stmt->step()) records.push_back(stmt->column_text(0));
  EXPECT_EQ(records, (std::vector<std::string>{"rec_a", "rec_b", "rec_c"}));
}

TEST_F(CellTable, RefusedBatchesWriteNothing) {
  struct Case {
    std::vector<CellWrite> cells;
    bool allow_computed;
    ModelError expected;
  };
  std::vector<Case> cases = {
      {{}, false, ModelError::InvalidValue{"cells"}},
      {{{std::string(129, 'r'), "f_x", CellValue::text("v")}}, false, ModelError::InvalidValue{"record"}},
      {{{"rec-a", "f_x", CellValue::text("v")}}, false, ModelError::InvalidValue{"record"}},
      {{{"rec_a", "x", CellValue::text("v")}}, false, ModelError::InvalidValue{"field"}},
      {{{"rec_a", "f_calc", CellValue::text("v")}}, false, ModelError::InvalidValue{"computed field"}},
      {{{"rec_a", "f_calc", CellValue::text("v")}}, true, ModelError::InvalidValue{"computed field"}},
      {{{"rec_a", "f_enr", CellValue::null()}}, true, ModelError::InvalidValue{"computed field"}},
      {{{"rec_a", "f_x", CellValue::text(std::string(100'001, 'a'))}}, false, ModelError::InvalidValue{"cell value"}},
      {{{"rec_a", "f_num", CellValue::number(std::nan(""))}}, false, ModelError::InvalidValue{"number"}},
      {{{"rec_a", "f_x", CellValue::text("1")}, {"rec_a", "f_x", CellValue::text("1")}},
       false,
       ModelError::InvalidValue{"cell"}},
      {{{"rec_a", "f_x", CellValue::text("1")}, {"rec_other", "f_x", CellValue::text("1")}},
       false,
       ModelError::InvalidValue{"record table"}},
      {{{"rec_zzz", "f_x", CellValue::text("1")}, {"rec_other", "f_x", CellValue::text("1")}},
       false,
       ModelError::InvalidValue{"record table"}},
      {{{"rec_a", "f_x", CellValue::text("1")}, {"rec_missing", "f_x", CellValue::text("1")}},
       false,
       ModelError::InvalidValue{"record"}},
  };
  auto before = commits();
  for (const auto& c : cases) {
    auto r = write(c.cells, c.allow_computed);
    ASSERT_FALSE(r) << c.expected.message();
    EXPECT_EQ(r.error(), c.expected);
  }
  EXPECT_EQ(commits(), before);
  EXPECT_TRUE(values_of("rec_a").empty());
  EXPECT_TRUE(write({{"rec_a", "f_x", CellValue::text(std::string(100'000, 'a'))}}));
}

TEST_F(CellTable, CommitChecksComeBeforeCells) {
  auto other_commit = edit_commit(other_.id);
  ASSERT_TRUE(other_commit);
  std::vector<CellWrite> cells{{"rec_a", "f_x", CellValue::text("v")}};
  EXPECT_EQ(
      write_cells(store_, store_.workspace_id(), plan_.id, cells, *other_commit, std::nullopt, ComputedCells::Refuse)
          .error(),
      ModelError(ModelError::InvalidValue{"commit scope"}));
  CommitScope scope;
  scope.table_ids = {plan_.id};
  auto renamed = prepare_change(
      store_, ChangeSpec{"Rename table", CommitKind::TableRenamed, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
  EXPECT_EQ(write_cells(store_, store_.workspace_id(), plan_.id, cells, *renamed, std::nullopt, ComputedCells::Refuse)
                .error(),
            ModelError(ModelError::InvalidValue{"commit kind"}));
  EXPECT_EQ(write_cells(store_, store_.workspace_id(), "no_table", cells, *renamed, std::nullopt, ComputedCells::Refuse)
                .error(),
            ModelError(ModelError::InvalidValue{"table"}));
}

TEST_F(CellTable, FailureAfterCellsRollsBackCellsAndCommit) {
  testing::bind_cloud(store_);
  // The outbox refuses the batch's first operation id, after the cells and the
  // commit row were written inside the transaction.
  auto commit = edit_commit();
  ASSERT_TRUE(commit);
  ASSERT_TRUE(run_sql(store_.connection(),
                      "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, "
                      "push_state) VALUES ('x', 'cloud_ws', ?1, '{}', 1, 'acked')",
                      commit->id + "_op0"));
  auto before = commits();
  std::vector<CellWrite> cells{{"rec_a", "f_x", CellValue::text("one")}, {"rec_b", "f_x", CellValue::text("two")}};
  auto r = write_cells(store_, store_.workspace_id(), plan_.id, cells, *commit, std::nullopt, ComputedCells::Refuse);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ModelError(ModelError::StorageFailed{}));
  EXPECT_EQ(commits(), before);
  EXPECT_TRUE(values_of("rec_a").empty());
  EXPECT_TRUE(values_of("rec_b").empty());
  EXPECT_FALSE(store_.connection().in_transaction());
}

TEST_F(CellTable, ClearCellsScopesAndCounts) {
  ASSERT_TRUE(write({{"rec_a", "f_x", CellValue::text("1")}, {"rec_b", "f_y", CellValue::text("2")}}));
  auto cleared = clear_cells(store_, plan_.id, {{"rec_a", "f_x"}, {"rec_b", "f_y"}, {"rec_b", "f_z"}});
  ASSERT_TRUE(cleared) << cleared.error().message();
  EXPECT_EQ(cleared->second, 3u);
  EXPECT_TRUE(values_of("rec_a").empty());
  EXPECT_EQ(text_of(store_,
                    "SELECT summary_json ->> '$.rows_updated' || '/' || (summary_json ->> '$.cells_updated') "
                    "FROM commits ORDER BY rowid DESC LIMIT 1"),
            "2/3");
  EXPECT_EQ(clear_cells(store_, plan_.id, {{"rec_a", "f_x"}, {"rec_a", "f_x"}}).error(),
            ModelError(ModelError::InvalidValue{"cell"}));
  EXPECT_EQ(clear_cells(store_, plan_.id, {{"rec_a", "f_calc"}}).error(),
            ModelError(ModelError::InvalidValue{"computed field"}));
  EXPECT_EQ(clear_cells(store_, plan_.id, {}).error(), ModelError(ModelError::InvalidValue{"cells"}));
}

TEST(CellHelpers, PastedTextFieldsAndFirstIds) {
  std::vector<FieldDef> fields{testing::field("a", "A"), testing::field("b", "B", FieldType::Url{})};
  auto set = pasted_text_fields(fields, {{"a", "  "}, {"a", "x"}, {"b", "y"}, {"nope", "z"}});
  EXPECT_EQ(set, (std::set<std::string>{"a"}));
  EXPECT_EQ(first_ids({"e", "d", "c", "b", "a"}, 32), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(first_ids({"b", "a"}, 1), (std::vector<std::string>{"a"}));
}

TEST_F(CellTable, SetCellValueReadsInputByFieldType) {
  auto typed = set_cell_value(store_, "rec_a", "f_num", CellEditValue{CellEditValue::TypedText{" 12.5 "}});
  ASSERT_TRUE(typed) << typed.error().message();
  EXPECT_EQ(typed->value, CellValue::number(12.5));
  EXPECT_EQ(typed->table_id, plan_.id);
  EXPECT_EQ(values_of("rec_a").at("f_num"), CellValue::number(12.5));

  auto cleared = set_cell_value(store_, "rec_a", "f_num", CellEditValue{CellEditValue::Empty{}});
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(values_of("rec_a").contains("f_num"));
  EXPECT_EQ(text_of(store_, "SELECT message FROM commits ORDER BY rowid DESC LIMIT 1"), "Update cell");

  EXPECT_EQ(set_cell_value(store_, "rec_none", "f_x", CellEditValue{CellEditValue::Text{"v"}}).error(),
            ModelError(ModelError::InvalidValue{"record"}));
  EXPECT_EQ(set_cell_value(store_, "rec_a", other_.fields[0].id, CellEditValue{CellEditValue::Text{"v"}}).error(),
            ModelError(ModelError::InvalidValue{"field"}));
  EXPECT_EQ(set_cell_value(store_, "rec_a", "f_calc", CellEditValue{CellEditValue::Number{1}}).error(),
            ModelError(ModelError::InvalidValue{"computed field"}));
  EXPECT_TRUE(set_cell_value(store_, "rec_a", "f_enr", CellEditValue{CellEditValue::Text{"kept"}}));
  EXPECT_FALSE(set_cell_value(store_, "rec_a", "f_enr", CellEditValue{CellEditValue::TypedText{"typed"}}));

  auto before = commits();
  auto big = set_cell_value(store_, "rec_a", "f_x", CellEditValue{CellEditValue::Text{std::string(100'001, 'a')}});
  EXPECT_EQ(big.error(), ModelError(ModelError::InvalidValue{"cell value"}));
  EXPECT_EQ(commits(), before);
}

TEST_F(CellTable, OverridesOfFormulaCells) {
  ASSERT_TRUE(write({{"rec_a", "f_x", CellValue::text("hi")}}));
  auto edited = set_cell_value(store_, "rec_a", "f_calc", CellEditValue{CellEditValue::TypedText{" 42 "}});
  ASSERT_TRUE(edited) << edited.error().message();
  EXPECT_EQ(edited->value, CellValue::text("42"));
  auto stored = model::parse_override_cell(values_of("rec_a").at("f_calc"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value, CellValue::text("42"));
  EXPECT_EQ(stored->source, model::source_fingerprint(CellValue::text("hi!")));
  EXPECT_EQ(text_of(store_, "SELECT message FROM commits ORDER BY rowid DESC LIMIT 1"), "Edit computed cell");

  // Still matching: the clean-up leaves it.
  auto none = replace_cell_override(store_, plan_.id, {"rec_a", "rec_b"});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  ASSERT_TRUE(write({{"rec_a", "f_x", CellValue::text("changed")}}));
  auto replaced = replace_cell_override(store_, plan_.id, {"rec_a"});
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_FALSE(values_of("rec_a").contains("f_calc"));
  EXPECT_EQ(text_of(store_,
                    "SELECT message || ' ' || (summary_json ->> '$.cells_updated') FROM commits "
                    "ORDER BY rowid DESC LIMIT 1"),
            "Source updated, your edit replaced 1");

  EXPECT_EQ(edit_computed_cell(store_, "rec_a", "f_x", std::string("1")).error(),
            ModelError(ModelError::InvalidValue{"computed field"}));
  auto removed = edit_computed_cell(store_, "rec_a", "f_calc", std::string("  "));
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->value, CellValue::text("changed!"));
}

TEST_F(CellTable, SelectCellUpdates) {
  auto multi = update_cell(store_, "rec_a", "f_many", {"c_a", "c_b", "c_a"}, std::nullopt);
  ASSERT_TRUE(multi) << multi.error().message();
  EXPECT_EQ(values_of("rec_a").at("f_many"), CellValue::json(R"(["c_a","c_b"])"));

  auto existing = update_cell(store_, "rec_a", "f_one", {"c_a"}, std::string(" BLUE "));
  ASSERT_TRUE(existing);
  EXPECT_EQ(existing->value, CellValue::text("c_b"));
  EXPECT_EQ(count_rows(store_,
                       "SELECT json_array_length(field_type_json, '$.SingleSelect.choices') FROM local_fields "
                       "WHERE id = 'f_one'"),
            2);

  testing::bind_cloud(store_);
  auto added = update_cell(store_, "rec_b", "f_one", {"c_a"}, std::string("  Green "));
  ASSERT_TRUE(added) << added.error().message();
  auto fields = load_table_fields(store_, plan_.id);
  const auto& choices = find_table_field(*fields, "f_one")->type.select_config()->choices;
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[2].name, "Green");
  EXPECT_EQ(choices[2].color, model::ChoiceColor::Teal);
  EXPECT_EQ(added->value, CellValue::text(choices[2].id));
  EXPECT_EQ(testing::outbox_kinds(store_), (std::vector<std::string>{"upsert_field", "upsert_cells"}));

  EXPECT_EQ(update_cell(store_, "rec_a", "f_x", {}, std::nullopt).error(),
            ModelError(ModelError::InvalidValue{"field type"}));
  EXPECT_EQ(update_cell(store_, "rec_a", "f_one", {"c_a", "c_b"}, std::nullopt).error(),
            ModelError(ModelError::InvalidValue{"select choice"}));
  EXPECT_EQ(update_cell(store_, "rec_a", "f_many", {"nope"}, std::nullopt).error(),
            ModelError(ModelError::InvalidValue{"select choice"}));
  auto blank_option = update_cell(store_, "rec_a", "f_one", {"c_a"}, std::string("   "));
  ASSERT_TRUE(blank_option);
  EXPECT_EQ(blank_option->value, CellValue::text("c_a"));
}

}  // namespace
}  // namespace korvell::storage
