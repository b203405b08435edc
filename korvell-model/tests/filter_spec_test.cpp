#include "model/filter_spec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvell::model {
namespace {

FilterCondition condition(std::string field_id) {
  FilterCondition c;
  c.field_id = std::move(field_id);
  return c;
}

TEST(FilterSpec, VisitsOwnConditionsThenSubGroupsDepthFirst) {
  FilterGroup inner;
  inner.items = {condition("c")};
  FilterGroup second;
  second.items = {condition("d")};
  FilterGroup first;
  first.items = {condition("b")};
  first.groups = {inner};
  FilterGroup root;
  root.items = {condition("a1"), condition("a2")};
  root.groups = {first, second};

  std::vector<std::string> seen;
  visit_filter_conditions(root, [&](FilterCondition& c) {
    seen.push_back(c.field_id);
    c.field_id += "!";  // visitors may rewrite in place
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2", "b", "c", "d"}));
  EXPECT_EQ(root.groups.at(0).groups.at(0).items.at(0).field_id, "c!");
}

TEST(FilterSpec, NamesFollowTheDeclarationOrder) {
  EXPECT_EQ(filter_operator_names().size(), kFilterOperatorCount);
  EXPECT_EQ(filter_operator_name(FilterOperator::DomainIs), "domain_is");
  EXPECT_EQ(filter_operator_name(FilterOperator::OnOrBefore), "on_or_before");
  EXPECT_EQ(filter_operator_name(FilterOperator::IsExactly), "is_exactly");
  EXPECT_EQ(filter_value_kind_name(FilterValue::Kind::NumberList), "number_list");
  EXPECT_EQ(FilterValue(FilterValue::DateRange{"a", "b"}).kind(), FilterValue::Kind::DateRange);
  EXPECT_EQ(FilterValue().kind(), FilterValue::Kind::None);
}

}  // namespace
}  // namespace korvell::model
