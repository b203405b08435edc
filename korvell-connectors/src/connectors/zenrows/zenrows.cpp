#include "connectors/zenrows/zenrows.hpp"

#include <algorithm>
#include <array>

#include "connectors/declared/fetched_page.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxContentBytes = 50'000;
constexpr std::size_t kMaxExtractorBytes = 4'000;
constexpr std::array<std::string_view, 12> kDataTypes = {"emails",   "phone_numbers", "links",  "headings",
                                                         "metadata", "images",        "menus",  "hashtags",
                                                         "audios",   "videos",        "tables", "favicon"};

const json::Value* member(const json::Value& inputs, std::string_view key) {
  return inputs.is_object() ? inputs.as_object().find(key) : nullptr;
}

// The trimmed text of a string member that is not blank.
std::optional<std::string_view> filled_text(const json::Value& inputs, std::string_view key) {
  const json::Value* value = member(inputs, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = platform::unicode::trim(value->as_string());
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

model::ModelError invalid(std::string_view label) { return model::ModelError::invalid_value(std::string(label)); }

}  // namespace

bool zenrows_flag_input(const json::Value& inputs, std::string_view key) {
  const json::Value* value = member(inputs, key);
  if (value == nullptr) return false;
  if (value->is_bool()) return value->as_bool();
  return value->is_string() && platform::unicode::ascii_lower(platform::unicode::trim(value->as_string())) == "true";
}

model::ModelResult<void> zenrows_css_extractor_check(const json::Value& inputs) {
  const auto text = filled_text(inputs, "css_extractor");
  if (!text || text->size() > kMaxExtractorBytes) return std::unexpected(invalid("css_extractor"));
  auto parsed = platform::json::parse(*text);
  if (!parsed || !parsed->is_object() || parsed->as_object().empty()) return std::unexpected(invalid("css_extractor"));
  for (const auto& [name, selector] : parsed->as_object()) {
    if (platform::unicode::trim(name).empty() || !selector.is_string() ||
        platform::unicode::trim(selector.as_string()).empty()) {
      return std::unexpected(invalid("css_extractor"));
    }
  }
  return {};
}

model::ModelResult<void> zenrows_outputs_check(const json::Value& inputs) {
  const auto text = filled_text(inputs, "outputs");
  if (!text) return std::unexpected(invalid("outputs"));
  if (*text == "*") return {};
  std::string_view rest = *text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = platform::unicode::trim(rest.substr(0, comma));
    if (std::find(kDataTypes.begin(), kDataTypes.end(), piece) == kDataTypes.end()) {
      return std::unexpected(invalid("outputs"));
    }
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
}

model::ModelResult<void> check_zenrows_input(std::string_view method_id, const json::Value& inputs) {
  if (auto url = page_address_input(inputs, "url"); !url) return std::unexpected(std::move(url.error()));
  const bool adaptive = zenrows_flag_input(inputs, "adaptive");
  const bool js_render = zenrows_flag_input(inputs, "js_render");
  const bool premium_proxy = zenrows_flag_input(inputs, "premium_proxy");
  if (adaptive && (js_render || premium_proxy)) return std::unexpected(invalid("adaptive"));
  if (const auto country = filled_text(inputs, "proxy_country")) {
    const bool two_letters = country->size() == 2 &&
                             std::all_of(country->begin(), country->end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!two_letters || !(premium_proxy || adaptive)) return std::unexpected(invalid("proxy_country"));
  }
  if (filled_text(inputs, "wait_for") && !js_render) return std::unexpected(invalid("wait"));
  const json::Value* wait = member(inputs, "wait");
  if (wait != nullptr && !wait->is_null() && !js_render) return std::unexpected(invalid("wait"));
  if (method_id == "extract_css") return zenrows_css_extractor_check(inputs);
  if (method_id == "page_data") return zenrows_outputs_check(inputs);
  return {};
}

json::Value zenrows_scrape_record(const json::Value& answer) {
  const json::Value* content = member(answer, "content");
  json::Object record;
  record.append("content", content != nullptr && content->is_string()
                               ? std::string(platform::unicode::truncate_bytes(content->as_string(), kMaxContentBytes))
                               : std::string());
  if (const json::Value* title = member(answer, "title"); title != nullptr && title->is_string()) {
    record.append("title", std::string(platform::unicode::trim(title->as_string())));
  }
  return json::Value(std::move(record));
}

model::ModelResult<void> ZenRowsProvider::check_input(std::string_view method_id, const json::Value& inputs) const {
  return check_zenrows_input(method_id, inputs);
}

model::ModelResult<std::optional<json::Value>> ZenRowsProvider::shape_answer(std::string_view method_id, std::uint16_t,
                                                                             const json::Value& answer) const {
  if (method_id != "scrape") return std::optional<json::Value>();
  return std::optional<json::Value>(zenrows_scrape_record(answer));
}

}  // namespace korvell::connectors
