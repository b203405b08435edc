#include "connectors/ai_answer/ai_answer.hpp"

#include <algorithm>
#include <cmath>

#include "model/output_schema.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors::ai {

namespace {

std::optional<json::Value> object_or_array(std::string_view text) {
  auto parsed = json::parse(platform::unicode::trim(text));
  if (!parsed || !(parsed->is_object() || parsed->is_array())) return std::nullopt;
  return std::move(*parsed);
}

std::optional<json::Value> fenced_block(std::string_view text) {
  constexpr std::string_view kFence = "```";
  const std::size_t open = text.find(kFence);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t line_end = text.find('\n', open + kFence.size());
  if (line_end == std::string_view::npos) return std::nullopt;
  const std::size_t start = line_end + 1;
  const std::size_t close = text.find(kFence, start);
  if (close == std::string_view::npos) return std::nullopt;
  return object_or_array(text.substr(start, close - start));
}

// A brace inside a JSON string neither opens nor closes anything.
std::optional<json::Value> first_balanced_object(std::string_view text) {
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  bool in_string = false;
  bool escaped = false;
  std::size_t depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) return object_or_array(text.substr(open, i - open + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

model::ModelError answer_error(std::string_view message) {
  return model::ModelError::InvalidArgument{std::string("answer"), std::string(message)};
}

std::optional<json::Value> parse_json_answer(std::string_view text) {
  if (auto whole = object_or_array(text)) return whole;
  if (auto fenced = fenced_block(text)) return fenced;
  return first_balanced_object(text);
}

model::ModelResult<bool> web_search_flag(const json::Value& inputs) {
  const json::Value* flag = inputs.is_object() ? inputs.as_object().find("web_search") : nullptr;
  if (flag == nullptr || flag->is_null()) return false;
  if (flag->is_bool()) return flag->as_bool();
  if (flag->is_string()) {
    const std::string word = platform::unicode::ascii_lower(platform::unicode::trim(flag->as_string()));
    if (word.empty() || word == "false") return false;
    if (word == "true") return true;
  }
  return std::unexpected(model::ModelError::invalid_value("web_search"));
}

std::optional<std::uint64_t> unsigned_integer(const json::Value* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  std::string_view text = value->as_number().text();
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return json::Number::from_text(std::string(text)).as_u64();
}

const json::Value* member_at(const json::Value& value, std::initializer_list<std::string_view> keys) {
  const json::Value* at = &value;
  for (std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    at = at->as_object().find(key);
    if (at == nullptr) return nullptr;
  }
  return at;
}

const ModelPriceRow* model_price(std::string_view provider, std::string_view model) {
  for (const ModelPriceRow& row : kModelPrices) {
    if (row.provider != provider || !model.starts_with(row.model)) continue;
    const std::string_view rest = model.substr(row.model.size());
    if (rest.empty() || rest.starts_with("-20")) return &row;
  }
  return nullptr;
}

void add_usage_and_cost(json::Object& record, std::string_view provider, const std::optional<std::string>& model,
                        const AnswerUsage& usage, json::Value raw_usage) {
  json::Object counts;
  counts.append("input_tokens", usage.input_tokens);
  counts.append("output_tokens", usage.output_tokens);
  counts.append("cache_read_tokens", usage.cached_tokens);
  counts.append("cache_write_tokens", usage.cache_write_tokens);
  counts.append("web_search_requests", usage.web_search_requests);
  counts.append("raw", std::move(raw_usage));
  if (usage.reasoning_tokens) counts.append("reasoning_tokens", *usage.reasoning_tokens);
  record.set("usage", std::move(counts));

  const ModelPriceRow* price = model ? model_price(provider, *model) : nullptr;
  if (price == nullptr) return;
  auto less = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
  const std::uint64_t uncached = less(less(usage.input_tokens, usage.cached_tokens), usage.cache_write_tokens);
  const double cost = static_cast<double>(uncached) * price->input / 1'000'000.0 +
                      static_cast<double>(usage.cached_tokens) * price->cache_read / 1'000'000.0 +
                      static_cast<double>(usage.cache_write_tokens) * price->cache_write / 1'000'000.0 +
                      static_cast<double>(usage.output_tokens) * price->output / 1'000'000.0 +
                      static_cast<double>(usage.web_search_requests) * price->per_web_search;
  // std::round takes halves away from zero.
  const double rounded = std::round(cost * 1'000'000.0) / 1'000'000.0;
  auto number = json::Number::from_double(rounded);
  if (!number) return;
  record.set("cost_usd", std::move(*number));
  record.set("cost_estimate", true);
}

model::ModelResult<void> check_extract_record(const json::Value& record, const json::Value& schema) {
  const json::Value* parsed = record.is_object() ? record.as_object().find("json") : nullptr;
  if (parsed == nullptr) return std::unexpected(answer_error(kNotJsonObject));
  return model::validate_output_answer(schema, *parsed);
}

}  // namespace korvell::connectors::ai
