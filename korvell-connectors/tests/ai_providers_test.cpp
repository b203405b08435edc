// OpenAI, Anthropic and Parallel: request bodies, answer reading, usage and
// cost, and the extract check against the row's schema.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "connectors/ai_answer/ai_answer.hpp"
#include "connectors/registry/connector_registry.hpp"

namespace korvell::connectors {
namespace {

using testing::compact;
using testing::json_of;

std::shared_ptr<const connector_kit::DeclaredConnector> connector(std::string_view provider) {
  static const auto registry = build_connector_registry(std::nullopt);
  for (const auto& [id, entry] : registry) {
    if (id == provider) return entry;
  }
  ADD_FAILURE() << "no connector " << provider;
  return nullptr;
}

// Answer refusals show their message, the others their text.
std::string shown(const model::ModelError& error) {
  if (const auto* argument = error.get_if<model::ModelError::InvalidArgument>()) {
    return argument->argument.value_or("") + ": " + argument->reason;
  }
  return error.to_string();
}

std::string body_of(std::string_view provider, std::string_view method, std::string_view inputs) {
  const auto c = connector(provider);
  const json::Value values = json_of(inputs);
  auto request = c->full_request(method, values);
  auto dry = c->build_request(method, values);
  EXPECT_EQ(request.has_value(), dry.has_value()) << inputs;
  if (!request) return shown(request.error());
  const auto* body = std::get_if<json::Value>(&request->body);
  return body == nullptr ? "-" : compact(*body);
}

std::string record_of(std::string_view provider, std::string_view method, std::string_view answer,
                      std::string_view inputs = "{}") {
  auto out = connector(provider)->checked_result_from_answer(method, 200, json_of(answer), json_of(inputs));
  return out ? compact(*out) : shown(out.error());
}

struct Case {
  std::string_view input;
  std::string expected;
};

TEST(AiAnswer, FindsTheJsonInAnAnswerText) {
  const Case cases[] = {
      {R"( {"a": 1} )", R"({"a":1})"},
      {"7", "none"},
      {"```json\n[1, 2]\n```", "[1,2]"},
      {R"(Here: {"a": "}", "b": {"c": 2}} and more)", R"({"a":"}","b":{"c":2}})"},
      {R"(Here: {"a": "\"}"} done)", R"({"a":"\"}"})"},
      {R"(bad {"a": } then {"b": 1})", "none"},
      {R"({"a": 1)", "none"},
      {"```\nnot json\n``` then {\"x\": true}", R"({"x":true})"},
  };
  for (const Case& c : cases) {
    const auto parsed = ai::parse_json_answer(c.input);
    EXPECT_EQ(parsed ? compact(*parsed) : "none", c.expected) << c.input;
  }
}

TEST(AiAnswer, ReadsTheWebSearchFlag) {
  const Case cases[] = {
      {R"({})", "false"},
      {R"({"web_search": null})", "false"},
      {R"({"web_search": " TRUE "})", "true"},
      {R"({"web_search": ""})", "false"},
      {R"({"web_search": "False"})", "false"},
      {R"({"web_search": true})", "true"},
      {R"({"web_search": "yes"})", "invalid web_search"},
      {R"({"web_search": 1})", "invalid web_search"},
  };
  for (const Case& c : cases) {
    const auto flag = ai::web_search_flag(json_of(c.input));
    EXPECT_EQ(flag ? (*flag ? "true" : "false") : shown(flag.error()), c.expected) << c.input;
  }
}

TEST(AiAnswer, PricesKnownModelsAndTheirDatedSnapshots) {
  struct PriceCase {
    std::string_view provider;
    std::string_view model;
    std::string_view priced_as;
  };
  const PriceCase cases[] = {
      {"openai", "gpt-5", "gpt-5"},
      {"openai", "gpt-5-2025-08-07", "gpt-5"},
      {"openai", "gpt-5-mini", "gpt-5-mini"},
      {"openai", "gpt-5-mini-2025-08-07", "gpt-5-mini"},
      {"openai", "gpt-5-pro", ""},
      {"openai", "gpt-5-1999-01-01", ""},
      {"anthropic", "gpt-5", ""},
      {"anthropic", "claude-opus-4-1-20250805", "claude-opus-4-1"},
      {"anthropic", "claude-opus-4", ""},
  };
  for (const PriceCase& c : cases) {
    const ai::ModelPriceRow* row = ai::model_price(c.provider, c.model);
    EXPECT_EQ(row == nullptr ? "" : row->model, c.priced_as) << c.model;
  }
}

