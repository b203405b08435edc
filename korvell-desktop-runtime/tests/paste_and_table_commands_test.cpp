#include <gtest/gtest.h>

#include "desktop_runtime/table/command_catalogue.hpp"
#include "desktop_runtime/table/paste.hpp"
#include "desktop_runtime/table/table_commands.hpp"
#include "storage/records/table_schema.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

TEST(SplitPastedTextTest, SplitsLikeSpreadsheetsCopy) {
  struct Case {
    std::string text;
    PastedGrid grid;
  };
  const std::vector<Case> cases = {
      {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
      {"\n", {}},
      {"", {}},
      {"\"x\ty\nz\"\tw", {{"x\ty\nz", "w"}}},
      {"ab\"c\td", {{"ab\"c", "d"}}},
      {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"a\rb", {{"a\rb"}}},
      {"a\t\t", {{"a", "", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_pasted_text(c.text), c.grid) << c.text;
}

class PasteTest : public testing::EncryptedWorkspace {
 protected:
  void SetUp() override {
    EncryptedWorkspace::SetUp();
    name_ = fields().at(0).id;
    score_ = add_column_command(handle_, table_id_, std::string("Score"), model::FieldType::Number{})->field_id;
    for (int i = 0; i < 3; ++i) {
      rows_.push_back(run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& s) {
                        return storage::add_row(s, table_id_, {});
                      }).value());
    }
  }
  std::vector<storage::FieldDef> fields() {
    return with_store([&](storage::WorkspaceStore& s) { return storage::load_table_fields(s, table_id_).value(); });
  }
  std::string cell(const std::string& record, const std::string& field) {
    return text("SELECT json_extract(fields, '$." + field + "') FROM local_record_data WHERE record_id = '" + record +
                "'");
  }
  PasteRequest request(std::string text, std::int64_t anchor = 0) {
    PasteRequest r;
    r.table_id = table_id_;
    r.anchor_row = anchor;
    r.target_field_ids = {name_, score_};
    r.text = std::move(text);
    return r;
  }
  std::string name_, score_;
  std::vector<std::string> rows_;
};

TEST_F(PasteTest, WritesFromTheAnchorRowDownUnderOneCommit) {
  auto pasted = paste_command(handle_, request("Ada\t3\tignored\nBob\t4\nCarl\t5\n", 1));
  ASSERT_TRUE(pasted.has_value()) << pasted.error().code;
  EXPECT_EQ(pasted->commit.message, "Paste");
  EXPECT_EQ(pasted->unfit_values, 0u);
  EXPECT_EQ(cell(rows_[0], name_), "<none>");
  EXPECT_EQ(cell(rows_[1], name_), "Ada");
  EXPECT_EQ(cell(rows_[2], score_), "4");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Paste'"), 1);
}

TEST_F(PasteTest, AValueThatDoesNotFitLeavesTheCellAsItWas) {
  ASSERT_TRUE(paste_command(handle_, request("Ada\t7")).has_value());
  auto pasted = paste_command(handle_, request("Eve\tabc"));
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(pasted->unfit_values, 1u);
  EXPECT_EQ(cell(rows_[0], name_), "Eve");
  EXPECT_EQ(cell(rows_[0], score_), "7");
}

TEST_F(PasteTest, RefusesEmptyOversizedAndUnknownTargets) {
  EXPECT_EQ(paste_command(handle_, request("\n")).error().code, "KORVELL_INVALID_INPUT");
  auto unknown = request("x");
  unknown.target_field_ids = {"field_unknown"};
  EXPECT_EQ(paste_command(handle_, unknown).error().code, "KORVELL_INVALID_INPUT");
  std::string big;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3400; ++c) big += (c ? "\t" : "") + std::string("v");
    big += "\n";
  }
  auto wide = request(big);
  wide.target_field_ids.assign(3400, name_);
  EXPECT_EQ(paste_command(handle_, wide).error().code, "KORVELL_INVALID_INPUT");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Paste'"), 0);
}

