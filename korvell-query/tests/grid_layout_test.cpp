#include "query/interface_grid/grid_layout.hpp"

#include <gtest/gtest.h>

namespace korvell::query {
namespace {

using contract::BlockLayout;
using contract::InterfaceBlock;
using Kind = BlockLayoutOutcome::Kind;

InterfaceBlock text_block(std::string id, std::int64_t position, std::int64_t width, bool new_row = false,
                          std::optional<std::string> section = {}) {
  InterfaceBlock b;
  b.id = id;
  b.title = "T" + id;
  b.position = position;
  b.section_id = std::move(section);
  b.layout = BlockLayout{1, 1, width, 2, new_row};
  b.content = contract::TextContent{"x"};
  return b;
}

InterfaceBlock section(std::string id, std::int64_t position) {
  InterfaceBlock b;
  b.id = id;
  b.title = "S" + id;
  b.position = position;
  b.content = contract::SectionContent{};
  return b;
}

InterfaceBlock chart(std::string id, std::optional<contract::ChartKind> kind, std::optional<std::int64_t> width) {
  InterfaceBlock b;
  b.id = id;
  contract::ChartContent content;
  if (kind) content.display = contract::BlockDisplay{*kind};
  b.content = content;
  if (width) b.layout = BlockLayout{1, 1, *width, 2, false};
  return b;
}

// "id:col,row,width" for each block, in list order.
std::string layout_text(const Blocks& blocks) {
  std::string out;
  for (const auto& b : blocks) {
    out += b.id + ":" + std::to_string(b.layout->column) + "," + std::to_string(b.layout->row) + "," +
           std::to_string(b.layout->width) + " ";
  }
  return out;
}

TEST(GridLayout, FlowFillsRowsAndHonoursNewRowFlags) {
  EXPECT_EQ(layout_text(layout_interface_blocks({text_block("a", 0, 6), text_block("b", 1, 6), text_block("c", 2, 6)})),
            "a:1,1,6 b:7,1,6 c:1,2,6 ");
  EXPECT_EQ(
      layout_text(layout_interface_blocks({text_block("a", 0, 6), text_block("b", 1, 6, true), text_block("c", 2, 6)})),
      "a:1,1,6 b:1,2,6 c:7,2,6 ");
  EXPECT_EQ(layout_text(layout_interface_blocks({text_block("a", 0, 6, true)})), "a:1,1,6 ");
}

TEST(GridLayout, EffectiveSizes) {
  struct Case {
    InterfaceBlock block;
    std::pair<std::int64_t, std::int64_t> size;
  };
  InterfaceBlock table;
  table.content = contract::TableContent{};
  table.layout = BlockLayout{1, 1, 2, 9, false};
  const std::vector<Case> cases = {
      {text_block("t", 0, 0), {12, 2}},
      {text_block("t", 0, 13), {12, 2}},
      {table, {4, 2}},
      {chart("k", contract::ChartKind::Kpi, 1), {2, 2}},
      {chart("b", contract::ChartKind::Bar, 1), {3, 2}},
      {chart("p", contract::ChartKind::Pie, std::nullopt), {4, 2}},
      {chart("n", std::nullopt, std::nullopt), {3, 2}},
      {section("s", 0), {12, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(block_grid_size(c.block), c.size) << c.block.id;
}

TEST(GridLayout, FreeBlocksFirstThenSectionsWithTheirMembers) {
  const Blocks blocks = {section("s1", 0), text_block("m1", 1, 6, false, "s1"), text_block("free", 5, 6),
                         text_block("lost", 9, 6, false, "nosuch")};
  std::string ids;
  for (const auto& b : order_blocks_for_reading(blocks)) ids += b.id + " ";
  EXPECT_EQ(ids, "free lost s1 m1 ");
  EXPECT_EQ(layout_text(layout_interface_blocks(blocks)), "s1:1,2,12 m1:1,3,6 free:1,1,6 lost:7,1,6 ");
}

TEST(GridLayout, RefusalTextsNameTheBlock) {
  struct Case {
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Kind::NotOnPage, "That block is no longer on this page"},
      {Kind::AtMinimumWidth, "Revenue is as narrow as it can be"},
      {Kind::AtFullWidth, "Revenue already spans the page"},
      {Kind::NoRoomAbove, "No room for Revenue in the row above"},
      {Kind::AlreadyInTopRow, "Revenue is already in the top row"},
      {Kind::AlreadyOnOwnRow, "Revenue is already on its own row"},
      {Kind::Changed, ""},
  };
  for (const auto& c : cases) {
    BlockLayoutOutcome outcome;
    outcome.kind = c.kind;
    outcome.title = "Revenue";
    EXPECT_EQ(layout_outcome_text(outcome), c.text);
  }
}

TEST(GridLayout, ResizeAndRowMovesReportTheirLimits) {
  const Blocks row = {text_block("a", 0, 12)};
  auto wider = resize_interface_block(row, "a", 1);
  EXPECT_EQ(wider.kind, Kind::AtFullWidth);
  EXPECT_EQ(layout_outcome_text(wider), "Ta already spans the page");
  InterfaceBlock table;
  table.id = "tb";
  table.title = "Table";
  table.content = contract::TableContent{};
  table.layout = BlockLayout{1, 1, 4, 2, false};
  EXPECT_EQ(layout_outcome_text(resize_interface_block({table}, "tb", -1)), "Table is as narrow as it can be");
  EXPECT_EQ(resize_interface_block(row, "zz", 1).kind, Kind::NotOnPage);
  auto narrower = resize_interface_block(row, "a", -4);
  ASSERT_EQ(narrower.kind, Kind::Changed);
  EXPECT_EQ(layout_text(narrower.blocks), "a:1,1,8 ");

  EXPECT_EQ(move_block_row(row, "a", false).kind, Kind::AlreadyInTopRow);
  EXPECT_EQ(move_block_row(row, "a", true).kind, Kind::AlreadyOnOwnRow);
  EXPECT_EQ(move_block_row({section("s", 0)}, "s", false).kind, Kind::AlreadyOnOwnRow);

  const Blocks full_above = {text_block("a", 0, 6), text_block("b", 1, 4), text_block("c", 2, 4, true)};
  EXPECT_EQ(layout_outcome_text(move_block_row(full_above, "c", false)), "No room for Tc in the row above");
  const Blocks room_above = {text_block("a", 0, 6), text_block("b", 1, 2), text_block("c", 2, 4, true)};
  auto up = move_block_row(room_above, "c", false);
  ASSERT_EQ(up.kind, Kind::Changed);
  EXPECT_EQ(layout_text(up.blocks), "a:1,1,6 b:7,1,2 c:9,1,4 ");

  const Blocks three = {text_block("a", 0, 4), text_block("b", 1, 4), text_block("c", 2, 4), text_block("d", 3, 12)};
  auto down = move_block_row(three, "a", true);
  ASSERT_EQ(down.kind, Kind::Changed);
  EXPECT_EQ(layout_text(down.blocks), "b:1,1,4 c:5,1,4 a:1,2,4 d:1,3,12 ");
}

TEST(GridLayout, DuplicatesPlacementsAndSections) {
  const Blocks pair = {text_block("a", 0, 6), text_block("b", 1, 6)};
  auto copy = duplicate_interface_block(pair, "a", "a2");
  ASSERT_TRUE(copy);
  EXPECT_EQ(layout_text(*copy), "a:1,1,6 b:7,1,6 a2:1,2,6 ");
  EXPECT_FALSE(duplicate_interface_block(pair, "zz", "x"));

  auto placed = place_new_interface_block({text_block("a", 0, 6), text_block("b", 1, 12)}, text_block("n", 0, 6));
  EXPECT_EQ(layout_text(placed), "a:1,1,6 n:7,1,6 b:1,2,12 ");

  EXPECT_FALSE(reorder_interface_block(pair, "a", "a"));
  EXPECT_EQ(layout_text(*reorder_interface_block(pair, "a", "b")), "b:1,1,6 a:7,1,6 ");

  const Blocks sectioned = {section("s", 0), text_block("m", 1, 6, false, "s"), text_block("f", 2, 6)};
  auto joined = set_block_section(sectioned, "f", std::string("s"));
  ASSERT_TRUE(joined);
  EXPECT_EQ(layout_text(*joined), "s:1,1,12 m:1,2,6 f:7,2,6 ");
  EXPECT_FALSE(set_block_section(sectioned, "f", std::string("nosuch")));
  auto removed = remove_interface_section(sectioned, "s");
  ASSERT_TRUE(removed);
  EXPECT_EQ(layout_text(*removed), "m:1,1,6 f:7,1,6 ");
  EXPECT_FALSE((*removed)[0].section_id);
}

}  // namespace
}  // namespace korvell::query
