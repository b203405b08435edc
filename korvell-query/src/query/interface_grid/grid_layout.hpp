// The twelve-column grid of an interface page: reading order (free blocks,
// then each section followed by its members), each block's effective width
// and height, the flow of blocks into rows, and the layout edits of the
// dashboard. Every operation works on copies and returns a new block list
// (or a refusal); a successful edit renumbers positions in the final order
// and lays the list out again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "contract/interface/interface_document.hpp"

namespace korvell::query {

inline constexpr std::int64_t kGridColumns = 12;
inline constexpr std::int64_t kMaxBlockHeight = 8;
inline constexpr std::int64_t kDefaultBlockHeight = 2;

using Blocks = std::vector<contract::InterfaceBlock>;

struct GridPlacement {
  std::string block_id;
  std::int64_t column = 0;  // 0-based
  std::int64_t row = 1;
  std::int64_t width = 1;
  std::int64_t height = 1;
  bool operator==(const GridPlacement&) const = default;
};

struct BlockLayoutOutcome {
  enum class Kind : std::uint8_t {
    NotOnPage,
    AtMinimumWidth,
    AtFullWidth,
    NoRoomAbove,
    AlreadyInTopRow,
    AlreadyOnOwnRow,
    Changed,
  };
  Kind kind = Kind::NotOnPage;
  std::string title;  // the block's title, for the refusals that name it
  Blocks blocks;      // Changed only
};
// The sentence shown for a refusal; empty for Changed.
std::string layout_outcome_text(const BlockLayoutOutcome& outcome);

Blocks layout_interface_blocks(const Blocks& blocks);
std::vector<GridPlacement> flow_interface_blocks(const Blocks& blocks);
Blocks order_blocks_for_reading(const Blocks& blocks);
std::pair<std::int64_t, std::int64_t> block_grid_size(const contract::InterfaceBlock& block);

std::optional<Blocks> reorder_interface_block(const Blocks& blocks, std::string_view dragged_id,
                                              std::string_view target_id);
BlockLayoutOutcome resize_interface_block(const Blocks& blocks, std::string_view block_id, std::int64_t width_change);
BlockLayoutOutcome move_block_row(const Blocks& blocks, std::string_view block_id, bool down);
std::optional<Blocks> set_block_new_row(const Blocks& blocks, std::string_view block_id, bool flag);
std::optional<Blocks> duplicate_interface_block(const Blocks& blocks, std::string_view block_id, std::string copy_id);
Blocks place_new_interface_block(const Blocks& blocks, contract::InterfaceBlock block);
std::optional<Blocks> set_block_section(const Blocks& blocks, std::string_view block_id,
                                        const std::optional<std::string>& section_id);
std::optional<Blocks> remove_interface_section(const Blocks& blocks, std::string_view section_id);

}  // namespace korvell::query
