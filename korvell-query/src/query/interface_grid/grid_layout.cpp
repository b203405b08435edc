#include "query/interface_grid/grid_layout.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace korvell::query {

using contract::InterfaceBlock;
using Outcome = BlockLayoutOutcome;

namespace {

bool is_section(const InterfaceBlock& b) { return std::holds_alternative<contract::SectionContent>(b.content); }

const contract::ChartContent* chart_of(const InterfaceBlock& b) {
  return std::get_if<contract::ChartContent>(&b.content);
}

std::int64_t default_width(const InterfaceBlock& b) {
  if (std::holds_alternative<contract::TableContent>(b.content) ||
      std::holds_alternative<contract::TextContent>(b.content)) {
    return 12;
  }
  if (const auto* chart = chart_of(b); chart && chart->display) {
    switch (chart->display->chart_kind) {
      case contract::ChartKind::Kpi:
        return 3;
      case contract::ChartKind::Bar:
      case contract::ChartKind::Line:
      case contract::ChartKind::Area:
        return 6;
      case contract::ChartKind::Pie:
        return 4;
    }
  }
  return 3;
}

std::int64_t minimum_width(const InterfaceBlock& b) {
  if (is_section(b)) return 12;
  if (const auto* chart = chart_of(b)) {
    return chart->display && chart->display->chart_kind != contract::ChartKind::Kpi ? 3 : 2;
  }
  if (std::holds_alternative<contract::TableContent>(b.content)) return 4;
  if (std::holds_alternative<contract::TextContent>(b.content)) return 2;
  if (std::holds_alternative<contract::FilterControlContent>(b.content)) return 2;
  return 1;
}

bool section_present(const Blocks& blocks, const std::optional<std::string>& id) {
  if (!id) return false;
  return std::any_of(blocks.begin(), blocks.end(),
                     [&](const InterfaceBlock& b) { return is_section(b) && b.id == *id; });
}

// The section a block belongs to for row purposes: none when free.
std::optional<std::string> context_of(const Blocks& blocks, const InterfaceBlock& b) {
  if (is_section(b)) return b.id;
  if (section_present(blocks, b.section_id)) return b.section_id;
  return std::nullopt;
}

void renumber(Blocks& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].position = static_cast<std::int64_t>(i);
}

Blocks start(const Blocks& blocks) {
  Blocks out = order_blocks_for_reading(blocks);
  renumber(out);
  return out;
}

Blocks finish(Blocks blocks) {
  renumber(blocks);
  return layout_interface_blocks(blocks);
}

std::optional<std::size_t> index_of(const Blocks& blocks, std::string_view id) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].id == id) return i;
  }
  return std::nullopt;
}

contract::BlockLayout layout_at(const GridPlacement& p, bool new_row) {
  return contract::BlockLayout{p.column + 1, p.row, p.width, p.height, new_row};
}

bool new_row_flag(const InterfaceBlock& b) { return b.layout && b.layout->new_row; }

// Indices (in the list, which is in reading order) of the placements of a
// row whose blocks all share the moving block's context; none otherwise.
std::optional<std::vector<std::size_t>> blocks_in_row(const Blocks& blocks, const std::vector<GridPlacement>& placed,
                                                      std::int64_t row, const std::optional<std::string>& context) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].row != row) continue;
    if (is_section(blocks[i]) || context_of(blocks, blocks[i]) != context) return std::nullopt;
    out.push_back(i);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::string layout_outcome_text(const BlockLayoutOutcome& o) {
  switch (o.kind) {
    case Outcome::Kind::NotOnPage:
      return "That block is no longer on this page";
    case Outcome::Kind::AtMinimumWidth:
      return o.title + " is as narrow as it can be";
    case Outcome::Kind::AtFullWidth:
      return o.title + " already spans the page";
    case Outcome::Kind::NoRoomAbove:
      return "No room for " + o.title + " in the row above";
    case Outcome::Kind::AlreadyInTopRow:
      return o.title + " is already in the top row";
    case Outcome::Kind::AlreadyOnOwnRow:
      return o.title + " is already on its own row";
    case Outcome::Kind::Changed:
      return "";
  }
  return "";
}

