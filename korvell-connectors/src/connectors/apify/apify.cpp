#include "connectors/apify/apify.hpp"

#include "connectors/declared/fetched_page.hpp"
#include "connectors/declared/integer_input.hpp"
#include "model/json_pointer_lookup.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors {

namespace {

constexpr std::int64_t kMaxPlaces = 50;
constexpr std::int64_t kMaxPages = 20;
constexpr std::int64_t kDefaultPages = 5;

model::ModelError invalid(std::string_view key) { return model::ModelError::invalid_value(std::string(key)); }

bool has_white_space(std::string_view text) {
  for (auto s : platform::unicode::Utf8Scalars(text)) {
    if (platform::unicode::is_white_space(s.value)) return true;
  }
  return false;
}

}  // namespace

model::ModelResult<std::optional<std::int64_t>> apify_integer_input(const json::Value& inputs, std::string_view key,
                                                                    std::int64_t bound) {
  const json::Value* value = inputs.is_object() ? inputs.as_object().find(key) : nullptr;
  if (value == nullptr || value->is_null()) return std::optional<std::int64_t>();
  if (value->is_string() && platform::unicode::trim(value->as_string()).empty()) {
    return std::optional<std::int64_t>();
  }
  const std::optional<std::int64_t> number = integer_value(*value);
  if (!number || *number < 1 || *number > bound) return std::unexpected(invalid(key));
  return number;
}

model::ModelResult<void> check_apify_input(std::string_view method_id, const json::Value& inputs) {
  if (method_id != "maps_search") return {};
  const json::Value* terms = inputs.is_object() ? inputs.as_object().find("search_terms") : nullptr;
  std::size_t count = 0;
  if (terms != nullptr && terms->is_array() && !terms->as_array().empty()) {
    for (const json::Value& term : terms->as_array()) {
      if (term.is_string() && !platform::unicode::trim(term.as_string()).empty()) ++count;
    }
  } else if (terms != nullptr && terms->is_string()) {
    std::string_view rest = terms->as_string();
    while (true) {
      const std::size_t comma = rest.find(',');
      if (!platform::unicode::trim(rest.substr(0, comma)).empty()) ++count;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (count < 1 || count > 3) return std::unexpected(invalid("search_terms"));
  auto places = apify_integer_input(inputs, "max_places", kMaxPlaces);
  if (!places) return std::unexpected(std::move(places.error()));
  if (!*places) return std::unexpected(invalid("max_places"));
  return {};
}

model::ModelResult<std::optional<json::Value>> apify_request_body(std::string_view method_id,
                                                                  const json::Value& inputs) {
  if (method_id != "website_contacts") return std::optional<json::Value>();
  const json::Value* website = inputs.is_object() ? inputs.as_object().find("website") : nullptr;
  if (website == nullptr || !website->is_string()) return std::unexpected(invalid("website"));
  const std::string_view trimmed = platform::unicode::trim(website->as_string());
  if (trimmed.empty() || has_white_space(trimmed)) return std::unexpected(invalid("website"));
  const std::string start =
      trimmed.find("://") != std::string_view::npos ? std::string(trimmed) : "https://" + std::string(trimmed);
  // The Actor crawls the site from Apify's network: only a public https site.
  auto address = checked_page_address(start);
  if (!address) return std::unexpected(std::move(address.error()));
  auto pages = apify_integer_input(inputs, "max_pages", kMaxPages);
  if (!pages) return std::unexpected(std::move(pages.error()));
  const std::int64_t budget = pages->value_or(kDefaultPages);

  json::Object url;
  url.append("url", std::move(*address));
  json::Array start_urls;
  start_urls.emplace_back(std::move(url));
  json::Object proxy;
  proxy.append("useApifyProxy", true);
  json::Object body;
  body.append("startUrls", json::Value(std::move(start_urls)));
  body.append("maxRequestsPerStartUrl", budget);
  body.append("maxRequests", budget);
  body.append("maxDepth", 1);
  body.append("sameDomain", true);
  body.append("mergeContacts", true);
  body.append("considerChildFrames", false);
  body.append("proxyConfig", json::Value(std::move(proxy)));
  return std::optional<json::Value>(json::Value(std::move(body)));
}

std::optional<std::string> apify_error_message(std::uint16_t status, const json::Value& answer) {
  if (status != 400) return std::nullopt;
  const json::Value* message = model::lookup_json_pointer(answer, "/error/message");
  if (message == nullptr || !message->is_string()) return std::nullopt;
  const std::string_view trimmed = platform::unicode::trim(message->as_string());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

connector_kit::ProviderErrorClass ApifyProvider::declared_error_class(std::optional<std::uint16_t> status,
                                                                      const json::Value* answer) const {
  if (status == 408) return connector_kit::ProviderErrorClass::ProviderResponseLost;
  return DeclaredProvider::declared_error_class(status, answer);
}

std::optional<std::string> ApifyProvider::error_message_from_answer(std::uint16_t status,
                                                                    const json::Value& answer) const {
  return apify_error_message(status, answer);
}

model::ModelResult<void> ApifyProvider::check_input(std::string_view method_id, const json::Value& inputs) const {
  return check_apify_input(method_id, inputs);
}

model::ModelResult<std::optional<json::Value>> ApifyProvider::build_body(std::string_view method_id,
                                                                         const json::Value& inputs) const {
  return apify_request_body(method_id, inputs);
}

}  // namespace korvell::connectors
