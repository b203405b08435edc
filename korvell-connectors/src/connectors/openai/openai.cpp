#include "connectors/openai/openai.hpp"

#include <vector>

#include "connector_kit/declared_binding.hpp"
#include "connectors/ai_answer/ai_answer.hpp"
#include "connectors/exa/answer_reading.hpp"
#include "model/output_schema_conversion.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxAnswerBytes = 16'384;
constexpr std::string_view kOutputTextLabel = "response output_text";

bool has_type(const json::Value& item, std::string_view type) {
  const json::Value* value = ai::member_at(item, {"type"});
  return value != nullptr && value->is_string() && value->as_string() == type;
}

const json::Array* array_at(const json::Value& value, std::initializer_list<std::string_view> keys) {
  const json::Value* found = ai::member_at(value, keys);
  return found != nullptr && found->is_array() ? &found->as_array() : nullptr;
}

}  // namespace

model::ModelResult<void> check_openai_input(std::string_view method_id, const json::Value& inputs) {
  for (std::string_view key : {"model", "input"}) {
    if (auto text = connector_kit::required_text_field(inputs, key); !text) {
      return std::unexpected(std::move(text.error()));
    }
  }
  if (auto web = ai::web_search_flag(inputs); !web) return std::unexpected(std::move(web.error()));
  if (method_id == "extract") {
    if (auto schema = model::output_schema_from_json_schema(inputs); !schema) {
      return std::unexpected(std::move(schema.error()));
    }
  }
  return {};
}

model::ModelResult<json::Value> openai_request_body(std::string_view method_id, const json::Value& inputs) {
  auto model = connector_kit::required_text_field(inputs, "model");
  if (!model) return std::unexpected(std::move(model.error()));
  auto text = connector_kit::required_text_field(inputs, "input");
  if (!text) return std::unexpected(std::move(text.error()));
  json::Object body;
  body.append("model", std::move(*model));
  body.append("input", std::move(*text));
  if (method_id == "extract") {
    auto schema = model::output_schema_from_json_schema(inputs);
    if (!schema) return std::unexpected(std::move(schema.error()));
    if (*schema) {
      json::Object format;
      format.append("type", "json_schema");
      format.append("name", "korvell_extract");
      format.append("strict", true);
      format.append("schema", std::move(**schema));
      json::Object config;
      config.append("format", std::move(format));
      body.append("text", std::move(config));
    }
  }
  auto web = ai::web_search_flag(inputs);
  if (!web) return std::unexpected(std::move(web.error()));
  if (*web) {
    json::Object tool;
    tool.append("type", "web_search");
    body.append("tools", json::Array{json::Value(std::move(tool))});
    body.append("include", json::Array{json::Value("web_search_call.action.sources")});
  }
  return json::Value(std::move(body));
}

