#include "connectors/anthropic/anthropic.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include "connector_kit/declared_binding.hpp"
#include "connectors/ai_answer/ai_answer.hpp"
#include "connectors/exa/answer_reading.hpp"
#include "model/output_schema_conversion.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxAnswerBytes = 1'000'000;
constexpr std::string_view kSchemaPrompt = "\n\nReply with only a JSON object that follows this JSON schema:\n";

model::ModelError invalid_body() {
  return model::ModelError::ProviderTransport{model::ProviderTransportFailure::InvalidSuccessBody};
}

// A decimal text read whole as a double ("+" allowed, as a JSON number or not).
std::optional<double> double_of_text(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double out = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

const json::Value* input(const json::Value& inputs, std::string_view key) {
  return inputs.is_object() ? inputs.as_object().find(key) : nullptr;
}

bool is_text_block(const json::Value& block) {
  const json::Value* type = ai::member_at(block, {"type"});
  return type != nullptr && type->is_string() && type->as_string() == "text";
}

model::ModelResult<std::optional<double>> temperature_input(const json::Value& inputs) {
  const json::Value* value = input(inputs, "temperature");
  if (value == nullptr || value->is_null()) return std::optional<double>();
  std::optional<double> read;
  if (value->is_number()) read = double_of_text(value->as_number().text());
  if (value->is_string()) read = double_of_text(platform::unicode::trim(value->as_string()));
  if (!read || !std::isfinite(*read) || *read < 0.0 || *read > 1.0) {
    return std::unexpected(model::ModelError::invalid_value("temperature"));
  }
  return read;
}

}  // namespace

model::ModelResult<std::uint64_t> max_searches_input(const json::Value& inputs) {
  const json::Value* value = input(inputs, "max_searches");
  if (value == nullptr || value->is_null()) return 3;
  std::optional<double> read;
  if (value->is_number()) {
    read = double_of_text(value->as_number().text());
  } else if (value->is_string()) {
    const std::string_view text = platform::unicode::trim(value->as_string());
    if (text.empty()) return 3;
    read = double_of_text(text);
  }
  if (!read || !std::isfinite(*read) || std::trunc(*read) != *read || *read < 1.0 || *read > 5.0) {
    return std::unexpected(model::ModelError::invalid_value("max_searches"));
  }
  return static_cast<std::uint64_t>(*read);
}

model::ModelResult<void> check_anthropic_input(std::string_view method_id, const json::Value& inputs) {
  if (auto model = connector_kit::required_text_field(inputs, "model"); !model) {
    return std::unexpected(std::move(model.error()));
  }
  if (auto web = ai::web_search_flag(inputs); !web) return std::unexpected(std::move(web.error()));
  if (auto searches = max_searches_input(inputs); !searches) return std::unexpected(std::move(searches.error()));
  if (auto text = connector_kit::required_text_field(inputs, "input"); !text) {
    return std::unexpected(std::move(text.error()));
  }
  if (method_id == "extract") {
    if (auto schema = model::output_schema_from_json_schema(inputs); !schema) {
      return std::unexpected(std::move(schema.error()));
    }
  }
  return {};
}

