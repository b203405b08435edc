#include "connectors/declared/fetched_page.hpp"

#include "connector_kit/declared_binding.hpp"
#include "model/custom_http/custom_http_endpoint.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

model::ModelResult<std::string> checked_page_address(std::string_view address) {
  const std::string_view trimmed = platform::unicode::trim(address);
  if (auto valid = model::validate_custom_http_endpoint(trimmed); !valid) return std::unexpected(valid.error());
  return std::string(trimmed);
}

model::ModelResult<std::string> page_address_input(const platform::json::Value& inputs, std::string_view key) {
  auto text = connector_kit::required_text_field(inputs, key);
  if (!text) return text;
  return checked_page_address(*text);
}

}  // namespace korvell::connectors