model::ModelResult<json::Value> openai_answer(std::string_view method_id, const json::Value& answer) {
  const json::Value* status = ai::member_at(answer, {"status"});
  if (status == nullptr || !status->is_string()) return std::unexpected(model::ModelError::invalid_value("status"));
  if (status->as_string() == "incomplete") {
    const json::Value* reason = ai::member_at(answer, {"incomplete_details", "reason"});
    if (reason != nullptr && reason->is_string() && reason->as_string() == "max_output_tokens") {
      return std::unexpected(ai::answer_error(ai::kCutShort));
    }
    return std::unexpected(ai::answer_error("the answer is incomplete"));
  }
  if (status->as_string() == "failed")
    return std::unexpected(model::ModelError::invalid_value("openai failed response"));
  if (status->as_string() != "completed") {
    return std::unexpected(model::ModelError::invalid_value("unknown response status"));
  }
  const json::Array* output = array_at(answer, {"output"});
  if (output != nullptr) {
    for (const json::Value& item : *output) {
      if (has_type(item, "refusal")) return std::unexpected(ai::answer_error(ai::kRefused));
    }
  }
  if (output == nullptr) return std::unexpected(model::ModelError::invalid_value("response output"));

  std::string text;
  for (const json::Value& item : *output) {
    const json::Array* parts = array_at(item, {"content"});
    if (parts == nullptr) continue;
    for (const json::Value& part : *parts) {
      const json::Value* piece = ai::member_at(part, {"text"});
      if (text.size() < kMaxAnswerBytes && has_type(part, "output_text") && piece != nullptr && piece->is_string()) {
        text += piece->as_string();
      }
    }
  }
  text.resize(platform::unicode::truncate_bytes(text, kMaxAnswerBytes).size());
  if (platform::unicode::trim(text).empty()) {
    return std::unexpected(model::ModelError::empty_value(std::string(kOutputTextLabel)));
  }

  std::optional<json::Value> parsed;
  if (method_id == "extract") {
    auto read = json::parse(text);
    if (!read) return std::unexpected(model::ModelError::invalid_value(std::string(kOutputTextLabel)));
    parsed = std::move(*read);
  } else {
    parsed = ai::parse_json_answer(text);
  }

  std::vector<std::string> sources;
  std::uint64_t searches = 0;
  for (const json::Value& item : *output) {
    const json::Array* parts = array_at(item, {"content"});
    if (parts == nullptr) continue;
    for (const json::Value& part : *parts) {
      const json::Array* annotations = array_at(part, {"annotations"});
      if (annotations == nullptr) continue;
      for (const json::Value& note : *annotations) {
        if (has_type(note, "url_citation")) exa::push_source_url(sources, ai::member_at(note, {"url"}));
      }
    }
  }
  for (const json::Value& item : *output) {
    if (!has_type(item, "web_search_call")) continue;
    ++searches;
    const json::Value* action = ai::member_at(item, {"action"});
    if (action == nullptr) continue;
    exa::push_source_url(sources, ai::member_at(*action, {"url"}));
    if (const json::Array* found = array_at(*action, {"sources"})) {
      for (const json::Value& source : *found) exa::push_source_url(sources, ai::member_at(source, {"url"}));
    }
  }

  json::Object record;
  record.append("text", std::move(text));
  if (parsed) record.append("json", std::move(*parsed));
  if (!sources.empty()) {
    json::Array list;
    for (std::string& source : sources) list.emplace_back(std::move(source));
    record.append("sources", std::move(list));
  }
  if (const json::Value* usage = ai::member_at(answer, {"usage"}); usage != nullptr && usage->is_object()) {
    auto count = [&](std::initializer_list<std::string_view> keys) {
      return ai::unsigned_integer(ai::member_at(*usage, keys));
    };
    ai::AnswerUsage read;
    read.input_tokens = count({"input_tokens"}).value_or(0);
    read.output_tokens = count({"output_tokens"}).value_or(0);
    read.cached_tokens = count({"input_tokens_details", "cached_tokens"}).value_or(0);
    read.cache_write_tokens = count({"input_tokens_details", "cache_write_tokens"}).value_or(0);
    read.reasoning_tokens = count({"output_tokens_details", "reasoning_tokens"});
    read.web_search_requests = searches;
    std::optional<std::string> model;
    if (const json::Value* name = ai::member_at(answer, {"model"}); name != nullptr && name->is_string()) {
      model = name->as_string();
    }
    ai::add_usage_and_cost(record, "openai", model, read, *usage);
  }
  record.append("provider", "openai");
  record.append("operation", method_id);
  return json::Value(std::move(record));
}

model::ModelResult<void> OpenAiProvider::check_input(std::string_view method_id, const json::Value& inputs) const {
  return check_openai_input(method_id, inputs);
}

model::ModelResult<std::optional<json::Value>> OpenAiProvider::build_body(std::string_view method_id,
                                                                          const json::Value& inputs) const {
  auto body = openai_request_body(method_id, inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

model::ModelResult<void> OpenAiProvider::check_answer(std::string_view method_id, std::uint16_t,
                                                      const json::Value& answer) const {
  if (auto record = openai_answer(method_id, answer); !record) return std::unexpected(std::move(record.error()));
  return {};
}

model::ModelResult<std::optional<json::Value>> OpenAiProvider::shape_answer(std::string_view method_id, std::uint16_t,
                                                                            const json::Value& answer) const {
  auto record = openai_answer(method_id, answer);
  if (!record) return std::unexpected(std::move(record.error()));
  return std::optional<json::Value>(std::move(*record));
}

// The schema is read before the answer; with a schema, an answer text that
// is not JSON is an answer mismatch.
model::ModelResult<json::Value> OpenAiProvider::checked_result_from_answer(std::string_view method_id, std::uint16_t,
                                                                           const json::Value& answer,
                                                                           const json::Value& inputs) const {
  if (auto binding = find_method(method_id); !binding) return std::unexpected(std::move(binding.error()));
  std::optional<json::Value> schema;
  if (method_id == "extract") {
    auto read = model::output_schema_from_json_schema(inputs);
    if (!read) return std::unexpected(std::move(read.error()));
    schema = std::move(*read);
  }
  auto record = openai_answer(method_id, answer);
  if (!record) {
    const auto* invalid = record.error().get_if<model::ModelError::InvalidValue>();
    if (schema && invalid != nullptr && invalid->subject == kOutputTextLabel) {
      return std::unexpected(ai::answer_error(ai::kNotJsonObject));
    }
    return record;
  }
  if (!schema) return record;
  if (auto fits = ai::check_extract_record(*record, *schema); !fits) return std::unexpected(std::move(fits.error()));
  return record;
}

std::vector<std::string> OpenAiProvider::stored_omissions() const {
  return {"/output/*/encrypted_content", "/output/*/action/sources"};
}

std::vector<std::pair<std::string, std::optional<std::string>>> OpenAiProvider::preferred_body_keys() const {
  return {{"text", "text_config"}, {"usage", std::nullopt}};
}

}  // namespace korvell::connectors