model::ModelResult<json::Value> anthropic_request_body(std::string_view method_id, const json::Value& inputs) {
  auto model = connector_kit::required_text_field(inputs, "model");
  if (!model) return std::unexpected(std::move(model.error()));
  auto web = ai::web_search_flag(inputs);
  if (!web) return std::unexpected(std::move(web.error()));
  std::optional<json::Value> schema;
  if (method_id == "extract") {
    auto read = model::output_schema_from_json_schema(inputs);
    if (!read) return std::unexpected(std::move(read.error()));
    schema = std::move(*read);
  }
  auto text = connector_kit::required_text_field(inputs, "input");
  if (!text) return std::unexpected(std::move(text.error()));
  std::string prompt = std::move(*text);
  if (schema && *web) {
    prompt += kSchemaPrompt;
    prompt += json::write(*schema);
  }

  // A limit of 0 could only fail at the provider, so it sends the default.
  std::uint64_t max_tokens = kAnthropicDefaultMaxTokens;
  if (auto given = ai::unsigned_integer(input(inputs, "max_tokens"));
      given && *given >= 1 && *given < kAnthropicDefaultMaxTokens) {
    max_tokens = *given;
  }

  json::Object body;
  body.append("model", std::move(*model));
  body.append("max_tokens", max_tokens);
  json::Object message;
  message.append("role", "user");
  message.append("content", std::move(prompt));
  body.append("messages", json::Array{json::Value(std::move(message))});
  if (const json::Value* system = input(inputs, "system"); system != nullptr && system->is_string()) {
    const std::string_view trimmed = platform::unicode::trim(system->as_string());
    if (!trimmed.empty()) body.append("system", trimmed);
  }
  auto temperature = temperature_input(inputs);
  if (!temperature) return std::unexpected(std::move(temperature.error()));
  if (*temperature) {
    const json::Value* given = input(inputs, "temperature");
    if (given->is_number()) {
      body.append("temperature", *given);
    } else if (auto number = json::Number::from_double(**temperature)) {
      body.append("temperature", std::move(*number));
    }
  }
  if (schema && !*web) {
    json::Object format;
    format.append("type", "json_schema");
    format.append("schema", std::move(*schema));
    json::Object config;
    config.append("format", std::move(format));
    body.append("output_config", std::move(config));
  } else if (*web) {
    auto searches = max_searches_input(inputs);
    if (!searches) return std::unexpected(std::move(searches.error()));
    json::Object tool;
    tool.append("type", "web_search_20250305");
    tool.append("name", "web_search");
    tool.append("max_uses", *searches);
    body.append("tools", json::Array{json::Value(std::move(tool))});
  }
  return json::Value(std::move(body));
}

