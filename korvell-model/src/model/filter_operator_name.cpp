#include "model/filter_operator_name.hpp"

#include "json/refusals.hpp"

namespace korvell::model {

std::expected<FilterOperator, platform::json::Error> match_filter_operator_name(
    std::string_view name, platform::json::Position at) {
  auto names = filter_operator_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<FilterOperator>(i);
  }
  return std::unexpected(platform::json::unknown_variant(name, names, at));
}

}  // namespace korvell::model
