#include "query/filter/filter_model.hpp"

#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::query {
namespace {

using model::FieldType;
using model::FilterCombinator;
using model::FilterCondition;
using model::FilterGroup;
using model::FilterValue;
using Op = model::FilterOperator;

std::string rewrite(std::string_view text) {
  auto value = platform::json::parse(text);
  EXPECT_TRUE(value) << text;
  filter_from_json(*value);
  return platform::json::write(*value);
}

std::string item(std::string_view json) {
  return R"({"root":{"combinator":"and","items":[)" + std::string(json) + "]}}";
}

TEST(FilterFromJson, LooseAgentFiltersAreRewritten) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {item(R"({"field_id":"f","operator":"con","text":"acme"})"),
       item(R"({"field_id":"f","operator":"contains","value":{"kind":"text","value":"acme"}})")},
      {item(R"({"operator":"co"})"), item(R"({"operator":"contains"})")},
      {item(R"({"value":{"kind":"number","value":" 42 "}})"), item(R"({"value":{"kind":"number","value":42.0}})")},
      {item(R"({"value":{"kind":"number","value":"1e3"}})"), item(R"({"value":{"kind":"number","value":1000.0}})")},
      {item(R"({"value":{"kind":"number","value":"abc"}})"), item(R"({"value":{"kind":"number","value":"abc"}})")},
      {item(R"({"value":{"kind":"number","value":"inf"}})"), item(R"({"value":{"kind":"number","value":"inf"}})")},
      {item(R"({"value":{"kind":"number","value":"NaN"}})"), item(R"({"value":{"kind":"number","value":"NaN"}})")},
      {item(R"({"value":{"kind":"boolean","value":" TRUE "}})"), item(R"({"value":{"kind":"boolean","value":true}})")},
      {item(R"({"value":{"kind":"boolean","value":"yes"}})"), item(R"({"value":{"kind":"boolean","value":"yes"}})")},
      {item(R"({"value":{"kind":"number_list","values":["1",2,"x"]}})"),
       item(R"({"value":{"kind":"number_list","values":[1.0,2,"x"]}})")},
      {item(R"({"value":{"kind":"number_range","start":"1","end":"2"}})"),
       item(R"({"value":{"kind":"number_range","start":1.0,"end":2.0}})")},
      {item(R"({"value":{"text":"t","other":1}})"), item(R"({"value":{"kind":"text","value":"t"}})")},
      {item(R"({"text":"a","value":{"kind":"number","value":"5"}})"),
       item(R"({"text":"a","value":{"kind":"number","value":5.0}})")},
      {R"({"root":{"items":[],"groups":[{"items":[{"operator":"con"}]}]}})",
       R"({"root":{"items":[],"groups":[{"items":[{"operator":"con"}]}]}})"},
      {R"([1,2])", R"([1,2])"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.in), c.out) << c.in;
}

FilterCondition cond(std::string field_id, Op op, FilterValue value = FilterValue::None{}) {
  return FilterCondition{std::move(field_id), op, std::move(value), std::nullopt};
}

TEST(AndFilterGroups, FlattensConjunctionsAndNestsDisjunctions) {
  const FilterGroup a{FilterCombinator::And,
                      {cond("a", Op::IsEmpty)},
                      {FilterGroup{FilterCombinator::Or, {cond("x", Op::IsEmpty)}, {}}}};
  const FilterGroup b{FilterCombinator::And, {cond("b", Op::IsEmpty)}, {}};
  const FilterGroup o{FilterCombinator::Or, {cond("c", Op::IsEmpty), cond("d", Op::IsEmpty)}, {}};
  const FilterGroup single_or{FilterCombinator::Or, {cond("e", Op::IsEmpty)}, {}};
  EXPECT_EQ(and_filter_groups(FilterGroup{}, o), o);
  EXPECT_EQ(and_filter_groups(a, FilterGroup{}), a);
  const FilterGroup ab = and_filter_groups(a, b);
  EXPECT_EQ(ab.combinator, FilterCombinator::And);
  EXPECT_EQ(ab.items, (std::vector{cond("a", Op::IsEmpty), cond("b", Op::IsEmpty)}));
  EXPECT_EQ(ab.groups, a.groups);
  const FilterGroup ao = and_filter_groups(b, o);
  EXPECT_EQ(ao.items, b.items);
  EXPECT_EQ(ao.groups, std::vector{o});
  EXPECT_EQ(and_filter_groups(b, single_or).items, (std::vector{cond("b", Op::IsEmpty), cond("e", Op::IsEmpty)}));
}

TEST(FilterDefaultValues, OnlyAgreeingClaimsOfTheRootBecomeValues) {
  const std::vector<model::FieldDef> fields = {
      {"t", "t", "t", FieldType(FieldType::Text{})},
      {"n", "n", "n", FieldType(FieldType::Number{})},
      {"b", "b", "b", FieldType(FieldType::Boolean{})},
  };
  using Pairs = std::vector<std::pair<std::string, model::CellValue>>;
  struct Case {
    FilterGroup root;
    Pairs expected;
  };
  const auto t = [](std::string s) { return FilterValue(FilterValue::Text{std::move(s)}); };
  const std::vector<Case> cases = {
      {{FilterCombinator::And, {cond("t", Op::Is, t("x")), cond("t", Op::Is, t("x"))}, {}},
       {{"t", model::CellValue::text("x")}}},
      {{FilterCombinator::And, {cond("t", Op::Is, t("x")), cond("t", Op::Is, t("y"))}, {}}, {}},
      {{FilterCombinator::And, {cond("t", Op::IsEmpty), cond("t", Op::Is, t("x"))}, {}}, {}},
      {{FilterCombinator::Or, {cond("t", Op::Is, t("x")), cond("n", Op::Eq, FilterValue::Number{1})}, {}}, {}},
      {{FilterCombinator::Or, {cond("n", Op::Eq, FilterValue::Number{2})}, {}}, {{"n", model::CellValue::number(2)}}},
      {{FilterCombinator::And,
        {cond("b", Op::IsFalse), cond("n", Op::Eq, FilterValue::Number{3}), cond("zz", Op::IsTrue),
         cond("b", Op::Is, FilterValue::Boolean{false})},
        {}},
       {{"b", model::CellValue::boolean(false)}, {"n", model::CellValue::number(3)}}},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_default_values(c.root, fields), c.expected);
}

TEST(ParseFilterDate, OnlyPaddedRealDates) {
  EXPECT_TRUE(parse_filter_date("2024-02-29"));
  for (std::string bad :
       {"2023-02-29", "2024-2-05", "2024/02/05", "2024-02-5 ", "2024-13-01", "2024-00-10", "abcd-ef-gh"}) {
    EXPECT_EQ(parse_filter_date(bad).error(), model::ModelError::invalid_value("filter date")) << bad;
  }
}

}  // namespace
}  // namespace korvell::query
