// Summaries of a count with a few examples, for cells that hold several items.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvell::connector_kit {

// "5 items · a, b, c, …": the count, the noun (plural unless the count is 1),
// then up to three examples, and ", …" when there are more.
std::string count_with_examples(std::uint64_t count, std::string_view noun, std::span<const std::string> examples);

}  // namespace korvell::connector_kit
