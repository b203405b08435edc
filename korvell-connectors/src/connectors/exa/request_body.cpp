#include "connectors/exa/request_body.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "connectors/declared/fetched_page.hpp"
#include "connectors/declared/integer_input.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors::exa {

namespace {

namespace json = platform::json;

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kMaxItemBytes = 2048;
constexpr std::size_t kMaxUrlBytes = 2048;
constexpr std::int64_t kMaxCharacters = 50'000;
constexpr std::int64_t kDefaultCharacters = 20'000;
constexpr std::int64_t kMaxSubpages = 10;
constexpr std::int64_t kMaxResults = 100;
constexpr std::int64_t kDefaultResults = 10;
constexpr std::array<std::string_view, 4> kModels = {"exa", "exa-pro", "exa-fast", "exa-research"};
constexpr std::array<std::string_view, 4> kSearchTypes = {"auto", "lite", "fast", "instant"};

model::ModelError invalid(std::string_view key) { return model::ModelError::invalid_value(std::string(key)); }

const json::Value* member(const json::Value& inputs, std::string_view key) {
  return inputs.is_object() ? inputs.as_object().find(key) : nullptr;
}

// Absent or null adds nothing; a non-text is refused; blank adds nothing.
model::ModelResult<std::optional<std::string>> optional_text(const json::Value& inputs, std::string_view key) {
  const json::Value* value = member(inputs, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(invalid(key));
  const std::string_view trimmed = platform::unicode::trim(value->as_string());
  if (trimmed.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(trimmed));
}

model::ModelResult<void> add_optional_text(const json::Value& inputs, std::string_view key, json::Object& body) {
  auto text = optional_text(inputs, key);
  if (!text) return std::unexpected(std::move(text.error()));
  if (*text) body.append(std::string(key), std::move(**text));
  return {};
}

template <std::size_t N>
model::ModelResult<void> add_word(const json::Value& inputs, std::string_view key,
                                  const std::array<std::string_view, N>& words, json::Object& body) {
  auto text = optional_text(inputs, key);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return {};
  if (std::find(words.begin(), words.end(), **text) == words.end()) return std::unexpected(invalid(key));
  body.append(std::string(key), std::move(**text));
  return {};
}

model::ModelResult<void> add_query(const json::Value& inputs, json::Object& body) {
  auto text = optional_text(inputs, "query");
  if (!text || !*text) return std::unexpected(invalid("query"));
  body.append("query", std::move(**text));
  return {};
}

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// The page address of "contents": "https://" put in front of a text without
// a scheme; then the address rules of Exa, then the public endpoint check.
model::ModelResult<std::string> contents_address(const json::Value& inputs) {
  const json::Value* value = member(inputs, "url");
  if (value == nullptr || !value->is_string()) return std::unexpected(invalid("url"));
  const std::string_view trimmed = platform::unicode::trim(value->as_string());
  if (trimmed.empty()) return std::unexpected(invalid("url"));
  const std::string address =
      trimmed.find("://") != std::string_view::npos ? std::string(trimmed) : "https://" + std::string(trimmed);
  if (!address.starts_with("https://") && !address.starts_with("http://")) return std::unexpected(invalid("url"));
  const std::string_view rest = std::string_view(address).substr(address.find("://") + 3);
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.find('.') == std::string_view::npos || !std::all_of(host.begin(), host.end(), is_host_character)) {
    return std::unexpected(invalid("url"));
  }
  if (address.size() > kMaxUrlBytes) return std::unexpected(invalid("url"));
  for (auto s : platform::unicode::Utf8Scalars(address)) {
    if (platform::unicode::is_white_space(s.value) || s.value < 0x20 || (s.value >= 0x7F && s.value <= 0x9F)) {
      return std::unexpected(invalid("url"));
    }
  }
  // Exa's crawler fetches the page: only a public https address goes out.
  return checked_page_address(address);
}

json::Array text_array(std::vector<std::string> items) {
  json::Array out;
  for (std::string& item : items) out.emplace_back(std::move(item));
  return out;
}

model::ModelResult<json::Value> answer_body(const json::Value& inputs) {
  json::Object body;
  if (auto done = add_query(inputs, body); !done) return std::unexpected(std::move(done.error()));
  if (auto done = add_word(inputs, "model", kModels, body); !done) return std::unexpected(std::move(done.error()));
  if (auto done = add_optional_text(inputs, "systemPrompt", body); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (auto done = exa_user_location(inputs, body); !done) return std::unexpected(std::move(done.error()));
  auto schema = exa_output_schema_input(inputs);
  if (!schema) return std::unexpected(std::move(schema.error()));
  if (*schema) body.append("outputSchema", std::move(**schema));
  return json::Value(std::move(body));
}

model::ModelResult<json::Value> contents_body(const json::Value& inputs) {
  json::Object body;
  auto address = contents_address(inputs);
  if (!address) return std::unexpected(std::move(address.error()));
  json::Array urls;
  urls.emplace_back(std::move(*address));
  body.append("urls", json::Value(std::move(urls)));

  auto characters = exa_integer_input(inputs, "maxCharacters", 1, kLargest);
  if (!characters) return std::unexpected(std::move(characters.error()));
  json::Object text;
  text.append("maxCharacters", characters->has_value() ? std::min(**characters, kMaxCharacters) : kDefaultCharacters);
  body.append("text", json::Value(std::move(text)));

  const json::Value* summary = member(inputs, "summaryQuery");
  if (summary != nullptr && !summary->is_null()) {
    if (!summary->is_string()) return std::unexpected(invalid("summaryQuery"));
    const std::string_view query = platform::unicode::trim(summary->as_string());
    if (!query.empty()) {
      json::Object wrapped;
      wrapped.append("query", std::string(query));
      body.append("summary", json::Value(std::move(wrapped)));
    }
  }
  auto subpages = exa_integer_input(inputs, "subpages", 0, kLargest);
  if (!subpages) return std::unexpected(std::move(subpages.error()));
  if (*subpages) body.append("subpages", std::min(**subpages, kMaxSubpages));
  auto targets = exa_text_list_input(inputs, "subpageTarget", 100);
  if (!targets) return std::unexpected(std::move(targets.error()));
  if (*targets) body.append("subpageTarget", json::Value(text_array(std::move(**targets))));
  auto age = exa_integer_input(inputs, "maxAgeHours", -1, 720);
  if (!age) return std::unexpected(std::move(age.error()));
  if (*age) body.append("maxAgeHours", **age);
  return json::Value(std::move(body));
}

model::ModelResult<json::Value> search_body(const json::Value& inputs) {
  json::Object body;
  if (auto done = add_query(inputs, body); !done) return std::unexpected(std::move(done.error()));
  if (auto done = add_word(inputs, "type", kSearchTypes, body); !done) return std::unexpected(std::move(done.error()));
  auto results = exa_integer_input(inputs, "numResults", 1, kLargest);
  if (!results) return std::unexpected(std::move(results.error()));
  body.append("numResults", results->has_value() ? std::min(**results, kMaxResults) : kDefaultResults);
  for (std::string_view key : {"includeDomains", "excludeDomains"}) {
    auto domains = exa_text_list_input(inputs, key, 1200);
    if (!domains) return std::unexpected(std::move(domains.error()));
    if (*domains) body.append(std::string(key), json::Value(text_array(std::move(**domains))));
  }
  for (std::string_view key : {"startPublishedDate", "endPublishedDate", "category", "objective"}) {
    if (auto done = add_optional_text(inputs, key, body); !done) return std::unexpected(std::move(done.error()));
  }
  if (auto done = exa_user_location(inputs, body); !done) return std::unexpected(std::move(done.error()));
  auto moderation = exa_moderation_input(inputs);
  if (!moderation) return std::unexpected(std::move(moderation.error()));
  if (*moderation) body.append("moderation", **moderation);
  return json::Value(std::move(body));
}

}  // namespace

model::ModelResult<std::optional<std::int64_t>> exa_integer_input(const json::Value& inputs, std::string_view key,
                                                                  std::int64_t lowest, std::int64_t highest) {
  const json::Value* value = member(inputs, key);
  if (value == nullptr || value->is_null()) return std::optional<std::int64_t>();
  std::optional<std::int64_t> number;
  if (value->is_string()) {
    const std::string_view trimmed = platform::unicode::trim(value->as_string());
    if (trimmed.empty()) return std::optional<std::int64_t>();
    number = decimal_integer(trimmed);
  } else if (value->is_number()) {
    number = decimal_integer(value->as_number().text());
  }
  if (!number || *number < lowest || *number > highest) return std::unexpected(invalid(key));
  return number;
}

model::ModelResult<std::optional<std::vector<std::string>>> exa_text_list_input(const json::Value& inputs,
                                                                                std::string_view key,
                                                                                std::size_t most) {
  using Items = std::optional<std::vector<std::string>>;
  const json::Value* value = member(inputs, key);
  if (value == nullptr || value->is_null()) return Items();
  std::vector<std::string_view> pieces;
  if (value->is_array()) {
    for (const json::Value& item : value->as_array()) {
      if (!item.is_string()) return std::unexpected(invalid(key));
      pieces.push_back(item.as_string());
    }
  } else if (value->is_string()) {
    std::string_view rest = value->as_string();
    while (true) {
      const std::size_t cut = rest.find_first_of(",\n");
      pieces.push_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  } else {
    return std::unexpected(invalid(key));
  }
  std::vector<std::string> items;
  for (std::string_view piece : pieces) {
    const std::string_view trimmed = platform::unicode::trim(piece);
    if (!trimmed.empty()) items.emplace_back(trimmed);
  }
  if (items.size() > most) return std::unexpected(invalid(key));
  if (std::any_of(items.begin(), items.end(), [](const std::string& item) { return item.size() > kMaxItemBytes; })) {
    return std::unexpected(invalid(key));
  }
  if (items.empty()) return Items();
  return Items(std::move(items));
}

model::ModelResult<std::optional<bool>> exa_moderation_input(const json::Value& inputs) {
  const json::Value* value = member(inputs, "moderation");
  if (value == nullptr || value->is_null()) return std::optional<bool>();
  if (value->is_bool()) return std::optional<bool>(value->as_bool());
  if (!value->is_string()) return std::unexpected(invalid("moderation"));
  const std::string text = platform::unicode::ascii_lower(platform::unicode::trim(value->as_string()));
  if (text.empty()) return std::optional<bool>();
  if (text == "true") return std::optional<bool>(true);
  if (text == "false") return std::optional<bool>(false);
  return std::unexpected(invalid("moderation"));
}

model::ModelResult<void> exa_user_location(const json::Value& inputs, json::Object& body) {
  auto text = optional_text(inputs, "userLocation");
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return {};
  std::string& code = **text;
  const bool letters = code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                       });
  if (!letters) return std::unexpected(invalid("userLocation"));
  for (char& c : code) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  body.append("userLocation", std::move(code));
  return {};
}

model::ModelResult<std::optional<json::Value>> exa_output_schema_input(const json::Value& inputs) {
  using Schema = std::optional<json::Value>;
  const json::Value* schema = member(inputs, "schema");
  const std::string_view key = schema == nullptr || schema->is_null() ? "outputSchema" : "schema";
  const json::Value* value = member(inputs, key);
  if (value == nullptr || value->is_null()) return Schema();
  if (value->is_string()) {
    if (platform::unicode::trim(value->as_string()).empty()) return Schema();
    auto parsed = json::parse(value->as_string());
    if (!parsed || !parsed->is_object()) return std::unexpected(invalid(key));
    return Schema(std::move(*parsed));
  }
  if (!value->is_object()) return std::unexpected(invalid(key));
  return Schema(*value);
}

model::ModelResult<json::Value> exa_request_body(std::string_view method_id, const json::Value& inputs) {
  if (method_id == "answer") return answer_body(inputs);
  if (method_id == "contents") return contents_body(inputs);
  if (method_id == "search") return search_body(inputs);
  return std::unexpected(invalid("exa operation"));
}

}  // namespace korvell::connectors::exa
