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

TEST(FilterSpec, EmptinessAndDepth) {
  FilterGroup flat;
  EXPECT_TRUE(filter_is_empty(flat));
  EXPECT_EQ(filter_group_depth(flat), 1u);

  FilterGroup nest;
  nest.groups.resize(1);
  nest.groups[0].groups.resize(1);
  EXPECT_TRUE(filter_is_empty(nest));
  EXPECT_TRUE(filter_is_empty(FilterSpec{nest}));
  EXPECT_EQ(filter_group_depth(nest), 3u);
  nest.groups[0].groups[0].items.push_back(condition("x"));
  EXPECT_FALSE(filter_is_empty(nest));

  // Conditions on the way down do not add depth; the deepest branch counts.
  FilterGroup tree;
  tree.items = {condition("c1"), condition("c2")};
  tree.groups.resize(2);
  tree.groups[0].items = {condition("c3")};
  tree.groups[0].groups.resize(1);
  tree.groups[0].groups[0].items = {condition("c4")};
  tree.groups[1].items = {condition("c5")};
  EXPECT_EQ(filter_group_depth(tree), 3u);
}

}  // namespace
}  // namespace korvell::model
