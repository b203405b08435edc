#include <gtest/gtest.h>

#include "storage/tables/search/find_replace.hpp"
#include "table_methods_test_rows.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using testing::add_row;
using testing::count_rows;
using testing::text;

FindReplaceOptions literal(std::string find, std::string replace) {
  FindReplaceOptions o;
  o.find = std::move(find);
  o.replace = std::move(replace);
  return o;
}
FindReplaceOptions regex(std::string find, std::string replace) {
  auto o = literal(std::move(find), std::move(replace));
  o.regex = true;
  return o;
}

class FindReplaceStore : public ::testing::Test {
 protected:
  void SetUp() override {
    model::SelectConfig colors{
        {{model::ChoiceColor::Red, "c_red", "Red"}, {model::ChoiceColor::Blue, "c_blue", "Blue"}}};
    plan_ = testing::make_table(store_, "People",
                                {testing::field("f_text", "Text"), testing::field("f_mail", "Mail", FieldType::Email{}),
                                 testing::field("f_color", "Color", FieldType::SingleSelect{colors}),
                                 testing::field("f_num", "Num", FieldType::Number{})});
  }
  // One row per text, in order r0, r1, ...
  void rows(const std::string& field, const std::vector<std::optional<std::string>>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      testing::Cells cells;
      if (texts[i]) cells[field] = text(*texts[i]);
      add_row(store_, plan_.id, "r" + std::to_string(i), cells);
    }
  }
  std::string cell(const std::string& record, const std::string& field) {
    return testing::text_of(
               store_, "SELECT fields ->> '$." + field + "' FROM local_record_data WHERE record_id = '" + record + "'")
        .value_or("<none>");
  }
  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan plan_;
};

TEST_F(FindReplaceStore, PreviewFollowsMatchingRules) {
  rows("f_text", {"a.c", "abc", "left-right", "ABC", "ab", "  ", std::nullopt, "cost 5", "1+1 (a|b) [x]{2} ^$ #&-~"});
  struct Case {
    FindReplaceOptions options;
    std::vector<std::pair<std::string, std::string>> expected;  // (record, after)
  };
  auto ci = literal("abc", "x");
  ci.case_insensitive = true;
  auto whole = literal("ab", "Z");
  whole.whole_cell = true;
  auto whole_alt = regex("a|b", "Q");
  whole_alt.whole_cell = true;
  FindReplaceOptions fill;
  fill.only_empty = true;
  fill.replace = "filled";
  std::vector<Case> cases = {
      {literal("a.c", "$1"), {{"r0", "$1"}}},
      {literal("abc", "x"), {{"r1", "x"}}},
      {ci, {{"r1", "x"}, {"r3", "x"}}},
      {regex("(\\w+)-(\\w+)", "$2"), {{"r2", "right"}}},
      {regex("(?P<a>\\w+)-(?P<b>\\w+)", "${b}+$a$$"), {{"r2", "right+left$"}}},
      {regex("cost", "$9x"), {{"r7", " 5"}}},
      {whole, {{"r4", "Z"}}},
      {whole_alt, {}},
      {fill, {{"r5", "filled"}, {"r6", "filled"}}},
      {regex("^$", "E"), {{"r6", "E"}}},
      {literal("1+1 (a|b) [x]{2} ^$ #&-~", "ok"), {{"r8", "ok"}}},
  };
  for (const auto& c : cases) {
    auto preview = preview_find_replace(store_, plan_.id, "f_text", c.options);
    ASSERT_TRUE(preview) << c.options.find << ": " << preview.error().message();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& s : preview->samples) got.emplace_back(s.record_id, s.after);
    EXPECT_EQ(got, c.expected) << c.options.find;
    EXPECT_EQ(preview->changed, c.expected.size()) << c.options.find;
  }
}

TEST_F(FindReplaceStore, RefusesBadRequests) {
  FindReplaceOptions empty_only;
  empty_only.only_empty = true;
  struct Case {
    std::string field;
    FindReplaceOptions options;
    ModelError error;
  };
  std::vector<Case> cases = {
      {"f_text", literal("", "x"), ModelError::InvalidValue{"find"}},
      {"f_text", literal(std::string(257, 'a'), "x"), ModelError::InvalidValue{"find"}},
      {"f_text", literal("a", std::string(10001, 'r')), ModelError::InvalidValue{"replacement"}},
      {"f_text", regex("(", "x"), ModelError::InvalidValue{"find pattern"}},
      {"f_num", literal("1", "2"), ModelError::InvalidValue{"field type"}},
      {"f_gone", literal("1", "2"), ModelError::InvalidValue{"field"}},
      {"bad-id", literal("1", "2"), ModelError::InvalidValue{"field"}},
  };
  for (const auto& c : cases) {
    auto r = preview_find_replace(store_, plan_.id, c.field, c.options);
    ASSERT_FALSE(r) << c.field;
    EXPECT_EQ(r.error(), c.error) << c.field;
  }
  EXPECT_EQ(preview_find_replace(store_, "bad table", "f_text", literal("a", "b")).error(),
            ModelError(ModelError::InvalidValue{"table"}));
  EXPECT_TRUE(preview_find_replace(store_, plan_.id, "f_text", empty_only));
  EXPECT_TRUE(preview_find_replace(store_, plan_.id, "f_text", literal("a", std::string(10000, 'r'))));
}

