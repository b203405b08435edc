#include "connector_kit/count_summary.hpp"

#include <algorithm>

namespace korvell::connector_kit {

std::string count_with_examples(std::uint64_t count, std::string_view noun, std::span<const std::string> examples) {
  constexpr std::size_t kShownExamples = 3;
  std::string out = std::to_string(count) + " " + std::string(noun);
  if (count != 1) out.push_back('s');
  if (examples.empty()) return out;
  out += " \u00b7 ";
  for (std::size_t i = 0; i < std::min(examples.size(), kShownExamples); ++i) {
    if (i > 0) out += ", ";
    out += examples[i];
  }
  if (examples.size() > kShownExamples) out += ", \u2026";
  return out;
}

}  // namespace korvell::connector_kit
