#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/records/enrichment_config_json.hpp"
#include "storage/records/field_type_json.hpp"

namespace korvell::storage::json_forms {
namespace {

constexpr std::string_view kBase =
    R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"first_n","n":5,"cap":50})";

std::string with(std::string_view members) { return std::string(kBase) + std::string(members) + "}"; }

std::string round_trip(std::string_view text) {
  auto config = enrichment_config_from_json(text);
  if (!config) return "refused: " + config.error().message;
  auto written = serialize_enrichment_config(*config);
  if (!written) return "write failed: " + written.error().message;
  // Written again from what was read back, the text must not move.
  auto again = enrichment_config_from_json(*written);
  EXPECT_TRUE(again) << *written;
  if (again) {
    EXPECT_EQ(serialize_enrichment_config(*again).value_or(""), *written);
  }
  return *written;
}

TEST(EnrichmentConfigJson, CanonicalWrittenForm) {
  struct Case {
    std::string input;
    std::string written;
  };
  const std::vector<Case> cases = {
      {with(""), with("")},
      {with(R"(,"max_credits_per_row":2.5)"), with(R"(,"max_credits_per_row":2.5)")},
      {with(R"(,"max_credits_per_row":2.50)"), with(R"(,"max_credits_per_row":2.5)")},
      {with(R"(,"zeta":[1],"alpha":{"b":1.50})"), with(R"(,"alpha":{"b":1.50},"zeta":[1])")},
      {R"({"scope":{"cap":50,"kind":"first_n","n":5,"x":true},"output_path":"/","input_map":{"b":"f2","a":"f1"},)"
       R"("method_id":"m","provider_id":"p"})",
       R"({"provider_id":"p","method_id":"m","input_map":{"a":"f1","b":"f2"},"output_path":"/",)"
       R"("scope":{"kind":"first_n","n":5,"cap":50}})"},
      {with(R"(,"credential_source":null,"credential_id":null,"custom_http":null,"run_condition":null)"), with("")},
      {with(R"(,"credential_source":{"byok":null},"credential_id":"k1")"),
       with(R"(,"credential_id":"k1","credential_source":"byok")")},
      {with(R"(,"run_condition":{"expression":"{a} > 1","field_map":{},"frozen_input_map":{},"other":1})"),
       with(R"(,"run_condition":{"expression":"{a} > 1"})")},
      {with(R"(,"run_condition":["x",{"b":2,"a":1},{"in":"f"}])"),
       with(R"(,"run_condition":{"expression":"x","field_map":{"a":1,"b":2},"frozen_input_map":{"in":"f"}})")},
      {with(R"(,"custom_http":{"methodId":"m","label":"L","httpMethod":"GET","endpoint":"https://a.io","bindings":[],)"
            R"("timeoutMs":100,"rateLimit":{"maxRequests":1,"perMs":10}})"),
       with(R"(,"custom_http":{"methodId":"m","label":"L","httpMethod":"GET","endpoint":"https://a.io","bindings":[],)"
            R"("timeoutMs":100,"maxRetries":0,"rateLimit":{"maxRequests":1,"perMs":10}})")},
      {R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":["first_n",1,2]})",
       R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"first_n","n":1,"cap":2}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.input), c.written) << c.input;
}

TEST(EnrichmentConfigJson, Refusals) {
  struct Case {
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases = {
      {with(R"(,"max_credits_per_row":"2.5")"), "invalid type: string \"2.5\", expected a number"},
      {with(R"(,"max_credits_per_row":2.555)"), "credit price"},
      {with(R"(,"max_credits_per_row":0)"), "credit price"},
      {with(R"(,"provider_id":"q")"), "duplicate field `provider_id`"},
      {R"({"provider_id":"p","input_map":{},"output_path":"/"})", "missing field `method_id`"},
      {R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"all"}})",
       "unknown variant `all`, expected `first_n`"},
      {R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"first_n","cap":1}})",
       "missing field `n`"},
      {R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"n":1,"cap":1}})",
       "missing field `kind`"},
      {R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"first_n","n":-1,"cap":1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"provider_id":"p","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"first_n","n":4294967296,"cap":1}})",
       "invalid value: integer `4294967296`, expected u32"},
      {with(R"(,"credential_source":"own")"), "unknown variant `own`, expected `managed` or `byok`"},
      {with(R"(,"run_condition":{"expression":"x","field_map":{"a":-1}})"),
       "invalid value: integer `-1`, expected u64"},
      {with(R"(,"run_condition":{"expression":"x","field_map":{"a":1.5}})"),
       "invalid type: floating point `1.5`, expected u64"},
      {with(R"(,"input_map":{"a":5})"), "duplicate field `input_map`"},
      {R"({"provider_id":"p","method_id":"m","input_map":{"a":5},"output_path":"/","scope":["first_n",1,2]})",
       "data did not match any variant of untagged enum InputBinding"},
      {"[]", "invalid type: sequence, expected struct EnrichmentConfig"},
  };
  for (const auto& c : cases) {
    auto config = enrichment_config_from_json(c.input);
    ASSERT_FALSE(config) << c.input;
    EXPECT_EQ(config.error().message, c.message) << c.input;
  }
}

TEST(EnrichmentConfigJson, HashIsOverTheCanonicalText) {
  auto a = enrichment_config_from_json(with(R"(,"b":1,"a":2)"));
  auto b = enrichment_config_from_json(R"({"a":2,"scope":{"n":5,"cap":50,"kind":"first_n"},"b":1,)"
                                       R"("output_path":"/","input_map":{},"method_id":"m","provider_id":"p"})");
  ASSERT_TRUE(a && b);
  const auto hash = enrichment_config_hash(*a);
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash->size(), 64u);
  EXPECT_EQ(*hash, enrichment_config_hash(*b).value());
  a->scope.first_n.n = 6;
  EXPECT_NE(*hash, enrichment_config_hash(*a).value());
}

TEST(EnrichmentConfigJson, EnrichmentFieldTypesReadAndWrite) {
  const std::string text = R"({"Enrichment":)" + with(R"(,"web_research":{"prompt":"{a}"})") + "}";
  auto type = deserialize_field_type(text);
  ASSERT_TRUE(type) << type.error().to_string();
  ASSERT_TRUE(type->is<model::FieldType::Enrichment>());
  EXPECT_EQ(type->get_if<model::FieldType::Enrichment>()->config->provider_id, "p");
  EXPECT_EQ(serialize_field_type(*type).value_or(""), text);
}

}  // namespace
}  // namespace korvell::storage::json_forms
