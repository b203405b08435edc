#include "query/interface/interface_changes.hpp"

#include <gtest/gtest.h>

namespace korvell::query {
namespace {

using contract::Interface;
using contract::InterfaceBlock;
using contract::InterfacePage;
using model::ModelError;

InterfaceBlock block(std::string id, std::int64_t position) {
  InterfaceBlock b;
  b.id = std::move(id);
  b.position = position;
  b.content = contract::TextContent{"x"};
  return b;
}

Interface document(std::size_t pages, std::size_t blocks_on_first) {
  Interface d;
  d.id = "iface_1";
  for (std::size_t i = 0; i < pages; ++i) {
    InterfacePage p;
    p.id = "p" + std::to_string(i);
    p.name = "Page " + std::to_string(i);
    p.position = static_cast<std::int64_t>(i);
    d.pages.push_back(p);
  }
  for (std::size_t i = 0; i < blocks_on_first; ++i) {
    d.pages[0].blocks.push_back(block("b" + std::to_string(i), static_cast<std::int64_t>(i)));
  }
  return d;
}

using BlockChange = InterfaceBlockChange;

TEST(InterfaceChanges, BlockChangesKeepLimitsAndOrder) {
  const Interface d = document(2, 3);
  struct Case {
    std::string name;
    Interface doc;
    BlockChange change;
    std::optional<std::string> label;
  };
  InterfaceBlock unsupported = block("u", 0);
  unsupported.content = contract::UnsupportedContent{};
  InterfaceBlock moved_position = block("b1", 7);
  Interface full = document(1, 24);
  Interface with_control = d;
  InterfaceBlock control = block("ctl", 3);
  control.content = contract::FilterControlContent{{{"gone", "t"}}, {}};
  with_control.pages[0].blocks.push_back(control);
  const std::vector<Case> cases = {
      {"append at the end", d, {BlockChange::Add{block("n", 3)}}, std::nullopt},
      {"position past the end", d, {BlockChange::Add{block("n", 4)}}, "interface position"},
      {"negative position", d, {BlockChange::Add{block("n", -1)}}, "interface position"},
      {"twenty-fifth block", full, {BlockChange::Add{block("n", 0)}}, "interface block id"},
      {"repeated id", d, {BlockChange::Add{block("b2", 0)}}, "interface block id"},
      {"bad id", d, {BlockChange::Add{block("b-x", 0)}}, "interface block"},
      {"unsupported", d, {BlockChange::Add{unsupported}}, "unsupported interface block"},
      {"move to the count", d, {BlockChange::Move{"b0", 3}}, "interface position"},
      {"move missing", d, {BlockChange::Move{"zz", 0}}, "interface block"},
      {"replace with a new position", d, {BlockChange::Replace{moved_position, "b1"}}, "interface block identity"},
      {"bound by a filter control", with_control, {BlockChange::Delete{"gone"}}, "interface filter binding"},
      {"delete missing", d, {BlockChange::Delete{"zz"}}, "interface block"},
  };
  for (const auto& c : cases) {
    auto result = apply_interface_block_change(c.doc, "p0", c.change);
    if (!c.label) {
      EXPECT_TRUE(result) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), ModelError::invalid_value(*c.label)) << c.name;
    }
  }
  Interface tied = d;
  tied.pages[0].blocks[0].position = 5;
  tied.pages[0].blocks[1].position = 5;
  auto moved = apply_interface_block_change(tied, "p0", {BlockChange::Move{"b2", 0}});
  ASSERT_TRUE(moved);
  std::string order;
  for (const auto& b : moved->pages[0].blocks) order += b.id + ":" + std::to_string(b.position) + " ";
  EXPECT_EQ(order, "b2:0 b0:1 b1:2 ");
  EXPECT_TRUE(moved->pages[0].blocks[0].layout);
}

