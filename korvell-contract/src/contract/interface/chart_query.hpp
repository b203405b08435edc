// The aggregate query that a chart block asks for when it is drawn.
#pragma once

#include <cstdint>
#include <optional>

#include "contract/interface/interface_document.hpp"

namespace korvell::contract {

// A pie chart never asks for more slices than this, whatever its query stores.
inline constexpr std::uint64_t kPieChartMaxSlices = 8;

// A copy of a chart's query with the pie limit applied; none for other kinds.
// The block itself is not changed.
std::optional<AggregateSpec> block_aggregate_spec(const InterfaceBlockContent& content);

}  // namespace korvell::contract
