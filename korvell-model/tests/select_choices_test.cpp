#include "model/select_choices.hpp"

#include <gtest/gtest.h>

#include "model/identifier.hpp"

namespace korvell::model {
namespace {

const std::vector<SelectChoice> kChoices = {
    {ChoiceColor::Green, "c_done", "Done"},
    {ChoiceColor::Yellow, "c_prog", "In progress"},
    {ChoiceColor::Red, "c_gone", "\xC3\x89t\xC3\xA9"},  // Été
};

TEST(FindChoiceByName, TrimmedAndCaseInsensitive) {
  for (std::string_view text : {"done", "DONE", " Done ",
                                "\xC2\xA0"
                                "dOnE\t"}) {
    EXPECT_EQ(find_choice_by_name(kChoices, text), "c_done") << text;
  }
  EXPECT_EQ(find_choice_by_name(kChoices, "\xC3\xA9t\xC3\xA9"), "c_gone");
  auto miss = find_choice_by_name(kChoices, " Don ");
  ASSERT_FALSE(miss);
  EXPECT_EQ(miss.error().name, "Don");
  EXPECT_EQ(miss.error().valid, (std::vector<std::string>{"Done", "In progress", "\xC3\x89t\xC3\xA9"}));
  // Ids are not names here.
  EXPECT_FALSE(find_choice_by_name(kChoices, "c_done"));
}

TEST(ResolveChoiceToken, IdOrName) {
  EXPECT_EQ(resolve_choice_token(kChoices, "c_done"), "c_done");
  EXPECT_EQ(resolve_choice_token(kChoices, "in progress"), "c_prog");
  EXPECT_EQ(resolve_choice_token(kChoices, "C_DONE").error(),
            ModelError(ModelError::UnknownChoice{"C_DONE", {"Done", "In progress", "\xC3\x89t\xC3\xA9"}}));
  EXPECT_EQ(choice_id_for(kChoices, "c_prog"), "c_prog");
  EXPECT_EQ(choice_id_for(kChoices, "Nope"), std::nullopt);
  EXPECT_EQ(choice_name_for_id(kChoices, "c_prog"), "In progress");
  EXPECT_EQ(choice_name_for_id(kChoices, "Done"), std::nullopt);
}

TEST(CellChoiceNames, TokensOfSelectCells) {
  struct Case {
    CellValue value;
    std::vector<std::string> tokens;
  };
  const std::vector<Case> cases = {
      {CellValue::text("c_done"), {"c_done"}},
      {CellValue::text(""), {}},
      {CellValue::json("[\"a\",\"b\"]"), {"a", "b"}},
      {CellValue::json("[\"a\",1]"), {}},
      {CellValue::json("{\"a\":1}"), {}},
      {CellValue::json("[\"a\""), {}},
      {CellValue::number(1), {}},
      {CellValue::null(), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_choice_names(c.value), c.tokens) << value_to_text(c.value);
}

TEST(ChoiceNamesText, SkipsDeletedIds) {
  EXPECT_EQ(choice_names_text(kChoices, CellValue::json("[\"c_done\",\"c_deleted\",\"c_prog\"]")), "Done, In progress");
  EXPECT_EQ(choice_names_text(kChoices, CellValue::text("c_prog")), "In progress");
  EXPECT_EQ(choice_names_text(kChoices, CellValue::json("[\"c_deleted\"]")), std::nullopt);
  EXPECT_EQ(choice_names_text(kChoices, CellValue::null()), std::nullopt);
}

TEST(ChoiceIdsToJson, CompactArrayOrNull) {
  EXPECT_EQ(choice_ids_to_json(std::vector<std::string>{}), CellValue::null());
  EXPECT_EQ(choice_ids_to_json(std::vector<std::string>{"b", "a"}), CellValue::json("[\"b\",\"a\"]"));
}

TEST(ApplyChoiceEdits, KeepsRenamesAddsAndDrops) {
  std::vector<ChoiceEdit> edits = {
      {" Finished ", "c_done", ChoiceColor::Blue},
      {"New one", std::nullopt, ChoiceColor::Pink},
  };
  auto next = apply_choice_edits(kChoices, edits);
  ASSERT_TRUE(next);
  ASSERT_EQ(next->size(), 2u);
  EXPECT_EQ((*next)[0], (SelectChoice{ChoiceColor::Blue, "c_done", "Finished"}));
  EXPECT_EQ((*next)[1].name, "New one");
  EXPECT_EQ((*next)[1].color, ChoiceColor::Pink);
  const std::string& id = (*next)[1].id;
  EXPECT_EQ(id.size(), 39u);
  EXPECT_TRUE(id.starts_with("choice_"));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 7), std::string::npos);
  EXPECT_TRUE(is_valid_identifier(id));