TEST(AiAnswer, UsageCostIsRoundedToSixDecimals) {
  struct CostCase {
    std::string_view model;
    ai::AnswerUsage usage;
    std::string expected;
  };
  const CostCase cases[] = {
      // 1000 x 1.25 + 500 x 10 per million: 0.00625.
      {"gpt-5",
       {1000, 500, 0, 0, std::nullopt, 0},
       R"({"usage":{"input_tokens":1000,"output_tokens":500,"cache_read_tokens":0,"cache_write_tokens":0,"web_search_requests":0,"raw":{}},"cost_usd":0.00625,"cost_estimate":true})"},
      // More cached than input: the uncached input stops at zero; 150 x 0.005
      // per million and two searches: 0.02000075.
      {"gpt-5-nano",
       {100, 0, 150, 0, 7, 2},
       R"({"usage":{"input_tokens":100,"output_tokens":0,"cache_read_tokens":150,"cache_write_tokens":0,"web_search_requests":2,"raw":{},"reasoning_tokens":7},"cost_usd":0.020001,"cost_estimate":true})"},
      // 7 x 0.05 per million = 0.00000035, half a millionth rounds away from zero.
      {"gpt-5-nano",
       {7, 0, 0, 0, std::nullopt, 0},
       R"({"usage":{"input_tokens":7,"output_tokens":0,"cache_read_tokens":0,"cache_write_tokens":0,"web_search_requests":0,"raw":{}},"cost_usd":0.0,"cost_estimate":true})"},
      // 10 uncached, 100 cache read, 50 cache write at Sonnet's prices.
      {"claude-sonnet-4-5",
       {160, 0, 100, 50, std::nullopt, 0},
       R"({"usage":{"input_tokens":160,"output_tokens":0,"cache_read_tokens":100,"cache_write_tokens":50,"web_search_requests":0,"raw":{}},"cost_usd":0.000248,"cost_estimate":true})"},
      {"unpriced",
       {1, 1, 0, 0, std::nullopt, 0},
       R"({"usage":{"input_tokens":1,"output_tokens":1,"cache_read_tokens":0,"cache_write_tokens":0,"web_search_requests":0,"raw":{}}})"},
  };
  for (const CostCase& c : cases) {
    json::Object record;
    const std::string provider = c.model.starts_with("claude") ? "anthropic" : "openai";
    ai::add_usage_and_cost(record, provider, std::string(c.model), c.usage, json::Object{});
    EXPECT_EQ(compact(json::Value(std::move(record))), c.expected) << c.model;
  }
}

TEST(OpenAiHooks, Bodies) {
  const Case cases[] = {
      {R"({"model": " gpt-5 ", "input": " hi "})", R"({"model":"gpt-5","input":"hi"})"},
      {R"({"model": "gpt-5", "input": "hi", "web_search": "true"})",
       R"({"model":"gpt-5","input":"hi","tools":[{"type":"web_search"}],"include":["web_search_call.action.sources"]})"},
      {R"({"model": "gpt-5", "input": "hi", "web_search": false})", R"({"model":"gpt-5","input":"hi"})"},
      {R"({"model": "", "input": "hi"})", "invalid model"},
      {R"({"model": "gpt-5", "input": 3})", "invalid input"},
      {R"({"model": "gpt-5", "input": "hi", "web_search": "on"})", "invalid web_search"},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of("openai", "generate", c.input), c.expected) << c.input;

  EXPECT_EQ(
      body_of("openai", "extract", R"({"model": "m", "input": "x", "schema": {"type": "object",
      "properties": {"a": {"type": "string"}}, "required": ["a"]}})")
          .substr(0, 113),
      R"({"model":"m","input":"x","text":{"format":{"type":"json_schema","name":"korvell_extract","strict":true,"schema":{)");
  EXPECT_EQ(body_of("openai", "extract", R"({"model": "m", "input": "x", "schema": "{"})"),
            "schema: the schema is not valid JSON");
}