TEST_F(PasteTest, MostlyJsonTextMarksTheField) {
  std::string nine;
  for (int i = 0; i < 3; ++i) nine += "{\"a\":" + std::to_string(i) + "}\n";
  auto pasted = paste_command(handle_, request(nine));
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(pasted->json_fields, std::vector<std::string>{name_});
  auto plain = paste_command(handle_, request("{\"a\":1}\nplain\nplain"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->json_fields.empty());
}

class TableCommandsTest : public testing::EncryptedWorkspace {};

TEST_F(TableCommandsTest, CreateAnswersTheListAndCallsBack) {
  int calls = 0;
  handle_.on_change = std::make_shared<const std::function<void()>>([&] { ++calls; });
  auto created = add_table_command(handle_, std::string("   "));
  ASSERT_TRUE(created.has_value()) << created.error().code;
  ASSERT_TRUE(created->tables.has_value());
  ASSERT_EQ(created->tables->size(), 2u);
  EXPECT_EQ(created->tables->back().id, created->value);
  EXPECT_EQ(created->tables->back().name, "Table 2");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(add_table_command(handle_, std::string(81, 'n')).error().code, "KORVELL_INVALID_INPUT");
  EXPECT_EQ(calls, 1);
}

TEST_F(TableCommandsTest, RenameAndDeleteUnderTheCallersFrame) {
  auto renamed = run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& s) {
    return rename_table_command(s, std::string("user_1"), table_id_, "Contacts");
  });
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->tables->at(0).name, "Contacts");
  auto bad = run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& s) {
    return rename_table_command(s, std::nullopt, "table-1", "X");
  });
  EXPECT_EQ(bad.error().code, "KORVELL_INVALID_INPUT");
  auto deleted = run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& s) {
    return delete_table_command(s, std::nullopt, table_id_);
  });
  ASSERT_TRUE(deleted.has_value());
  EXPECT_TRUE(deleted->tables->empty());
}

TEST_F(TableCommandsTest, ThinCommandsAddTheirOwnLimitsOnly) {
  std::vector<std::string> ids(5001, "record_x");
  auto refused = delete_rows_command(handle_, table_id_, ids);
  EXPECT_EQ(refused.error().code, "KORVELL_INVALID_INPUT");
  EXPECT_EQ(
      create_webhook_table_command(handle_).error(),
      model::user_error("KORVELL_WEBHOOK_NEEDS_CLOUD", "Sync this workspace to Cloud to add rows from a webhook."));
  auto settings = read_regional_settings_command(handle_);
  ASSERT_TRUE(settings.has_value());
  auto cell = set_cell_command(handle_, "record_missing", "field_missing", "x");
  EXPECT_FALSE(cell.has_value());
}

TEST_F(TableCommandsTest, AddedRowIsVisibleWhenItJoinsTheFilter) {
  const auto name =
      with_store([&](storage::WorkspaceStore& s) { return storage::load_table_fields(s, table_id_).value().at(0).id; });
  auto add = [&](const model::FilterSpec& filter) {
    return run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& s) {
      return add_filtered_row_command(s, std::nullopt, table_id_, filter);
    });
  };
  auto unfiltered = add(model::FilterSpec{});
  ASSERT_TRUE(unfiltered.has_value()) << unfiltered.error().code;
  EXPECT_TRUE(unfiltered->visible);

  model::FilterSpec pinned;
  pinned.root.items.push_back(
      model::FilterCondition{name, model::FilterOperator::Is, model::FilterValue::Text{"Ada"}, {}});
  auto seeded = add(pinned);
  ASSERT_TRUE(seeded.has_value()) << seeded.error().code;
  EXPECT_TRUE(seeded->visible);
  EXPECT_EQ(
      text("SELECT fields ->> '$." + name + "' FROM local_record_data WHERE record_id = '" + seeded->record_id + "'"),
      "Ada");

  model::FilterSpec either = pinned;
  either.root.combinator = model::FilterCombinator::Or;
  either.root.items.push_back(
      model::FilterCondition{name, model::FilterOperator::Is, model::FilterValue::Text{"Bob"}, {}});
  auto hidden = add(either);
  ASSERT_TRUE(hidden.has_value()) << hidden.error().code;
  EXPECT_FALSE(hidden->visible);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records WHERE table_id = '" + table_id_ + "'"), 3);
}

}  // namespace
}  // namespace korvell::desktop_runtime