  auto again = apply_choice_edits(kChoices, std::vector<ChoiceEdit>{{"x", std::nullopt, ChoiceColor::Blue}});
  ASSERT_TRUE(again);
  EXPECT_NE((*again)[0].id, id);
}

TEST(ApplyChoiceEdits, Refusals) {
  struct Case {
    std::string what;
    std::vector<ChoiceEdit> edits;
    std::string subject;
  };
  const std::vector<Case> cases = {
      {"same id twice", {{"A", "c_done", ChoiceColor::Blue}, {"B", "c_done", ChoiceColor::Blue}}, "select choice"},
      {"unknown id", {{"A", "c_other", ChoiceColor::Blue}}, "select choice"},
      {"names clash", {{"A", "c_done", ChoiceColor::Blue}, {"a", std::nullopt, ChoiceColor::Blue}}, "select choice"},
      {"blank name", {{"  ", std::nullopt, ChoiceColor::Blue}}, "select choice"},
  };
  for (const auto& c : cases) {
    auto r = apply_choice_edits(kChoices, c.edits);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), ModelError::invalid_value(c.subject)) << c.what;
  }
}

TEST(ResolveFilterChoices, RewritesNamesOnSelectFieldsOnly) {
  FieldType status = FieldType::SingleSelect{{kChoices}};
  FieldType tags = FieldType::MultiSelect{{kChoices}};
  FieldType text = FieldType::Text{};
  std::vector<FieldTypeRef> fields = {{"status", &status}, {"tags", &tags}, {"note", &text}};

  FilterSpec filter;
  filter.root.items = {
      {"status", FilterOperator::Is, FilterValue::Text{"done"}, std::nullopt},
      {"note", FilterOperator::Is, FilterValue::Text{"done"}, std::nullopt},
      {"status", FilterOperator::Is, FilterValue::Text{"done"}, "/x"},
  };
  FilterGroup sub;
  sub.items = {{"tags", FilterOperator::HasAnyOf, FilterValue::TextList{{"in progress", "c_done"}}, std::nullopt},
               {"tags", FilterOperator::IsEmpty, FilterValue::None{}, std::nullopt}};
  filter.root.groups.push_back(sub);

  ASSERT_TRUE(resolve_filter_choices(filter, fields));
  EXPECT_EQ(filter.root.items[0].value, FilterValue(FilterValue::Text{"c_done"}));
  EXPECT_EQ(filter.root.items[1].value, FilterValue(FilterValue::Text{"done"}));
  EXPECT_EQ(filter.root.items[2].value, FilterValue(FilterValue::Text{"done"}));
  EXPECT_EQ(filter.root.groups[0].items[0].value, FilterValue(FilterValue::TextList{{"c_prog", "c_done"}}));
}

TEST(ResolveFilterChoices, FirstUnknownNameStops) {
  FieldType status = FieldType::SingleSelect{{kChoices}};
  std::vector<FieldTypeRef> fields = {{"status", &status}};
  FilterSpec filter;
  filter.root.items = {
      {"status", FilterOperator::Is, FilterValue::Text{"Done"}, std::nullopt},
      {"status", FilterOperator::Is, FilterValue::Text{"Nope"}, std::nullopt},
      {"status", FilterOperator::Is, FilterValue::Text{"In progress"}, std::nullopt},
  };
  auto r = resolve_filter_choices(filter, fields);
  ASSERT_FALSE(r);
  ASSERT_TRUE(r.error().is<ModelError::UnknownChoice>());
  EXPECT_EQ(r.error().get_if<ModelError::UnknownChoice>()->name, "Nope");
  EXPECT_EQ(filter.root.items[0].value, FilterValue(FilterValue::Text{"c_done"}));
  EXPECT_EQ(filter.root.items[2].value, FilterValue(FilterValue::Text{"In progress"}));
}

}  // namespace
}  // namespace korvell::model
