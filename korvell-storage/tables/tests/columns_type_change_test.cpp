#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "storage/tables/fields/field_type_change.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;

FieldType date_type(bool include_time) {
  model::DateOptions options;
  options.include_time = include_time;
  return FieldType::Date{options};
}

FieldType select_type(bool multi, std::vector<model::SelectChoice> choices = {}) {
  model::SelectConfig config{std::move(choices)};
  if (multi) return FieldType::MultiSelect{config};
  return FieldType::SingleSelect{config};
}

class TypeChangeTest : public testing::WorkspaceFixture {
 protected:
  // A field "f_x" of the given type holding one record per stored value
  // (record ids r0, r1, ... in value order).
  void field_with_values(const FieldType& type, const std::vector<std::string>& stored) {
    add_field("f_x", "Value", type);
    for (std::size_t i = 0; i < stored.size(); ++i) add_record("r" + std::to_string(i), {{"f_x", stored[i]}});
  }
  std::string cell(std::size_t i) {
    return text("SELECT json(fields -> '$.f_x') FROM local_record_data WHERE record_id = 'r" + std::to_string(i) + "'")
        .value_or("<empty>");
  }
  std::string summary(const std::string& commit_id) {
    return text("SELECT summary_json FROM commits WHERE id = '" + commit_id + "'").value_or("");
  }
  std::int64_t summary_count(const std::string& commit_id, const std::string& member) {
    auto value = platform::json::parse(summary(commit_id)).value();
    return *value.get(member)->as_number().as_i64();
  }
  FieldType current_type() {
    for (const auto& f : schema().fields) {
      if (f.id == "f_x") return f.type;
    }
    return FieldType::Text{};
  }
};

TEST_F(TypeChangeTest, PreviewMatchesWhatTheChangeWrites) {
  struct Case {
    std::string name;
    FieldType from;
    std::vector<std::string> stored;
    FieldType to;
    std::vector<std::string> after;  // "<empty>" for a cleared cell
    std::uint64_t converted, emptied, blank;
  };
  const std::vector<Case> cases = {
      {"text to number",
       FieldType::Text{},
       {R"("12")", R"("abc")", R"("  ")", R"("-3.5")"},
       FieldType::Number{},
       {"12", "<empty>", "<empty>", "-3.5"},
       2,
       1,
       1},
      {"number to text", FieldType::Number{}, {"12", "0.5"}, FieldType::Text{}, {R"("12")", R"("0.5")"}, 2, 0, 0},
      {"text to boolean",
       FieldType::Text{},
       {R"("yes")", R"("maybe")", R"("0")"},
       FieldType::Boolean{},
       {"true", "<empty>", "false"},
       2,
       1,
       0},
      {"boolean to text",
       FieldType::Boolean{},
       {"true", "false"},
       FieldType::Text{},
       {R"("true")", R"("false")"},
       2,
       0,
       0},
      {"text to email",
       FieldType::Text{},
       {R"("ann@example.com")", R"("not mail")"},
       FieldType::Email{},
       {R"("ann@example.com")", "<empty>"},
       1,
       1,
       0},
      {"date with time to date", date_type(true), {"1700000000000"}, date_type(false), {"1699920000000"}, 1, 0, 0},
      {"text to date",
       FieldType::Text{},
       {R"("2024-03-05")", R"("soon")"},
       date_type(false),
       {"1709596800000", "<empty>"},
       1,
       1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        db().exec("DELETE FROM local_records; DELETE FROM local_fields WHERE id = 'f_x'; "
                  "UPDATE local_table_stats SET record_count = 0, next_position = 0"));
    next_position_ = 0;
    field_with_values(c.from, c.stored);
    auto preview = preview_field_type_change(store(), table_id_, "f_x", c.to);
    ASSERT_TRUE(preview.has_value()) << preview.error().message();
    EXPECT_EQ(preview->converted, c.converted);
    EXPECT_EQ(preview->emptied, c.emptied);
    EXPECT_EQ(preview->blank, c.blank);
    auto changed = change_field_type(store(), table_id_, "f_x", c.to, false, kChangeFieldTypeMessage);
    ASSERT_TRUE(changed.has_value()) << changed.error().message();
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(cell(i), c.after[i]) << "record " << i;
    EXPECT_EQ(summary_count(changed->commit_id, "cells_updated"), static_cast<std::int64_t>(preview->converted));
    EXPECT_EQ(summary_count(changed->commit_id, "outcomes_empty"), static_cast<std::int64_t>(preview->emptied));
    EXPECT_EQ(current_type().kind(), c.to.kind());
  }
}

