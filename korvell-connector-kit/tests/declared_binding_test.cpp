#include <gtest/gtest.h>

#include "connector_kit/count_summary.hpp"
#include "connector_kit/declared_binding.hpp"
#include "connector_kit/http/custom_http_request.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {
namespace {

namespace json = platform::json;

json::Value parse(std::string_view text) { return *json::parse(text); }
std::optional<std::string> wire(std::string_view value, const WireKind& kind) {
  const auto parsed = value.empty() ? std::nullopt : std::optional(parse(value));
  auto out = wire_value_for_kind(parsed ? &*parsed : nullptr, kind);
  return out ? std::optional(json::write(*out)) : std::nullopt;
}

TEST(WireValues, EachKindConvertsWhatFits) {
  const WireChoice choice{{"regular", "deepverify"}};
  struct Case {
    std::string_view value;  // empty: absent
    WireKind kind;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"42", WireText{}, std::nullopt},
      {R"("  a b ")", WireText{}, R"("a b")"},
      {"42", WireId{}, R"("42")"},
      {"42.5", WireId{}, std::nullopt},
      {"1e3", WireInteger{}, "1000"},
      {R"(" 17 ")", WireInteger{}, "17"},
      {R"("abc")", WireNumber{}, std::nullopt},
      {R"(" 2.5 ")", WireNumber{}, "2.5"},
      {R"(" TRUE ")", WireBool{}, "true"},
      {R"("yes")", WireBool{}, std::nullopt},
      {"", WireBoolOr{false}, "false"},
      {R"("a, ,b")", WireList{}, R"(["a","b"])"},
      {R"(",,")", WireList{}, std::nullopt},
      {R"([1," "])", WireList{}, std::nullopt},
      {"", choice, R"("regular")"},
      {R"("Regular")", choice, std::nullopt},
      {R"(" deepverify ")", choice, R"("deepverify")"},
      {"false", WireFlag{"--x"}, std::nullopt},
      {R"("true")", WireFlag{"--x"}, R"("--x")"},
      {"", WireFixed{"v2"}, R"("v2")"},
  };
  for (const auto& c : cases) EXPECT_EQ(wire(c.value, c.kind), c.expected) << c.value;

  const DeclaredField verify{choice, "mode", "mode", 0};
  EXPECT_EQ(declared_input_wire_value(verify, false, parse(R"({"mode":"Regular"})")).error(),
            model::ModelError::invalid_value("mode"));
  const DeclaredField name{WireText{}, "name", "n", 0};
  EXPECT_EQ(declared_input_wire_value(name, false, parse("{}")).value(), std::nullopt);
  EXPECT_EQ(declared_input_wire_value(name, true, parse("[]")).error(), model::ModelError::invalid_value("name"));
}

TEST(DeclaredBinding, InputsPathsAndTexts) {
  std::vector<CatalogInput> inputs(3);
  inputs[0].key = "a";
  inputs[0].required = true;
  inputs[1].key = "b";
  inputs[2].key = "c";
  inputs[2].required = true;
  const std::vector<DeclaredField> fields = {{WireId{}, "a", "id", 2}};
  const auto bound = bind_method_inputs(inputs, fields);
  ASSERT_EQ(bound.size(), 3u);
  EXPECT_EQ(bound[0], (BoundInput{fields[0], true}));
  EXPECT_EQ(bound[1].field.key, "c");
  EXPECT_EQ(bound[2].field.key, "b");
  EXPECT_EQ(required_input_keys(inputs), (std::vector<std::string>{"a", "c"}));

  const DeclaredField id{WireId{}, "a", "id", 2};
  const DeclaredField text{WireText{}, "t", "slug", 2};
  EXPECT_EQ(path_segment_value(id, parse("42")), "42");
  EXPECT_EQ(path_segment_value(id, parse(R"("a/b")")).error(), model::ModelError::invalid_value("id"));
  EXPECT_EQ(path_segment_value(text, parse(R"("..")")).error(), model::ModelError::invalid_value("slug"));
  EXPECT_EQ(path_segment_value(text, parse(R"("...")")), "...");
  EXPECT_EQ(path_segment_value(text, parse(R"("a b~\u00e9")")), "a%20b~%C3%A9");

  EXPECT_EQ(required_text_field(parse(R"({"k":"  v "})"), "k"), "v");
  EXPECT_EQ(required_text_field(parse(R"({"k":" "})"), "k").error(), model::ModelError::invalid_value("k"));
  EXPECT_EQ(optional_bool_input(parse(R"({"k":"False"})"), "k"), false);
  EXPECT_EQ(optional_bool_input(parse(R"({"k":1})"), "k"), std::nullopt);
  EXPECT_EQ(json_value_text(parse(R"(" x ")")), " x ");
  EXPECT_EQ(json_value_text(parse(R"([1, "a"])")), R"([1,"a"])");
}