Blocks order_blocks_for_reading(const Blocks& blocks) {
  struct Key {
    bool in_section = false;
    std::int64_t section_position = 0;
    std::string section_key;
    int rank = 0;
    std::int64_t position = 0;
  };
  std::vector<std::pair<Key, const InterfaceBlock*>> keyed;
  for (const auto& b : blocks) {
    Key k;
    k.position = b.position;
    if (is_section(b)) {
      k = Key{true, b.position, b.id, 0, b.position};
    } else if (section_present(blocks, b.section_id)) {
      const auto& section = *std::find_if(blocks.begin(), blocks.end(), [&](const InterfaceBlock& s) {
        return is_section(s) && s.id == *b.section_id;
      });
      k = Key{true, section.position, *b.section_id, 1, b.position};
    }
    keyed.emplace_back(std::move(k), &b);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    const Key& a = x.first;
    const Key& b = y.first;
    if (a.in_section != b.in_section) return !a.in_section;
    if (!a.in_section) return a.position < b.position;
    return std::tie(a.section_position, a.section_key, a.rank, a.position) <
           std::tie(b.section_position, b.section_key, b.rank, b.position);
  });
  Blocks out;
  for (const auto& [key, b] : keyed) out.push_back(*b);
  return out;
}

std::pair<std::int64_t, std::int64_t> block_grid_size(const InterfaceBlock& b) {
  if (is_section(b)) return {kGridColumns, 1};
  const std::int64_t height =
      b.layout && b.layout->height >= 1 && b.layout->height <= kMaxBlockHeight ? b.layout->height : kDefaultBlockHeight;
  if (!b.layout || b.layout->width <= 0 || b.layout->width > kGridColumns) return {default_width(b), height};
  return {std::max(b.layout->width, minimum_width(b)), height};
}

std::vector<GridPlacement> flow_interface_blocks(const Blocks& blocks) {
  std::vector<GridPlacement> out;
  std::int64_t row = 1;
  std::int64_t column = 0;
  for (const auto& b : order_blocks_for_reading(blocks)) {
    const auto [width, height] = block_grid_size(b);
    if (column + width > kGridColumns || (column > 0 && new_row_flag(b))) {
      ++row;
      column = 0;
    }
    out.push_back({b.id, column, row, width, height});
    column += width;
  }
  return out;
}

Blocks layout_interface_blocks(const Blocks& blocks) {
  const auto placed = flow_interface_blocks(blocks);
  Blocks out = blocks;
  for (auto& b : out) {
    for (const auto& p : placed) {
      if (p.block_id != b.id) continue;
      b.layout = layout_at(p, new_row_flag(b));
      break;
    }
  }
  return out;
}

std::optional<Blocks> reorder_interface_block(const Blocks& blocks, std::string_view dragged_id,
                                              std::string_view target_id) {
  Blocks list = start(blocks);
  auto i = index_of(list, dragged_id);
  auto j = index_of(list, target_id);
  if (!i || !j || *i == *j) return std::nullopt;
  InterfaceBlock moved = std::move(list[*i]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*i));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(*j), std::move(moved));
  return finish(std::move(list));
}

BlockLayoutOutcome resize_interface_block(const Blocks& blocks, std::string_view block_id, std::int64_t change) {
  Blocks list = start(blocks);
  const auto placed = flow_interface_blocks(list);
  auto at = index_of(list, block_id);
  if (!at) return {Outcome::Kind::NotOnPage, "", {}};
  InterfaceBlock& b = list[*at];
  const GridPlacement& p = placed[*at];
  std::int64_t target = p.width + change;
  if (change < 0) {
    target = std::max(target, std::min(p.width, minimum_width(b)));
    if (target == p.width) return {Outcome::Kind::AtMinimumWidth, b.title, {}};
  } else {
    target = std::min(target, kGridColumns);
    if (target == p.width) return {Outcome::Kind::AtFullWidth, b.title, {}};
  }
  b.layout = contract::BlockLayout{p.column + 1, p.row, target, p.height, new_row_flag(b)};
  return {Outcome::Kind::Changed, "", finish(std::move(list))};
}