model::ModelResult<json::Value> anthropic_answer(const json::Value& answer) {
  if (const json::Value* type = ai::member_at(answer, {"type"});
      type != nullptr && type->is_string() && type->as_string() == "error") {
    return std::unexpected(invalid_body());
  }
  const json::Value* stop = ai::member_at(answer, {"stop_reason"});
  if (stop == nullptr || !stop->is_string()) return std::unexpected(invalid_body());
  if (stop->as_string() == "max_tokens") return std::unexpected(ai::answer_error(ai::kCutShort));
  if (stop->as_string() == "refusal") return std::unexpected(ai::answer_error(ai::kRefused));
  if (stop->as_string() != "end_turn") return std::unexpected(invalid_body());
  const json::Value* content = ai::member_at(answer, {"content"});
  if (content == nullptr || !content->is_array()) return std::unexpected(invalid_body());
  const json::Array& blocks = content->as_array();

  // The answer is the run of text blocks after the last block of another kind.
  std::size_t first = blocks.size();
  while (first > 0 && is_text_block(blocks[first - 1])) --first;
  if (first == blocks.size()) return std::unexpected(invalid_body());
  std::string text;
  for (std::size_t i = first; i < blocks.size() && text.size() < kMaxAnswerBytes; ++i) {
    if (const json::Value* part = ai::member_at(blocks[i], {"text"}); part != nullptr && part->is_string()) {
      text += part->as_string();
    }
  }
  text.resize(platform::unicode::truncate_bytes(text, kMaxAnswerBytes).size());
  if (platform::unicode::trim(text).empty()) return std::unexpected(invalid_body());

  std::vector<std::string> sources;
  for (std::size_t i = first; i < blocks.size(); ++i) {
    const json::Value* citations = ai::member_at(blocks[i], {"citations"});
    if (citations == nullptr || !citations->is_array()) continue;
    for (const json::Value& citation : citations->as_array()) {
      exa::push_source_url(sources, ai::member_at(citation, {"url"}));
    }
  }
  for (const json::Value& block : blocks) {
    const json::Value* type = ai::member_at(block, {"type"});
    const json::Value* results = ai::member_at(block, {"content"});
    if (type == nullptr || !type->is_string() || type->as_string() != "web_search_tool_result" || results == nullptr ||
        !results->is_array()) {
      continue;
    }
    for (const json::Value& result : results->as_array()) exa::push_source_url(sources, ai::member_at(result, {"url"}));
  }

  json::Object record;
  if (auto parsed = ai::parse_json_answer(text)) record.append("json", std::move(*parsed));
  record.append("text", text);
  record.append("output", std::move(text));
  if (!sources.empty()) {
    json::Array list;
    for (std::string& source : sources) list.emplace_back(std::move(source));
    record.append("sources", std::move(list));
  }
  if (const json::Value* usage = ai::member_at(answer, {"usage"}); usage != nullptr && usage->is_object()) {
    auto count = [&](std::initializer_list<std::string_view> keys) {
      return ai::unsigned_integer(ai::member_at(*usage, keys)).value_or(0);
    };
    const std::uint64_t cache_read = count({"cache_read_input_tokens"});
    const std::uint64_t cache_creation = count({"cache_creation_input_tokens"});
    ai::AnswerUsage read;
    read.input_tokens = count({"input_tokens"}) + cache_creation + cache_read;
    read.output_tokens = count({"output_tokens"});
    read.cached_tokens = cache_read;
    read.cache_write_tokens = cache_creation;
    read.web_search_requests = count({"server_tool_use", "web_search_requests"});
    std::optional<std::string> model;
    if (const json::Value* name = ai::member_at(answer, {"model"}); name != nullptr && name->is_string()) {
      model = name->as_string();
    }
    ai::add_usage_and_cost(record, "anthropic", model, read, *usage);
  }
  return json::Value(std::move(record));
}

model::ModelResult<void> AnthropicProvider::check_input(std::string_view method_id, const json::Value& inputs) const {
  return check_anthropic_input(method_id, inputs);
}

model::ModelResult<std::optional<json::Value>> AnthropicProvider::build_body(std::string_view method_id,
                                                                             const json::Value& inputs) const {
  auto body = anthropic_request_body(method_id, inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

std::vector<std::pair<std::string, std::string>> AnthropicProvider::request_headers() const {
  return {{"anthropic-version", "2023-06-01"}};
}

model::ModelResult<void> AnthropicProvider::check_answer(std::string_view, std::uint16_t,
                                                         const json::Value& answer) const {
  if (auto record = anthropic_answer(answer); !record) return std::unexpected(std::move(record.error()));
  return {};
}

model::ModelResult<std::optional<json::Value>> AnthropicProvider::shape_answer(std::string_view, std::uint16_t,
                                                                               const json::Value& answer) const {
  auto record = anthropic_answer(answer);
  if (!record) return std::unexpected(std::move(record.error()));
  return std::optional<json::Value>(std::move(*record));
}

// The answer is read before the schema, so an unusable answer keeps its own
// error even when the schema cannot be read.
model::ModelResult<json::Value> AnthropicProvider::checked_result_from_answer(std::string_view method_id, std::uint16_t,
                                                                              const json::Value& answer,
                                                                              const json::Value& inputs) const {
  if (auto binding = find_method(method_id); !binding) return std::unexpected(std::move(binding.error()));
  auto record = anthropic_answer(answer);
  if (!record || method_id != "extract") return record;
  auto schema = model::output_schema_from_json_schema(inputs);
  if (!schema) return std::unexpected(std::move(schema.error()));
  if (!*schema) return record;
  if (auto fits = ai::check_extract_record(*record, **schema); !fits) return std::unexpected(std::move(fits.error()));
  return record;
}

}  // namespace korvell::connectors
