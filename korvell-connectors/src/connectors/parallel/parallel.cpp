#include "connectors/parallel/parallel.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "connectors/ai_answer/ai_answer.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxExcerptBytes = 4'000;
constexpr std::uint64_t kMaxResults = 10;
constexpr std::array<std::string_view, 4> kModes = {"turbo", "fast", "basic", "advanced"};

const json::Value* input(const json::Value& inputs, std::string_view key) {
  return inputs.is_object() ? inputs.as_object().find(key) : nullptr;
}

model::ModelResult<std::vector<std::string>> query_list(const json::Value& inputs) {
  const json::Value* source = input(inputs, "search_queries");
  if (source == nullptr || source->is_null()) source = input(inputs, "query");
  std::vector<std::string> queries;
  auto add = [&](std::string_view text) {
    const std::string_view trimmed = platform::unicode::trim(text);
    if (!trimmed.empty()) queries.emplace_back(trimmed);
  };
  if (source != nullptr && source->is_array()) {
    for (const json::Value& element : source->as_array()) {
      if (element.is_string()) add(element.as_string());
    }
  } else if (source != nullptr && source->is_string()) {
    std::string_view text = source->as_string();
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
      add(text.substr(0, end));
    }
    add(text);
  }
  if (queries.empty()) return std::unexpected(model::ModelError::invalid_value("search_queries"));
  return queries;
}

std::optional<std::string_view> trimmed_text(const json::Value& inputs, std::string_view key) {
  const json::Value* value = input(inputs, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = platform::unicode::trim(value->as_string());
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

model::ModelResult<json::Value> parallel_request_body(const json::Value& inputs) {
  auto queries = query_list(inputs);
  if (!queries) return std::unexpected(std::move(queries.error()));
  json::Object body;
  json::Array list;
  for (std::string& query : *queries) list.emplace_back(std::move(query));
  body.append("search_queries", std::move(list));
  if (auto objective = trimmed_text(inputs, "objective")) body.append("objective", *objective);
  if (auto mode = trimmed_text(inputs, "mode")) {
    if (std::find(kModes.begin(), kModes.end(), *mode) == kModes.end()) {
      return std::unexpected(model::ModelError::invalid_value("mode"));
    }
    body.append("mode", *mode);
  }
  if (const json::Value* chars = input(inputs, "max_chars_total"); ai::unsigned_integer(chars)) {
    body.append("max_chars_total", *chars);
  }
  const std::uint64_t results =
      std::min(ai::unsigned_integer(input(inputs, "max_results")).value_or(kMaxResults), kMaxResults);
  json::Object settings;
  settings.append("max_results", results);
  body.append("advanced_settings", std::move(settings));
  return json::Value(std::move(body));
}

model::ModelResult<json::Value> parallel_answer(const json::Value& answer) {
  const json::Value* type = ai::member_at(answer, {"type"});
  const json::Value* results = ai::member_at(answer, {"results"});
  if ((type != nullptr && type->is_string() && type->as_string() == "error") || results == nullptr ||
      !results->is_array()) {
    return std::unexpected(model::ModelError::invalid_value("parallel response"));
  }
  json::Array out;
  for (const json::Value& result : results->as_array()) {
    json::Object item;
    if (result.is_object()) {
      const json::Object& fields = result.as_object();
      for (std::string_view key : {"url", "title", "publish_date"}) {
        if (const json::Value* value = fields.find(key)) item.append(std::string(key), *value);
      }
      if (const json::Value* excerpts = fields.find("excerpts"); excerpts != nullptr && excerpts->is_array()) {
        json::Array cut;
        for (const json::Value& excerpt : excerpts->as_array()) {
          if (excerpt.is_string())
            cut.emplace_back(platform::unicode::truncate_bytes(excerpt.as_string(), kMaxExcerptBytes));
        }
        item.append("excerpts", std::move(cut));
      }
    }
    out.emplace_back(std::move(item));
  }
  return json::Value(std::move(out));
}

model::ModelResult<std::optional<json::Value>> ParallelProvider::build_body(std::string_view,
                                                                            const json::Value& inputs) const {
  auto body = parallel_request_body(inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

model::ModelResult<void> ParallelProvider::check_answer(std::string_view, std::uint16_t,
                                                        const json::Value& answer) const {
  if (auto results = parallel_answer(answer); !results) return std::unexpected(std::move(results.error()));
  return {};
}

model::ModelResult<std::optional<json::Value>> ParallelProvider::shape_answer(std::string_view, std::uint16_t,
                                                                              const json::Value& answer) const {
  auto results = parallel_answer(answer);
  if (!results) return std::unexpected(std::move(results.error()));
  return std::optional<json::Value>(std::move(*results));
}

}  // namespace korvell::connectors