constexpr std::string_view kSchema =
    R"("schema": {"type": "object", "properties": {"a": {"type": "string"}}, "required": ["a"]})";

std::string openai_text_answer(std::string_view text) {
  return R"({"status": "completed", "output": [{"type": "message", "content": [{"type": "output_text", "text": )" +
         platform::json::quote(text) + "}]}]}";
}

TEST(OpenAiHooks, AnswersAndTheirRefusals) {
  const std::string with_schema = std::string("{") + kSchema.data() + "}";
  struct AnswerCase {
    std::string_view method;
    std::string answer;
    std::string inputs;
    std::string expected;
  };
  const AnswerCase cases[] = {
      {"generate", openai_text_answer("plain words"), "{}",
       R"({"text":"plain words","provider":"openai","operation":"generate"})"},
      {"generate", openai_text_answer(R"(see {"a": 1})"), "{}",
       R"({"text":"see {\"a\": 1}","json":{"a":1},"provider":"openai","operation":"generate"})"},
      {"extract", openai_text_answer("7"), "{}", R"({"text":"7","json":7,"provider":"openai","operation":"extract"})"},
      {"extract", openai_text_answer("prose"), "{}", "invalid response output_text"},
      {"extract", openai_text_answer("prose"), with_schema, "answer: the answer is not a JSON object"},
      {"extract", openai_text_answer(R"({"a": 1})"), with_schema, "answer: answer field /a should be text"},
      {"extract", openai_text_answer(R"({"a": "x"})"), with_schema,
       R"({"text":"{\"a\": \"x\"}","json":{"a":"x"},"provider":"openai","operation":"extract"})"},
      {"extract", openai_text_answer(R"({"a": "x"})"), R"({"schema": "{"})", "schema: the schema is not valid JSON"},
      {"generate", R"({"status": "incomplete", "incomplete_details": {"reason": "max_output_tokens"}})", "{}",
       "answer: the answer was cut short"},
      {"generate", R"({"status": "incomplete"})", "{}", "answer: the answer is incomplete"},
      {"generate", R"({"status": "completed", "output": [{"type": "refusal"}]})", "{}",
       "answer: the model refused the request"},
      {"generate", R"({"status": "failed"})", "{}", "invalid openai failed response"},
      {"generate", R"({"status": "queued"})", "{}", "invalid unknown response status"},
      {"generate", R"({"output": []})", "{}", "invalid status"},
      {"generate", R"({"status": "completed", "output": {}})", "{}", "invalid response output"},
      {"generate",
       R"({"status": "completed", "output": [{"type": "message", "content": [{"type": "output_text", "text": "  "}]}]})",
       "{}", "response output_text cannot be empty"},
      {"summarise", openai_text_answer("x"), "{}", "invalid integration method"},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(record_of("openai", c.method, c.answer, c.inputs), c.expected) << c.answer;
  }
}

TEST(OpenAiHooks, TextIsCappedSourcesDedupedAndUsageCounted) {
  const std::string part(10'000, 'a');
  const std::string answer = R"({"status": "completed", "model": "gpt-5-mini-2025-08-07", "output": [
      {"type": "web_search_call", "action": {"url": "https://a.test", "sources": [{"url": " https://b.test "}, {"url": "ftp://c.test"}]}},
      {"type": "message", "content": [
        {"type": "output_text", "text": ")" +
                             part + R"(", "annotations": [{"type": "url_citation", "url": "https://b.test"}]},
        {"type": "output_text", "text": ")" +
                             part + R"("},
        {"type": "output_text", "text": "third"}]}],
      "usage": {"input_tokens": 2000, "output_tokens": 100, "input_tokens_details": {"cached_tokens": 1000},
                "output_tokens_details": {"reasoning_tokens": 64}}})";
  auto record = connector("openai")->result_from_answer("generate", 200, json_of(answer));
  ASSERT_TRUE(record.has_value()) << shown(record.error());
  const json::Object& fields = record->as_object();
  EXPECT_EQ(fields.find("text")->as_string(), std::string(16'384, 'a'));
  EXPECT_EQ(compact(*fields.find("sources")), R"(["https://b.test","https://a.test"])");
  // 1000 x 0.25 + 1000 x 0.025 + 100 x 2.0 per million, plus one search at 0.01.
  EXPECT_EQ(compact(*fields.find("cost_usd")), "0.010475");
  EXPECT_EQ(
      compact(*fields.find("usage")).substr(0, 118),
      R"({"input_tokens":2000,"output_tokens":100,"cache_read_tokens":1000,"cache_write_tokens":0,"web_search_requests":1,"raw")");
  const auto c = connector("openai");
  EXPECT_EQ(c->stored_omissions(),
            (std::vector<std::string>{"/output/*/encrypted_content", "/output/*/action/sources"}));
  EXPECT_EQ(c->preferred_body_keys().front().second, std::optional<std::string>("text_config"));
  EXPECT_TRUE(connector("anthropic")->stored_omissions().empty());
}

TEST(AnthropicHooks, Bodies) {
  const std::string base = R"("model": "claude-haiku-4-5", "input": " hi ")";
  const std::string head = R"({"model":"claude-haiku-4-5","max_tokens":)";
  const std::string msg = R"(,"messages":[{"role":"user","content":"hi"}])";
  struct BodyCase {
    std::string_view method;
    std::string inputs;
    std::string expected;
  };
  const BodyCase cases[] = {
      {"generate", "{" + base + "}", head + "4096" + msg + "}"},
      {"generate", "{" + base + R"(, "max_tokens": 1024, "system": " be brief ", "temperature": "0.5"})",
       head + "1024" + msg + R"(,"system":"be brief","temperature":0.5})"},
      {"generate", "{" + base + R"(, "max_tokens": 10000})", head + "4096" + msg + "}"},
      {"generate", "{" + base + R"(, "max_tokens": 0})", head + "4096" + msg + "}"},
      {"generate", "{" + base + R"(, "max_tokens": "1024", "temperature": 1})",
       head + "4096" + msg + R"(,"temperature":1})"},
      {"generate", "{" + base + R"(, "web_search": true})",
       head + "4096" + msg + R"(,"tools":[{"type":"web_search_20250305","name":"web_search","max_uses":3}]})"},
      {"generate", "{" + base + R"(, "web_search": true, "max_searches": "2"})",
       head + "4096" + msg + R"(,"tools":[{"type":"web_search_20250305","name":"web_search","max_uses":2}]})"},
      {"generate", "{" + base + R"(, "max_searches": 2.0, "temperature": null})", head + "4096" + msg + "}"},
      {"generate", "{" + base + R"(, "max_searches": " "})", head + "4096" + msg + "}"},
      {"generate", "{" + base + R"(, "max_searches": 2.5})", "invalid max_searches"},
      {"generate", "{" + base + R"(, "max_searches": 6})", "invalid max_searches"},
      {"generate", "{" + base + R"(, "max_searches": true})", "invalid max_searches"},
      {"generate", "{" + base + R"(, "temperature": 1.5})", "invalid temperature"},
      {"generate", "{" + base + R"(, "temperature": " "})", "invalid temperature"},
      {"generate", R"({"model": "m"})", "invalid input"},
      {"generate", R"({"input": "x"})", "invalid model"},
      {"extract", "{" + base + ", " + std::string(kSchema) + "}",
       head + "4096" + msg +
           R"(,"output_config":{"format":{"type":"json_schema","schema":{"type":"object","properties":{"a":{"type":"string"}},"required":["a"],"additionalProperties":false}}}})"},
      {"extract", "{" + base + R"(, "schema": "{"})", "schema: the schema is not valid JSON"},
  };
  for (const BodyCase& c : cases) EXPECT_EQ(body_of("anthropic", c.method, c.inputs), c.expected) << c.inputs;

  // With web search on, the schema travels in the prompt instead.
  const std::string searched =
      body_of("anthropic", "extract", "{" + base + R"(, "web_search": true, )" + std::string(kSchema) + "}");
  EXPECT_NE(
      searched.find(R"("content":"hi\n\nReply with only a JSON object that follows this JSON schema:\n{\"type\":)"),
      std::string::npos)
      << searched;
  EXPECT_EQ(searched.find("output_config"), std::string::npos);
  EXPECT_NE(searched.find(R"("tools":)"), std::string::npos);

  auto request = connector("anthropic")->full_request("generate", json_of("{" + base + "}"));
  ASSERT_TRUE(request.has_value());
  std::string headers;
  for (const auto& [name, value] : request->headers) headers += name + ":" + std::string(value.view()) + ";";
  EXPECT_EQ(headers, "anthropic-version:2023-06-01;Content-Type:application/json;");
}

std::string anthropic_answer_of(std::string_view stop, std::string_view content) {
  return std::string(R"({"stop_reason": ")") + std::string(stop) + R"(", "content": )" + std::string(content) + "}";
}

TEST(AnthropicHooks, AnswersAndTheirRefusals) {
  const std::string with_schema = std::string("{") + kSchema.data() + "}";
  const std::string fenced = R"([{"type": "text", "text": "Sure:\n```json\n{\"a\": \"x\"}\n```"}])";
  struct AnswerCase {
    std::string_view method;
    std::string answer;
    std::string inputs;
    std::string expected;
  };
  const AnswerCase cases[] = {
      {"generate", anthropic_answer_of("end_turn", R"([{"type": "text", "text": "hi"}])"), "{}",
       R"({"text":"hi","output":"hi"})"},
      {"extract", anthropic_answer_of("end_turn", fenced), with_schema,
       R"({"json":{"a":"x"},"text":"Sure:\n```json\n{\"a\": \"x\"}\n```","output":"Sure:\n```json\n{\"a\": \"x\"}\n```"})"},
      {"extract", anthropic_answer_of("end_turn", R"([{"type": "text", "text": "no json"}])"), with_schema,
       "answer: the answer is not a JSON object"},
      {"extract", anthropic_answer_of("end_turn", R"([{"type": "text", "text": "no json"}])"), "{}",
       R"({"text":"no json","output":"no json"})"},
      {"extract", anthropic_answer_of("end_turn", R"([{"type": "text", "text": "{\"a\": 1}"}])"), with_schema,
       "answer: answer field /a should be text"},
      {"extract", anthropic_answer_of("max_tokens", "[]"), R"({"schema": "{"})", "answer: the answer was cut short"},
      {"extract", anthropic_answer_of("end_turn", R"([{"type": "text", "text": "{}"}])"), R"({"schema": "{"})",
       "schema: the schema is not valid JSON"},
      {"generate", anthropic_answer_of("refusal", "[]"), "{}", "answer: the model refused the request"},
      {"generate", anthropic_answer_of("tool_use", R"([{"type": "text", "text": "hi"}])"), "{}",
       "provider_invalid_success_body"},
      {"generate", R"({"type": "error", "stop_reason": "end_turn"})", "{}", "provider_invalid_success_body"},
      {"generate", R"({"content": []})", "{}", "provider_invalid_success_body"},
      {"generate", anthropic_answer_of("end_turn", "{}"), "{}", "provider_invalid_success_body"},
      {"generate",
       anthropic_answer_of("end_turn", R"([{"type": "text", "text": "a"}, {"type": "web_search_tool_result"}])"), "{}",
       "provider_invalid_success_body"},
      {"generate", anthropic_answer_of("end_turn", R"([{"type": "text", "text": " \n "}])"), "{}",
       "provider_invalid_success_body"},
      {"summarise", anthropic_answer_of("end_turn", R"([{"type": "text", "text": "hi"}])"), "{}",
       "invalid integration method"},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(record_of("anthropic", c.method, c.answer, c.inputs), c.expected) << c.answer;
  }
}

TEST(AnthropicHooks, TheAnswerIsTheLastRunOfTextBlocksWithItsSourcesAndCost) {
  const std::string answer = R"({"stop_reason": "end_turn", "model": "claude-sonnet-4-5-20250929", "content": [
      {"type": "text", "text": "first"},
      {"type": "server_tool_use", "name": "web_search"},
      {"type": "web_search_tool_result", "content": [{"url": "https://r1.test"}, {"url": "https://c1.test"}]},
      {"type": "text", "text": "second ", "citations": [{"url": "https://c1.test"}]},
      {"type": "text", "text": "third", "citations": [{"url": "https://c2.test"}]}],
      "usage": {"input_tokens": 10, "output_tokens": 20, "cache_read_input_tokens": 100,
                "cache_creation_input_tokens": 50, "server_tool_use": {"web_search_requests": 1}}})";
  auto record = connector("anthropic")->result_from_answer("generate", 200, json_of(answer));
  ASSERT_TRUE(record.has_value()) << shown(record.error());
  const json::Object& fields = record->as_object();
  EXPECT_EQ(fields.find("text")->as_string(), "second third");
  EXPECT_EQ(compact(*fields.find("sources")), R"(["https://c1.test","https://c2.test","https://r1.test"])");
  EXPECT_EQ(
      compact(*fields.find("usage")).substr(0, 111),
      R"({"input_tokens":160,"output_tokens":20,"cache_read_tokens":100,"cache_write_tokens":50,"web_search_requests":1,)");
  // 10 x 3 + 100 x 0.3 + 50 x 3.75 + 20 x 15 per million, plus 0.01.
  EXPECT_EQ(compact(*fields.find("cost_usd")), "0.010548");
  EXPECT_EQ(compact(*fields.find("cost_estimate")), "true");
}

TEST(ParallelHooks, Bodies) {
  const std::string tail = R"(,"advanced_settings":{"max_results":10}})";
  const Case cases[] = {
      {R"({"search_queries": "a b c\n\n  d e f  \n"})", R"({"search_queries":["a b c","d e f"])" + tail},
      {R"({"search_queries": "\n \n"})", "invalid search_queries"},
      {R"({"search_queries": null, "query": "q"})", R"({"search_queries":["q"])" + tail},
      {R"({"search_queries": [], "query": "q"})", "invalid search_queries"},
      {R"({"search_queries": [" x ", 3, ""]})", R"({"search_queries":["x"])" + tail},
      {R"({"query": "q", "objective": " find ", "mode": "fast", "max_chars_total": 20000, "max_results": 50})",
       R"({"search_queries":["q"],"objective":"find","mode":"fast","max_chars_total":20000,"advanced_settings":{"max_results":10}})"},
      {R"({"query": "q", "mode": "Fast"})", "invalid mode"},
      {R"({"query": "q", "mode": 3, "max_chars_total": "20000", "max_results": 0})",
       R"({"search_queries":["q"],"advanced_settings":{"max_results":0}})"},
      {R"({"query": "q", "max_results": "5"})", R"({"search_queries":["q"])" + tail},
      {R"({"query": "q", "max_results": 2.5, "max_chars_total": -1})", R"({"search_queries":["q"])" + tail},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of("parallel", "search", c.input), c.expected) << c.input;
}

TEST(ParallelHooks, ResultsWithExcerptsCut) {
  std::string two_byte;
  for (int i = 0; i < 2'500; ++i) two_byte += "\xC3\xA9";
  const std::string four_byte_at_3998 = std::string(3'998, 'a') + "\xF0\x9F\x98\x80" + "b";
  const std::string answer = R"({"results": [{"url": "https://a.test", "title": "A", "publish_date": null, "extra": 1,
      "excerpts": [")" + two_byte +
                             R"(", ")" + four_byte_at_3998 + R"(", 5, "short"]}, 3]})";
  auto results = connector("parallel")->result_from_answer("search", 200, json_of(answer));
  ASSERT_TRUE(results.has_value()) << shown(results.error());
  const json::Array& list = results->as_array();
  ASSERT_EQ(list.size(), 2u);
  const json::Array& excerpts = list[0].as_object().find("excerpts")->as_array();
  ASSERT_EQ(excerpts.size(), 3u);
  EXPECT_EQ(excerpts[0].as_string().size(), 4'000u);
  EXPECT_EQ(excerpts[1].as_string(), std::string(3'998, 'a'));
  EXPECT_EQ(excerpts[2].as_string(), "short");
  EXPECT_EQ(compact(list[1]), "{}");
  EXPECT_EQ(list[0].as_object().size(), 4u);

  const Case refusals[] = {
      {R"({"results": []})", "[]"},
      {R"({"type": "error", "results": []})", "invalid parallel response"},
      {R"({"results": {}})", "invalid parallel response"},
      {R"([])", "invalid parallel response"},
  };
  for (const Case& c : refusals) EXPECT_EQ(record_of("parallel", "search", c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace korvell::connectors
