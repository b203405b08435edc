#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/records/custom_http_json.hpp"
#include "storage/records/input_binding_json.hpp"

namespace korvell::storage::json_forms {
namespace {

namespace json = platform::json;
using model::InputBinding;

std::expected<model::InputMap, json::Error> read_map(std::string_view text) {
  return json::read_text(text,
                         [](const json::Value& v, const json::ReadContext& c) { return deserialize_input_map(v, c); });
}

TEST(InputMapJson, ShapesAreTriedInOrder) {
  auto map = read_map(R"({"domain":"website","mail":{"field_id":"person","json_path":"/emails/0"},
                         "n":{"value":1.50},"none":{"value":null},"t":{"template":"{first_name} at {company}"}})");
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->at("domain"), (InputBinding{InputBinding::Field{"website"}}));
  EXPECT_EQ(map->at("mail"), (InputBinding{InputBinding::JsonPath{"person", "/emails/0"}}));
  EXPECT_EQ(map->at("none"), (InputBinding{InputBinding::Value{json::Value(nullptr)}}));
  EXPECT_EQ(map->at("t"), (InputBinding{InputBinding::Template{"{first_name} at {company}"}}));
  EXPECT_EQ(serialize_input_map(*map),
            R"({"domain":"website","mail":{"field_id":"person","json_path":"/emails/0"},"n":{"value":1.50},)"
            R"("none":{"value":null},"t":{"template":"{first_name} at {company}"}})");
}

TEST(InputMapJson, UnmatchedShapesGiveTheUntaggedRefusal) {
  const std::vector<std::string> bindings = {
      R"({"template":5})",
      R"({"field_id":"person"})",
      R"({"field_id":"a","json_path":"/b","value":1})",
      "42",
      "true",
      "null",
      "[]",
      "{}",
      R"({"field_id":"a","template":"x"})",
      R"({"value":1,"value":2})",
  };
  for (const auto& b : bindings) {
    auto map = read_map(R"({"x":)" + b + "}");
    ASSERT_FALSE(map) << b;
    EXPECT_EQ(map.error().message, "data did not match any variant of untagged enum InputBinding") << b;
  }
  EXPECT_EQ(read_map("[]").error().message, "invalid type: sequence, expected a map");
}

TEST(InputMapJson, RepeatedNameKeepsLaterAndWritesInByteOrder) {
  auto map = read_map(R"({"a":"first","B":"b","a":"second"})");
  ASSERT_TRUE(map);
  EXPECT_EQ(serialize_input_map(*map), R"({"B":"b","a":"second"})");
}

TEST(SourceMemberNames, RawBytes) {
  EXPECT_EQ(match_json_source_member_name("json_path"), 1u);
  EXPECT_EQ(match_json_source_member_name("field_id"), 0u);
  EXPECT_EQ(match_json_source_member_name("x\xff").error().message,
            "unknown field `x\xEF\xBF\xBD`, expected `field_id` or `json_path`");
  EXPECT_TRUE(match_column_source_member_name("field_id"));
  EXPECT_EQ(match_column_source_member_name("json_path").error().message,
            "unknown field `json_path`, expected `field_id`");
}

constexpr std::string_view kFullMethod =
    R"({"methodId":"lookup","label":"Lookup","credentialId":"k1","httpMethod":"POST",)"
    R"("endpoint":"https://api.example.com/x","bindings":[)"
    R"({"location":"query","key":"q","source":{"kind":"column","field_id":"company"},"required":true},)"
    R"({"location":"body","key":"p","source":{"kind":"json","field_id":"data","json_path":"/a"},"required":false},)"
    R"({"location":"header","key":"X-Mode","source":{"kind":"literal","value":{"b":1.50,"a":[]}},"required":false}],)"
    R"("timeoutMs":5000,"maxRetries":0,"rateLimit":{"maxRequests":2,"perMs":1000}})";

TEST(CustomHttpJson, WrittenFormRoundTripsByteForByte) {
  auto config = custom_http_method_from_json(kFullMethod);
  ASSERT_TRUE(config) << config.error().to_string();
  EXPECT_EQ(config->http_method, model::HttpMethod::Post);
  EXPECT_EQ(config->bindings.size(), 3u);
  const auto written = serialize_custom_http_method(*config);
  EXPECT_EQ(written, kFullMethod);
  EXPECT_EQ(serialize_custom_http_method(*custom_http_method_from_json(written)), written);
}

TEST(CustomHttpJson, DefaultsAndAlternativeForms) {
  auto config = custom_http_method_from_json(
      R"({"rateLimit":[1,10],"timeoutMs":5,"bindings":[],"endpoint":"e","httpMethod":{"POST":null},)"
      R"("credentialId":null,"label":"l","methodId":"m"})");
  ASSERT_TRUE(config) << config.error().to_string();
  EXPECT_EQ(config->max_retries, 0u);
  EXPECT_FALSE(config->credential_id);
  EXPECT_EQ(config->http_method, model::HttpMethod::Post);
  EXPECT_EQ(config->timeout_ms, 5u);
  EXPECT_EQ(serialize_custom_http_method(*config),
            R"({"methodId":"m","label":"l","httpMethod":"POST","endpoint":"e","bindings":[],"timeoutMs":5,)"
            R"("maxRetries":0,"rateLimit":{"maxRequests":1,"perMs":10}})");

  auto positional = custom_http_method_from_json(R"(["m","l",null,"GET","e",[],100])");
  ASSERT_FALSE(positional);
  EXPECT_EQ(positional.error().message, "invalid length 7, expected struct CustomHttpMethodConfig with 9 elements");
}