TEST(DeclaredBinding, ExtractsDeclaredResults) {
  ExtractionDeclaration declaration;
  declaration.provider_id = "acme";
  declaration.outputs = {{"email", OutputText{}, {"/work_email"}}, {"seen", OutputBoolText{"yes", "no"}, {"/seen"}}};
  declaration.results = {{"person",
                          "/data",
                          {{"provider", OutputAny{}, {"/p"}},
                           {"email", OutputText{}, {"/email"}},
                           {"tags", OutputJoin{"/name"}, {"/none", "/tags"}},
                           {"id", OutputId{}, {"/id"}}}}};
  auto record = extract_declared_result(
      declaration, "person",
      parse(
          R"({"data":{"p":"x","email":"a@b.co","work_email":"w@b.co","tags":[{"name":"a"},{},{"name":"b"}],"id":7,"seen":true}})"));
  ASSERT_TRUE(record);
  EXPECT_EQ(json::write(*record),
            R"({"provider":"acme","operation":"person","email":"a@b.co","tags":"a, b","id":"7","seen":"yes"})");
  EXPECT_EQ(extract_declared_result(declaration, "other", parse("{}")).error(),
            model::ModelError::invalid_value("integration method"));
}

TEST(CustomHttpRequest, BuildsTheRequestFromTheInputs) {
  model::CustomHttpMethodConfig config;
  config.method_id = "ch_1";
  config.endpoint = "https://api.example.com/items";
  config.http_method = model::HttpMethod::Post;

  auto request = build_custom_http_request(
      config, "ch_1",
      parse(R"({"extra_headers":{"X-Trace":"t","X-Mode":"m"},"query":{"q":"a b","limit":5,"tags":["x"]}})"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url.view(), "https://api.example.com/items?q=a%20b&limit=5&tags=%5B%22x%22%5D");
  ASSERT_EQ(request->headers.size(), 3u);
  EXPECT_EQ(request->headers[0].first, "X-Trace");
  EXPECT_EQ(request->headers[2].first, "Content-Type");
  EXPECT_EQ(std::get<json::Value>(request->body), json::Value(json::Object{}));
  EXPECT_EQ(request->timeout_ms, std::nullopt);

  for (std::string_view inputs : {R"({"query":{}})", R"({"query":"q=1"})"}) {
    EXPECT_EQ(build_custom_http_request(config, "ch_1", parse(inputs))->url.view(), config.endpoint);
  }
  EXPECT_EQ(build_custom_http_request(config, "ch_1", parse(R"({"extra_headers":{"X-N":3}})")).error(),
            model::ModelError::invalid_value("custom http input"));
  EXPECT_EQ(build_custom_http_request(config, "ch_2", parse("{}")).error(),
            model::ModelError::invalid_value("custom http operation"));
  EXPECT_EQ(check_custom_http_inputs(config, "ch_2", parse("{}")).error(),
            model::ModelError::invalid_value("custom http operation"));
  EXPECT_EQ(check_custom_http_inputs(config, "ch_1", parse(R"({"body":[]})")).error(),
            model::ModelError::invalid_value("custom http input"));
  EXPECT_TRUE(check_custom_http_inputs(config, "ch_1", parse(R"({"body":{}})")));

  config.http_method = model::HttpMethod::Get;
  config.endpoint = "https://api.example.com/items?fixed=1";
  auto get = build_custom_http_request(config, "ch_1", parse(R"({"body":{"a":1},"query":{"k":"v"}})"));
  ASSERT_TRUE(get);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(get->body));
  EXPECT_TRUE(get->headers.empty());
  EXPECT_EQ(get->url.view(), "https://api.example.com/items?fixed=1&k=v");

  EXPECT_EQ(json::write(custom_http_result(parse("[1,2]"))), R"({"response":[1,2]})");
  EXPECT_TRUE(custom_http_answer_empty(parse(R"({"response":null})")));
  EXPECT_FALSE(custom_http_answer_empty(parse(R"({"a":1})")));
  EXPECT_FALSE(custom_http_answer_empty(parse("null")));
  EXPECT_EQ(custom_http_error_class(404), ProviderErrorClass::InvalidInput);
  EXPECT_EQ(custom_http_error_class(408), ProviderErrorClass::ProviderUnavailable);
  EXPECT_EQ(custom_http_error_class(503), ProviderErrorClass::ProviderUnavailable);
  EXPECT_EQ(custom_http_error_class(402), ProviderErrorClass::PaymentRequired);
}

TEST(CountWithExamples, CountNounAndUpToThreeExamples) {
  EXPECT_EQ(count_with_examples(1, "field", {}), "1 field");
  EXPECT_EQ(count_with_examples(0, "item", {}), "0 items");
  const std::vector<std::string> four = {"a", "b", "c", "d"};
  EXPECT_EQ(count_with_examples(5, "item", four), "5 items \u00b7 a, b, c, \u2026");
  EXPECT_EQ(count_with_examples(2, "item", std::vector<std::string>{"a"}), "2 items \u00b7 a");
}

}  // namespace
}  // namespace korvell::connector_kit