TEST(InterfaceChanges, DeletingASectionFreesItsMembers) {
  Interface d = document(1, 0);
  InterfaceBlock section = block("s", 0);
  section.content = contract::SectionContent{};
  InterfaceBlock member = block("m", 1);
  member.section_id = "s";
  d.pages[0].blocks = {section, member};
  auto result = apply_interface_block_change(d, "p0", {BlockChange::Delete{"s"}});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->pages[0].blocks.size(), 1u);
  EXPECT_FALSE(result->pages[0].blocks[0].section_id);
}

TEST(InterfaceChanges, PagesAndCopies) {
  Interface eight = document(8, 0);
  InterfacePage extra;
  extra.id = "p9";
  EXPECT_EQ(apply_interface_page_change(eight, {InterfacePageChange::Add{extra}}).error(),
            ModelError::invalid_value("interface page id"));
  EXPECT_EQ(duplicate_interface_page(eight, "p0").error(), ModelError::invalid_value("interface page id"));

  Interface five = document(5, 0);
  five.pages[2].blocks = {block("a", 0)};
  InterfaceBlock bound = block("c", 1);
  bound.content = contract::FilterControlContent{{{"a", "t"}, {"elsewhere", "t"}}, {}};
  five.pages[2].blocks.push_back(bound);
  auto id = duplicate_interface_page(five, "p2");
  ASSERT_TRUE(id) << id.error().message();
  ASSERT_EQ(five.pages.size(), 6u);
  EXPECT_EQ(five.pages[3].id, *id);
  EXPECT_EQ(five.pages[3].name, "Page 2 copy");
  EXPECT_EQ(five.pages[4].id, "p3");
  EXPECT_EQ(five.pages[4].position, 4);
  const auto& bindings = std::get<contract::FilterControlContent>(five.pages[3].blocks[1].content).bindings;
  EXPECT_EQ(bindings[0].block_id, five.pages[3].blocks[0].id);
  EXPECT_EQ(bindings[1].block_id, "elsewhere");

  EXPECT_EQ(page_copy_name(std::string(56, 'a') + "   " + std::string(11, 'b')), std::string(56, 'a') + " copy");
  auto page_id = new_interface_object_id("page");
  ASSERT_TRUE(page_id);
  EXPECT_EQ(page_id->size(), 37u);
  EXPECT_EQ(new_interface_object_id("Page").error(), ModelError::invalid_value("interface id kind"));
  EXPECT_EQ(interface_link("iface_1"), "korvell://interface/iface_1");

  InterfacePage renamed = five.pages[0];
  renamed.name = "Renamed";
  EXPECT_TRUE(apply_interface_page_change(five, {InterfacePageChange::Replace{"p0", renamed}}));
  renamed.position = 3;
  EXPECT_EQ(apply_interface_page_change(five, {InterfacePageChange::Replace{"p0", renamed}}).error(),
            ModelError::invalid_value("interface page identity"));
}

}  // namespace
}  // namespace korvell::query

#include "query/interface/suggested_chart.hpp"

namespace korvell::query {
namespace {

TEST(SuggestedChart, BarChartsAreOrderedByTheirMetric) {
  model::FieldDef amount{"amount", "amount", "Amount", model::FieldType(model::FieldType::Number{})};
  auto bar =
      build_suggested_chart_block("t", std::string(70, 'x'), contract::ChartKind::Bar, contract::MetricOperation::Sum,
                                  &amount, contract::GroupBy{"stage", std::nullopt, std::nullopt, false});
  EXPECT_EQ(bar.title.size(), 64u);
  EXPECT_EQ(bar.content.query.limit, 24u);
  EXPECT_EQ(bar.content.query.metrics[0].label, "Amount");
  ASSERT_TRUE(bar.content.query.order);
  EXPECT_EQ(bar.content.query.order->metric_index, 0u);
  EXPECT_EQ(bar.content.display->series[0].label, "Amount");
  auto kpi = build_suggested_chart_block("t", "Total", contract::ChartKind::Kpi, contract::MetricOperation::Count,
                                         nullptr, std::nullopt);
  EXPECT_EQ(kpi.content.query.limit, 1u);
  EXPECT_EQ(kpi.content.query.metrics[0].label, "Rows");
  EXPECT_FALSE(kpi.content.query.order);
}

}  // namespace
}  // namespace korvell::query
