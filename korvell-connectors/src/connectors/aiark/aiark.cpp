#include "connectors/aiark/aiark.hpp"

#include <array>
#include <limits>

#include "connectors/declared/integer_input.hpp"
#include "model/json_pointer_lookup.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxInputBytes = 32'768;
constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kMaxRows = 10'000;
constexpr std::size_t kMaxLookalikes = 5;
constexpr std::string_view kNoApiAccess = "API access is not included in your plan";

model::ModelError refused(std::string_view label = "aiark search input") {
  return model::ModelError::invalid_value(std::string(label));
}

std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

std::optional<std::int64_t> integer_member(const json::Value& answer, std::string_view key) {
  const json::Value* value = answer.as_object().find(key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return whole_number(value->as_number());
}

bool is_true(const json::Value& answer, std::string_view key) {
  const json::Value* value = answer.as_object().find(key);
  return value != nullptr && value->is_bool() && value->as_bool();
}

bool says_no_api_access(const json::Value& answer, std::string_view pointer) {
  const json::Value* value = model::lookup_json_pointer(answer, pointer);
  return value != nullptr && value->is_string() && platform::unicode::trim(value->as_string()) == kNoApiAccess;
}

}  // namespace

model::ModelResult<std::int64_t> aiark_integer_input(const json::Value& inputs, std::string_view key,
                                                     std::int64_t fallback) {
  const json::Value* value = inputs.is_object() ? inputs.as_object().find(key) : nullptr;
  if (value == nullptr || value->is_null()) return fallback;
  const auto number = integer_value(*value);
  if (!number) return std::unexpected(refused());
  return *number;
}

model::ModelResult<std::optional<json::Value>> aiark_search_body(std::string_view method_id,
                                                                 const json::Value& inputs) {
  std::array<std::string_view, 2> filters;
  if (method_id == "search_people") {
    filters = {"contact", "account"};
  } else if (method_id == "search_companies") {
    filters = {"account", "lookalikeDomains"};
  } else {
    return std::optional<json::Value>();
  }
  if (platform::json::write(inputs).size() > kMaxInputBytes) return std::unexpected(refused());
  json::Object body;
  for (std::string_view key : filters) {
    const json::Value* value = inputs.is_object() ? inputs.as_object().find(key) : nullptr;
    if (value == nullptr || value->is_null()) continue;
    const bool lookalikes = key == "lookalikeDomains";
    if (value->is_object()) {
      if (value->as_object().empty()) continue;
      if (lookalikes) return std::unexpected(refused());
      body.append(std::string(key), *value);
    } else if (value->is_array() && lookalikes) {
      const json::Array& domains = value->as_array();
      if (domains.size() > kMaxLookalikes) return std::unexpected(refused());
      for (const json::Value& domain : domains) {
        if (!domain.is_string() || platform::unicode::trim(domain.as_string()).empty()) {
          return std::unexpected(refused());
        }
      }
      if (!domains.empty()) body.append(std::string(key), *value);
    } else {
      return std::unexpected(refused());
    }
  }
  if (body.empty()) return std::unexpected(refused(filters.front()));
  auto size = aiark_integer_input(inputs, "size", kMaxPageSize);
  if (!size) return std::unexpected(std::move(size.error()));
  auto page = aiark_integer_input(inputs, "page", 1);
  if (!page) return std::unexpected(std::move(page.error()));
  if (*size <= 0 || *page <= 0) return std::unexpected(refused());
  const std::int64_t capped = std::min(*size, kMaxPageSize);
  std::int64_t rows = 0;
  if (__builtin_mul_overflow(*page, capped, &rows) || rows > kMaxRows) return std::unexpected(refused());
  body.append("page", *page - 1);
  body.append("size", capped);
  return std::optional<json::Value>(json::Value(std::move(body)));
}

std::optional<NextPage> aiark_next_page(connector_kit::Pagination style, const json::Value& answer) {
  if (style != connector_kit::Pagination::Page || !answer.is_object()) return std::nullopt;
  const bool last = is_true(answer, "last") || is_true(answer, "empty");
  const auto number = integer_member(answer, "number");
  const auto size = integer_member(answer, "size");
  bool past_limit = false;
  if (number && size) {
    const std::int64_t next =
        *number > std::numeric_limits<std::int64_t>::max() - 2 ? std::numeric_limits<std::int64_t>::max() : *number + 2;
    past_limit = saturating_product(next, *size) > kMaxRows;
  }
  if (last || past_limit) return NextPage(connector_kit::EndOfList{});
  return std::nullopt;
}

std::optional<std::string> aiark_error_class(std::uint16_t status, const json::Value& answer) {
  if (status != 403) return std::nullopt;
  if (says_no_api_access(answer, "/message") || says_no_api_access(answer, "/error")) {
    return "plan_without_api_access";
  }
  return std::nullopt;
}

std::optional<std::string> AiArkProvider::error_class_from_answer(std::uint16_t status,
                                                                  const json::Value& answer) const {
  return aiark_error_class(status, answer);
}

model::ModelResult<std::optional<json::Value>> AiArkProvider::build_body(std::string_view method_id,
                                                                         const json::Value& inputs) const {
  return aiark_search_body(method_id, inputs);
}

model::ModelResult<std::optional<NextPage>> AiArkProvider::next_page(connector_kit::Pagination style,
                                                                     const ListPageToken&,
                                                                     const json::Value& answer) const {
  return aiark_next_page(style, answer);
}

}  // namespace korvell::connectors