TEST_F(TypeChangeTest, EmptiedSamplesComeFirstAndTheNoteNamesBothTypes) {
  field_with_values(FieldType::Text{}, {R"("1")", R"("abc")"});
  auto preview = preview_field_type_change(store(), table_id_, "f_x", FieldType::Number{}).value();
  ASSERT_EQ(preview.samples.size(), 2u);
  EXPECT_EQ(preview.samples[0].record_id, "r1");
  EXPECT_TRUE(std::holds_alternative<model::CellCoercion::NotConvertible>(preview.samples[0].outcome.outcome));
  auto changed =
      change_field_type(store(), table_id_, "f_x", FieldType::Number{}, false, kChangeFieldTypeMessage).value();
  EXPECT_NE(summary(changed.commit_id).find(R"("note":"Value|text|number")"), std::string::npos);
  EXPECT_EQ(summary_count(changed.commit_id, "outcomes_empty"), 1);
}

TEST_F(TypeChangeTest, FormatOnlyChangesKeepValues) {
  model::NumberFormat two_decimals;
  two_decimals.decimals = 2;
  field_with_values(FieldType::Number{two_decimals}, {"1.25"});
  bind_cloud();
  model::NumberFormat currency;
  currency.currency = "$";
  auto changed =
      change_field_type(store(), table_id_, "f_x", FieldType::Number{currency}, false, kChangeFieldTypeMessage);
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_EQ(cell(0), "1.25");
  EXPECT_EQ(summary_count(changed->commit_id, "cells_updated"), 0);
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(text_of(*rows[0].operation.get("payload"), "kind"), "upsert_field");
  EXPECT_EQ(preview_field_type_change(store(), table_id_, "f_x", FieldType::Number{}).value(),
            FieldTypeChangePreview{});
}

TEST_F(TypeChangeTest, DateTimeDropIsAConversionWithCellOperations) {
  field_with_values(date_type(true), {"1700000000000", "1700000000001"});
  EXPECT_TRUE(is_format_only_change(date_type(false), date_type(true)));
  EXPECT_FALSE(is_format_only_change(date_type(true), date_type(false)));
  bind_cloud();
  auto changed = change_field_type(store(), table_id_, "f_x", date_type(false), false, kChangeFieldTypeMessage).value();
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 3u);
  const auto& first = *rows[0].operation.get("payload");
  EXPECT_EQ(text_of(first, "kind"), "convert_field");
  EXPECT_EQ(first.get("converter_version")->as_number().text(), "2");
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "kind"), "upsert_cells");
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "record_id"), "r0");
  EXPECT_EQ(rows[2].id, changed.commit_id + "_op2");
}

TEST_F(TypeChangeTest, SelectChoicesAreInferredFromStoredTexts) {
  field_with_values(FieldType::Text{}, {R"("Acme")", R"("acme ")", R"("Beta")"});
  ASSERT_TRUE(
      change_field_type(store(), table_id_, "f_x", select_type(false), false, kChangeFieldTypeMessage).has_value());
  FieldType type = current_type();
  const auto& choices = type.select_config()->choices;
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].name, "Acme");
  EXPECT_EQ(choices[0].color, model::ChoiceColor::Blue);
  EXPECT_EQ(choices[1].name, "Beta");
  EXPECT_EQ(choices[1].color, model::ChoiceColor::Cyan);
  EXPECT_TRUE(choices[0].id.starts_with("choice_"));
  EXPECT_EQ(cell(1), "\"" + choices[0].id + "\"");
}

TEST_F(TypeChangeTest, MultiSelectChoicesSplitAtCommas) {
  field_with_values(FieldType::Text{}, {R"("a, b, , c")"});
  ASSERT_TRUE(
      change_field_type(store(), table_id_, "f_x", select_type(true), false, kChangeFieldTypeMessage).has_value());
  std::vector<std::string> names;
  FieldType type = current_type();
  for (const auto& c : type.select_config()->choices) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TypeChangeTest, AtMostFiveHundredInferredChoices) {
  std::vector<std::string> stored;
  for (int i = 0; i < 501; ++i) stored.push_back("\"v" + std::to_string(i) + "\"");
  field_with_values(FieldType::Text{}, stored);
  EXPECT_EQ(change_field_type(store(), table_id_, "f_x", select_type(false), false, kChangeFieldTypeMessage).error(),
            ModelError::InvalidValue{"select choices"});
  ASSERT_TRUE(run_sql(db(), "DELETE FROM local_records WHERE id = 'r500'"));
  auto changed = change_field_type(store(), table_id_, "f_x", select_type(false), false, kChangeFieldTypeMessage);
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_EQ(current_type().select_config()->choices.size(), 500u);
}