BlockLayoutOutcome move_block_row(const Blocks& blocks, std::string_view block_id, bool down) {
  Blocks list = start(blocks);
  const auto placed = flow_interface_blocks(list);
  auto at = index_of(list, block_id);
  if (!at) return {Outcome::Kind::NotOnPage, "", {}};
  const InterfaceBlock moving_block = list[*at];
  const std::string title = moving_block.title;
  if (is_section(moving_block)) return {Outcome::Kind::AlreadyOnOwnRow, title, {}};
  const GridPlacement mine = placed[*at];
  const auto context = context_of(list, moving_block);
  const auto own = blocks_in_row(list, placed, mine.row, context);
  const auto target = blocks_in_row(list, placed, down ? mine.row + 1 : mine.row - 1, context);
  if (!down && !target) return {Outcome::Kind::AlreadyInTopRow, title, {}};
  const std::size_t own_size = own ? own->size() : 1;
  if (down && !target && own_size < 2) return {Outcome::Kind::AlreadyOnOwnRow, title, {}};
  if (!down) {
    std::int64_t widths = mine.width;
    for (auto i : *target) widths += placed[i].width;
    if (widths > kGridColumns) return {Outcome::Kind::NoRoomAbove, title, {}};
  }

  // Work on ids, since indices shift as the block leaves the list.
  if (own && own->size() >= 2 && own->front() == *at) {
    const std::size_t follower = (*own)[1];
    list[follower].layout = layout_at(placed[follower], true);
  }
  std::string anchor_id;
  bool insert_before = false;
  bool flag = false;
  if (down && target) {
    const std::size_t first = target->front();
    list[first].layout = layout_at(placed[first], false);
    anchor_id = list[first].id;
    insert_before = true;
    flag = true;
  } else if (down) {
    anchor_id = list[own->back()].id;
    flag = true;
  } else {
    anchor_id = list[target->back()].id;
    flag = false;
  }
  InterfaceBlock moved = list[*at];
  moved.layout = layout_at(mine, flag);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
  const std::size_t anchor = *index_of(list, anchor_id);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(insert_before ? anchor : anchor + 1), std::move(moved));
  return {Outcome::Kind::Changed, "", finish(std::move(list))};
}

std::optional<Blocks> set_block_new_row(const Blocks& blocks, std::string_view block_id, bool flag) {
  Blocks list = start(blocks);
  const auto placed = flow_interface_blocks(list);
  auto at = index_of(list, block_id);
  if (!at) return std::nullopt;
  list[*at].layout = layout_at(placed[*at], flag);
  return finish(std::move(list));
}

std::optional<Blocks> duplicate_interface_block(const Blocks& blocks, std::string_view block_id, std::string copy_id) {
  Blocks list = start(blocks);
  const auto placed = flow_interface_blocks(list);
  auto at = index_of(list, block_id);
  if (!at) return std::nullopt;
  InterfaceBlock copy = list[*at];
  copy.id = std::move(copy_id);
  copy.layout = layout_at(placed[*at], false);
  std::int64_t widths = placed[*at].width;
  std::size_t last_in_row = *at;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].row != placed[*at].row) continue;
    widths += placed[i].width;
    last_in_row = i;
  }
  const std::size_t after = widths <= kGridColumns ? *at : last_in_row;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(after + 1), std::move(copy));
  return finish(std::move(list));
}

Blocks place_new_interface_block(const Blocks& blocks, InterfaceBlock block) {
  Blocks list = start(blocks);
  const auto placed = flow_interface_blocks(list);
  const std::int64_t width = block_grid_size(block).first;
  std::optional<std::string> context;
  if (is_section(block))
    context = block.id;
  else if (section_present(list, block.section_id))
    context = block.section_id;
  if (block.layout) block.layout->new_row = false;

  struct Row {
    std::int64_t row;
    std::int64_t widths;
    std::size_t last;
  };
  std::vector<Row> rows;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (is_section(list[i]) || context_of(list, list[i]) != context) continue;
    if (!rows.empty() && rows.back().row == placed[i].row) {
      rows.back().widths += placed[i].width;
      rows.back().last = i;
    } else {
      rows.push_back({placed[i].row, placed[i].width, i});
    }
  }
  for (const auto& r : rows) {
    if (r.widths + width <= kGridColumns) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(r.last + 1), std::move(block));
      return finish(std::move(list));
    }
  }
  block.position = std::numeric_limits<std::int64_t>::max();
  list.push_back(std::move(block));
  return finish(order_blocks_for_reading(list));
}

std::optional<Blocks> set_block_section(const Blocks& blocks, std::string_view block_id,
                                        const std::optional<std::string>& section_id) {
  if (section_id && !section_present(blocks, section_id)) return std::nullopt;
  Blocks list = blocks;
  auto at = index_of(list, block_id);
  if (!at || is_section(list[*at])) return std::nullopt;
  list[*at].section_id = section_id;
  list[*at].position = std::numeric_limits<std::int64_t>::max();
  return finish(order_blocks_for_reading(list));
}

std::optional<Blocks> remove_interface_section(const Blocks& blocks, std::string_view section_id) {
  const std::optional<std::string> id{std::string(section_id)};
  if (!section_present(blocks, id)) return std::nullopt;
  Blocks list;
  for (const auto& b : blocks) {
    if (is_section(b) && b.id == section_id) continue;
    list.push_back(b);
    if (list.back().section_id == id) list.back().section_id.reset();
  }
  return finish(order_blocks_for_reading(list));
}

}  // namespace korvell::query
