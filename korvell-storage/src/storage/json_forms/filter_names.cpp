#include "storage/json_forms/filter_names.hpp"

#include "platform/json/refusals.hpp"

namespace korvell::storage::json_forms {

std::expected<model::FilterOperator, platform::json::Error> match_filter_operator_name(std::string_view name) {
  const auto names = model::filter_operator_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<model::FilterOperator>(i);
  }
  return std::unexpected(platform::json::unknown_variant(name, names, {}));
}

std::expected<model::FilterValue::Kind, platform::json::Error> match_filter_value_kind_name(std::string_view name) {
  const auto names = model::filter_value_kind_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<model::FilterValue::Kind>(i);
  }
  return std::unexpected(platform::json::unknown_variant(name, names, {}));
}

}  // namespace korvell::storage::json_forms