TEST_F(TypeChangeTest, SelectKindsShareTheirChoices) {
  model::SelectChoice hot{model::ChoiceColor::Red, "choice_hot", "Hot"};
  model::SelectChoice cold{model::ChoiceColor::Blue, "choice_cold", "Cold"};
  field_with_values(select_type(false, {hot, cold}), {R"("choice_hot")"});
  ASSERT_TRUE(
      change_field_type(store(), table_id_, "f_x", select_type(true), false, kChangeFieldTypeMessage).has_value());
  EXPECT_EQ(current_type(), select_type(true, {hot, cold}));
  // A multi-select cell holds the JSON text of its id list.
  EXPECT_EQ(cell(0), R"("[\"choice_hot\"]")");
}

TEST_F(TypeChangeTest, OptionEdits) {
  model::SelectChoice hot{model::ChoiceColor::Red, "choice_hot", "Hot"};
  model::SelectChoice cold{model::ChoiceColor::Blue, "choice_cold", "Cold"};
  field_with_values(select_type(false, {hot, cold}), {R"("choice_hot")", R"("choice_cold")"});
  std::vector<SelectOptionEdit> same{{"Hot", "choice_hot", model::ChoiceColor::Red},
                                     {"Cold", "choice_cold", model::ChoiceColor::Blue}};
  EXPECT_EQ(edit_select_options(store(), table_id_, "f_x", same).value(), std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Edit options'"), 0);

  EXPECT_EQ(field_type_with_options(store(), table_id_, "f_x", {{"X", "choice_gone", model::ChoiceColor::Red}}).error(),
            ModelError::InvalidValue{"select choice"});
  EXPECT_EQ(field_type_with_options(
                store(), table_id_, "f_x",
                {{"A", "choice_hot", model::ChoiceColor::Red}, {"B", "choice_hot", model::ChoiceColor::Red}})
                .error(),
            ModelError::InvalidValue{"select choice"});

  auto edited = edit_select_options(
      store(), table_id_, "f_x",
      {{" Warm ", "choice_hot", model::ChoiceColor::Orange}, {"New", std::nullopt, model::ChoiceColor::Green}});
  ASSERT_TRUE(edited.has_value()) << edited.error().message();
  ASSERT_TRUE(edited->has_value());
  FieldType type = current_type();
  const auto& choices = type.select_config()->choices;
  EXPECT_EQ(choices[0], (model::SelectChoice{model::ChoiceColor::Orange, "choice_hot", "Warm"}));
  EXPECT_TRUE(choices[1].id.starts_with("choice_"));
  EXPECT_EQ(cell(0), R"("choice_hot")");
  EXPECT_EQ(cell(1), "<empty>");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Edit options'"), 1);
}

TEST_F(TypeChangeTest, Refusals) {
  field_with_values(FieldType::Text{}, {R"("x")"});
  model::FormulaDefinition definition;
  definition.expression = "1";
  struct Case {
    std::string table, field;
    FieldType to;
    ModelError error;
  };
  const std::vector<Case> cases = {
      {" ", "f_x", FieldType::Number{}, ModelError::EmptyValue{"table"}},
      {table_id_, "f_x", FieldType::Formula{definition}, ModelError::InvalidValue{"field type"}},
      {table_id_, "f_missing", FieldType::Number{}, ModelError::InvalidValue{"field"}},
      {table_id_, "f_x", FieldType::Text{}, ModelError::InvalidValue{"field type"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(change_field_type(store(), c.table, c.field, c.to, false, kChangeFieldTypeMessage).error(), c.error);
  }
  add_field("f_calc", "Calc", FieldType::Formula{definition});
  EXPECT_EQ(change_field_type(store(), table_id_, "f_calc", FieldType::Text{}, false, kChangeFieldTypeMessage).error(),
            ModelError::InvalidValue{"field type"});
  EXPECT_EQ(field_type_with_options(store(), table_id_, "f_x", {}).error(), ModelError::InvalidValue{"field type"});
  ASSERT_TRUE(db().exec("INSERT INTO kits VALUES ('" + workspace() +
                        "', 'kit_1', 'Kit', '', 1, '{}', 1, 1);"
                        "INSERT INTO kit_instances VALUES ('inst_1', '" +
                        table_id_ +
                        "', 'kit_1', 1, '{}', 1, 1);"
                        "INSERT INTO kit_instance_fields VALUES ('f_x', 'inst_1', 'step_1');"));
  EXPECT_TRUE(change_field_type(store(), table_id_, "f_x", FieldType::Number{}, false, kChangeFieldTypeMessage)
                  .error()
                  .is<ModelError::Kit>());
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Change field type'"), 0);
}

TEST_F(TypeChangeTest, PreviewOfAnEmptyField) {
  field_with_values(FieldType::Text{}, {});
  EXPECT_EQ(preview_field_type_change(store(), table_id_, "f_x", FieldType::Number{}).value(),
            FieldTypeChangePreview{});
}

}  // namespace
}  // namespace korvell::storage