TEST(CustomHttpJson, Refusals) {
  const std::string base_head = R"({"methodId":"m","label":"l","httpMethod":"GET","endpoint":"e","bindings":[],)";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {base_head + R"("timeoutMs":5})", "missing field `rateLimit`"},
      {base_head + R"("timeoutMs":5,"rateLimit":null})", "invalid type: null, expected struct CustomRateLimit"},
      {base_head + R"("timeoutMs":5,"maxRetries":null,"rateLimit":[1,1]})", "invalid type: null, expected u32"},
      {base_head + R"("timeoutMs":-1,"rateLimit":[1,1]})", "invalid value: integer `-1`, expected u64"},
      {base_head + R"("timeoutMs":1000.0,"rateLimit":[1,1]})", "invalid type: floating point `1000.0`, expected u64"},
      {base_head + R"("timeoutMs":5,"rateLimit":[1,1],"extra":1})",
       "unknown field `extra`, expected one of `methodId`, `label`, `credentialId`, `httpMethod`, `endpoint`, "
       "`bindings`, `timeoutMs`, `maxRetries`, `rateLimit`"},
      {base_head + R"("timeoutMs":5,"rateLimit":[1,1],"label":"x"})", "duplicate field `label`"},
      {R"({"httpMethod":"get"})", "unknown variant `get`, expected one of `GET`, `POST`, `PUT`, `PATCH`, `DELETE`"},
      {base_head + R"("timeoutMs":5,"rateLimit":{"maxRequests":1}})", "missing field `perMs`"},
      {base_head + R"("timeoutMs":5,"rateLimit":{"maxRequests":4294967296,"perMs":1}})",
       "invalid value: integer `4294967296`, expected u32"},
  };
  for (const auto& c : cases) {
    auto config = custom_http_method_from_json(c.text);
    ASSERT_FALSE(config) << c.text;
    EXPECT_EQ(config.error().message, c.message) << c.text;
    EXPECT_TRUE(config.error().has_position()) << c.text;
  }
}

TEST(CustomHttpJson, BindingsAndSources) {
  auto binding_in = [](std::string_view binding) {
    return R"({"methodId":"m","label":"l","httpMethod":"GET","endpoint":"e","timeoutMs":5,"rateLimit":[1,1],)"
           R"("bindings":[)" +
           std::string(binding) + "]}";
  };
  auto ok = custom_http_method_from_json(binding_in(
      R"({"location":{"header":null},"key":"k","source":{"field_id":"x","kind":"column"},"required":true})"));
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(ok->bindings[0].location, model::BindingLocation::Header);
  EXPECT_EQ(ok->bindings[0].source, (model::BindingSource{model::BindingSource::Column{"x"}}));

  auto positional_source = custom_http_method_from_json(
      binding_in(R"({"location":"body","key":"k","source":["json","f","/p"],"required":false})"));
  ASSERT_TRUE(positional_source) << positional_source.error().to_string();
  EXPECT_EQ(positional_source->bindings[0].source, (model::BindingSource{model::BindingSource::Json{"f", "/p"}}));

  struct Case {
    std::string binding;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"location":"query","key":"k","source":{"kind":"column","field_id":"x"}})", "missing field `required`"},
      {R"({"location":"Query","key":"k","source":{"kind":"column","field_id":"x"},"required":true})",
       "unknown variant `Query`, expected one of `query`, `body`, `header`"},
      {R"({"location":"query","key":"k","source":{"kind":"column","field_id":"x","json_path":"/a"},"required":true})",
       "unknown field `json_path`, expected `field_id`"},
      {R"({"location":"query","key":"k","source":{"kind":"json","field_id":"x","value":1},"required":true})",
       "unknown field `value`, expected `field_id` or `json_path`"},
      {R"({"location":"query","key":"k","source":{"field_id":"x"},"required":true})", "missing field `kind`"},
      {R"({"location":"query","key":"k","source":{"kind":"column","kind":"json"},"required":true})",
       "duplicate field `kind`"},
      {R"({"location":"query","key":"k","source":{"kind":"const"},"required":true})",
       "unknown variant `const`, expected one of `column`, `json`, `literal`"},
      {R"({"location":"query","key":"k","source":{"kind":"literal"},"required":true})", "missing field `value`"},
      {R"({"location":"query","key":"k","source":"x","required":true})",
       "invalid type: string \"x\", expected internally tagged enum BindingSource"},
      {R"({"location":"query","key":"k","source":["json","f"],"required":true})",
       "invalid length 1, expected struct variant BindingSource::Json with 2 elements"},
  };
  for (const auto& c : cases) {
    auto config = custom_http_method_from_json(binding_in(c.binding));
    ASSERT_FALSE(config) << c.binding;
    EXPECT_EQ(config.error().message, c.message) << c.binding;
  }
}

}  // namespace
}  // namespace korvell::storage::json_forms