TEST_F(FindReplaceStore, FieldValidationRefusesOrResolvesChoices) {
  rows("f_mail", {"ann@example.com", "bob@example.com"});
  auto mail = preview_find_replace(store_, plan_.id, "f_mail", literal("@", "#"));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->changed, 0u);
  EXPECT_EQ(mail->refused, 2u);
  EXPECT_EQ(find_replace(store_, plan_.id, "f_mail", literal("@", "#"), false).error(),
            ModelError(ModelError::InvalidValue{"nothing to replace"}));

  add_row(store_, plan_.id, "s0", {{"f_color", text("c_red")}});
  add_row(store_, plan_.id, "s1", {{"f_color", text("c_blue")}});
  struct Case {
    std::string replace;
    std::uint64_t changed, refused;
  };
  for (const auto& c : std::vector<Case>{{"Blue", 1, 0}, {"Green", 0, 1}, {"red", 0, 0}, {"", 1, 0}}) {
    auto r = preview_find_replace(store_, plan_.id, "f_color", literal("Red", c.replace));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->changed, c.changed) << c.replace;
    EXPECT_EQ(r->refused, c.refused) << c.replace;
  }
  auto applied = find_replace(store_, plan_.id, "f_color", literal("Red", "Blue"), false);
  ASSERT_TRUE(applied);
  EXPECT_EQ(cell("s0", "f_color"), "c_blue");
  ASSERT_TRUE(find_replace(store_, plan_.id, "f_color", literal("Blue", ""), false));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM local_record_data WHERE fields ->> '$.f_color' IS NOT NULL"), 0);
}

TEST_F(FindReplaceStore, ApplyWritesOneCommitWithAuditAndSyncOperations) {
  testing::bind_cloud(store_);
  std::vector<std::optional<std::string>> texts(40, std::string("old value"));
  texts.push_back("untouched");
  rows("f_text", texts);
  auto outbox_before = count_rows(store_, "SELECT count(*) FROM sync_outbox");
  auto result = find_replace(store_, plan_.id, "f_text", literal("old", "new"), false);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->changed, 40u);
  EXPECT_EQ(cell("r0", "f_text"), "new value");
  EXPECT_EQ(cell("r40", "f_text"), "untouched");
  auto col = [&](const std::string& expr) {
    return testing::text_of(store_, "SELECT " + expr + " FROM commits WHERE id = '" + result->commit_id + "'");
  };
  EXPECT_EQ(col("message"), std::optional<std::string>("Find and replace"));
  EXPECT_EQ(col("json_array_length(scope_json, '$.record_sample_ids')"), std::optional<std::string>("32"));
  EXPECT_EQ(col("summary_json ->> '$.rows_updated' || ',' || (summary_json ->> '$.cells_updated')"),
            std::optional<std::string>("40,40"));
  EXPECT_EQ(
      testing::text_of(store_,
                       "SELECT json_extract(redacted_metadata_json, '$.op') || json_array_length(object_ids_json) "
                       "FROM audit_events WHERE commit_id = '" +
                           result->commit_id + "'"),
      std::optional<std::string>("find_replace41"));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM sync_outbox") - outbox_before, 40);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM sync_outbox WHERE local_commit_id = '" + result->commit_id +
                                   "' AND id = '" + result->commit_id + "_op39'"),
            1);
}

TEST_F(FindReplaceStore, FailureInsideTheWriteLeavesTableAsItWas) {
  rows("f_text", {"old", "old"});
  auto head_before = testing::text_of(store_, "SELECT commit_id FROM project_commit_heads");
  // An outer transaction that the caller rolls back undoes everything.
  ASSERT_TRUE(store_.connection().exec("BEGIN IMMEDIATE"));
  ASSERT_TRUE(find_replace(store_, plan_.id, "f_text", literal("old", "new"), false));
  ASSERT_TRUE(store_.connection().exec("ROLLBACK"));
  EXPECT_EQ(cell("r0", "f_text"), "old");
  EXPECT_EQ(testing::text_of(store_, "SELECT commit_id FROM project_commit_heads"), head_before);
  // An audit refusal inside its own transaction rolls back the cells too.
  ASSERT_TRUE(
      run_sql(store_.connection(),
              "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_events BEGIN SELECT RAISE(ABORT, 'no'); END"));
  EXPECT_FALSE(find_replace(store_, plan_.id, "f_text", literal("old", "new"), false));
  EXPECT_EQ(cell("r1", "f_text"), "old");
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM commits WHERE message = 'Find and replace'"), 0);
}

TEST_F(FindReplaceStore, SamplesAreTheFirstFiveInPositionOrder) {
  rows("f_text", {"x1", "x2", "x3", "x4", "x5", "x6"});
  auto preview = preview_find_replace(store_, plan_.id, "f_text", literal("x", "y"));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->changed, 6u);
  ASSERT_EQ(preview->samples.size(), 5u);
  EXPECT_EQ(preview->samples[4], (FindReplaceSample{"r4", "x5", "y5"}));
}

}  // namespace
}  // namespace korvell::storage
