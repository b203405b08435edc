// What the OpenAI and Anthropic connectors share: finding the JSON in a
// model's answer text, the "web_search" input, the refusal of an answer that
// came back but cannot be used, the token usage with its estimated cost, and
// the check of an "extract" answer against the row's schema.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors::ai {

namespace json = platform::json;

// The texts of an unusable answer; both providers read a stop at the token
// limit and a refusal alike.
inline constexpr std::string_view kCutShort = "the answer was cut short";
inline constexpr std::string_view kRefused = "the model refused the request";
inline constexpr std::string_view kNotJsonObject = "the answer is not a JSON object";

// InvalidArgument with the argument "answer"; the run files it under
// "answer_mismatch".
model::ModelError answer_error(std::string_view message);

// The trimmed text when it is a JSON object or array; else the first fenced
// block; else the first balanced object. None when none of them is one.
std::optional<json::Value> parse_json_answer(std::string_view text);

// Absent, null or blank: false; a boolean; the texts true and false in any
// letter case. Anything else is invalid "web_search".
model::ModelResult<bool> web_search_flag(const json::Value& inputs);

// A number made of decimal digits only that fits 64 bits.
std::optional<std::uint64_t> unsigned_integer(const json::Value* value);
// The member at a path of object keys, or null.
const json::Value* member_at(const json::Value& value, std::initializer_list<std::string_view> keys);

struct AnswerUsage {
  std::uint64_t input_tokens = 0;  // every input token, cached and cache-written included
  std::uint64_t output_tokens = 0;
  std::uint64_t cached_tokens = 0;
  std::uint64_t cache_write_tokens = 0;
  std::optional<std::uint64_t> reasoning_tokens;
  std::uint64_t web_search_requests = 0;
};

// US dollars per million tokens, and per web search request.
struct ModelPriceRow {
  std::string_view provider;
  std::string_view model;
  double input;
  double cache_read;
  double cache_write;
  double output;
  double per_web_search;
};

inline constexpr std::array<ModelPriceRow, 9> kModelPrices = {{
    {"openai", "gpt-5", 1.25, 0.125, 1.25, 10.0, 0.01},
    {"openai", "gpt-5-mini", 0.25, 0.025, 0.25, 2.0, 0.01},
    {"openai", "gpt-5-nano", 0.05, 0.005, 0.05, 0.4, 0.01},
    {"openai", "gpt-4.1-mini", 0.4, 0.1, 0.4, 1.6, 0.01},
    {"anthropic", "claude-sonnet-4-5", 3.0, 0.3, 3.75, 15.0, 0.01},
    {"anthropic", "claude-sonnet-4-6", 3.0, 0.3, 3.75, 15.0, 0.01},
    {"anthropic", "claude-haiku-4-5", 1.0, 0.1, 1.25, 5.0, 0.01},
    {"anthropic", "claude-opus-4-1", 15.0, 1.5, 18.75, 75.0, 0.01},
    {"anthropic", "claude-opus-4-5", 5.0, 0.5, 6.25, 25.0, 0.01},
}};

// The row of the model itself or of a dated snapshot of it (the name, a
// hyphen, then "20..."); null when the model is not priced.
const ModelPriceRow* model_price(std::string_view provider, std::string_view model);

// Sets "usage" and, for a priced model, "cost_usd" rounded to six decimals
// and "cost_estimate" true.
void add_usage_and_cost(json::Object& record, std::string_view provider, const std::optional<std::string>& model,
                        const AnswerUsage& usage, json::Value raw_usage);

// An "extract" record against a checked schema: it must hold "json", and
// that value must fit.
model::ModelResult<void> check_extract_record(const json::Value& record, const json::Value& schema);

}  // namespace korvell::connectors::ai
