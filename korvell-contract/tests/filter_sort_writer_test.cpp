#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/write.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;
using model::FilterCondition;
using model::FilterGroup;
using model::FilterOperator;
using model::FilterValue;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string condition_text(FilterValue value, FilterOperator op = FilterOperator::Is,
                           std::optional<std::string> json_path = std::nullopt) {
  FilterGroup group;
  group.items.push_back(FilterCondition{"f1", op, std::move(value), std::move(json_path)});
  return json::write(write_filter_group(group).as_object().find("items")->as_array()[0]);
}

TEST(FilterWriter, ValueKinds) {
  struct Case {
    FilterValue value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FilterValue::Text{"won"}, R"({"kind":"text","value":"won"})"},
      {FilterValue::Number{5}, R"({"kind":"number","value":5.0})"},
      {FilterValue::Number{2.5}, R"({"kind":"number","value":2.5})"},
      {FilterValue::Number{kNaN}, R"({"kind":"number","value":null})"},
      {FilterValue::Boolean{false}, R"({"kind":"boolean","value":false})"},
      {FilterValue::TextList{{"a", "b"}}, R"({"kind":"text_list","values":["a","b"]})"},
      {FilterValue::TextList{}, R"({"kind":"text_list","values":[]})"},
      {FilterValue::NumberRange{1, 0.1}, R"({"kind":"number_range","start":1.0,"end":0.1})"},
      {FilterValue::NumberList{{1, kInf, -3.25}}, R"({"kind":"number_list","values":[1.0,null,-3.25]})"},
      {FilterValue::None{}, R"({"kind":"none"})"},
      {FilterValue::Date{"2026-13-45"}, R"({"kind":"date","value":"2026-13-45"})"},
      {FilterValue::DateRange{"2026-01-01", "2025-12-31"},
       R"({"kind":"date_range","start":"2026-01-01","end":"2025-12-31"})"},
      {FilterValue::RelativeDate{"past_7_days"}, R"({"kind":"relative_date","value":"past_7_days"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(condition_text(c.value),
              R"({"field_id":"f1","operator":"is","value":)" + c.expected + R"(,"json_path":null})");
  }
}

TEST(FilterWriter, ConditionWritesOperatorAndPath) {
  EXPECT_EQ(condition_text(FilterValue::None{}, FilterOperator::FoundBy, "/a/0"),
            R"({"field_id":"f1","operator":"found_by","value":{"kind":"none"},"json_path":"/a/0"})");
  // Operators are written whatever value they carry; checks belong elsewhere.
  EXPECT_EQ(condition_text(FilterValue::Text{"x"}, FilterOperator::IsTrue),
            R"({"field_id":"f1","operator":"is_true","value":{"kind":"text","value":"x"},"json_path":null})");
}

TEST(FilterWriter, GroupsNestWithItemsFirst) {
  model::FilterSpec empty;
  EXPECT_EQ(json::write(write_filter_spec(empty)), R"({"root":{"combinator":"and","items":[]}})");

  model::FilterSpec nested;
  nested.root.combinator = model::FilterCombinator::Or;
  FilterGroup inner;
  inner.items.push_back(FilterCondition{"f2", FilterOperator::IsEmpty, FilterValue::None{}, std::nullopt});
  nested.root.groups.push_back(inner);
  nested.root.items.push_back(FilterCondition{"f1", FilterOperator::Gt, FilterValue::Number{3}, std::nullopt});
  EXPECT_EQ(
      json::write(write_filter_spec(nested)),
      R"({"root":{"combinator":"or","items":[{"field_id":"f1","operator":"gt","value":{"kind":"number","value":3.0},"json_path":null}],)"
      R"("groups":[{"combinator":"and","items":[{"field_id":"f2","operator":"is_empty","value":{"kind":"none"},"json_path":null}]}]}})");
  EXPECT_EQ(json::write(write_optional_filter(std::nullopt)), "null");
}

TEST(FilterWriter, SortKeys) {
  json::Object none;
  write_sort_spec(none, std::nullopt);
  EXPECT_EQ(json::write(none), R"({"sort":null})");

  model::SortSpec sort;
  sort.keys.push_back({"f1", model::SortDirection::Desc, std::nullopt});
  sort.keys.push_back({"f2", model::SortDirection::Asc, "/name"});
  json::Object source;
  write_sort_spec(source, sort);
  EXPECT_EQ(
      json::write(source),
      R"({"sort":{"keys":[{"field_id":"f1","direction":"desc"},{"field_id":"f2","direction":"asc","json_path":"/name"}]}})");

  json::Object empty_keys;
  write_sort_spec(empty_keys, model::SortSpec{});
  EXPECT_EQ(json::write(empty_keys), R"({"sort":{"keys":[]}})");
}

}  // namespace
}  // namespace korvell::contract
