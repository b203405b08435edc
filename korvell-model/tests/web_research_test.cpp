#include "model/web_research.hpp"

#include <gtest/gtest.h>

#include "platform/json/read.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

KeptMembers kept_with(std::string_view research_json) {
  KeptMembers kept;
  kept.emplace("web_research", *json::parse(research_json));
  return kept;
}

std::string read_failure(std::string_view research_json) {
  auto read = web_research_config(kept_with(research_json));
  if (read) return "";
  const auto* e = read.error().get_if<ModelError::InvalidArgument>();
  EXPECT_EQ(e->argument, "web_research");
  return e->reason;
}

constexpr std::string_view kMinimal =
    R"({"prompt":"Find {company}","page":{"mode":"discover"},"model":{"provider":"managed","model":"m1"},"output":{}})";

TEST(WebResearchConfig, ReadsWithDefaults) {
  auto none = web_research_config({});
  EXPECT_TRUE(none && !*none);
  auto read = web_research_config(kept_with(kMinimal));
  ASSERT_TRUE(read && *read);
  const auto& config = **read;
  EXPECT_EQ(config.tier, ResearchTier::Fast);
  EXPECT_TRUE(std::holds_alternative<SearchChoice::Managed>(config.search.kind));
  EXPECT_EQ(config.output, json::Value(json::Object{}));
  EXPECT_EQ(config.model.provider, ModelProvider::Managed);

  auto variants = web_research_config(
      kept_with(R"({"extra":1,"tier":{"careful":null},"prompt":"p","page":{"field_id":"site","mode":"exact"},)"
                R"("model":{"provider":"openai","model":"gpt","credential_id":null},)"
                R"("search":{"kind":"own_key","provider":"exa","credential_id":null},"output":[]})"));
  ASSERT_TRUE(variants && *variants) << variants.error().message();
  EXPECT_EQ((*variants)->tier, ResearchTier::Careful);
  EXPECT_EQ((*variants)->page, (PageMode{PageMode::Exact{"site"}}));
  EXPECT_EQ((*variants)->search, (SearchChoice{SearchChoice::OwnKey{SearchProvider::Exa, std::nullopt}}));
  EXPECT_FALSE((*variants)->model.credential_id);
}

TEST(WebResearchConfig, ReaderRefusals) {
  struct Case {
    std::string json;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {R"({"page":{"mode":"discover"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "missing field `prompt`"},
      {R"({"prompt":"p","page":{"mode":"exact"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "missing field `field_id`"},
      {R"({"prompt":"p","page":{"field":"x"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "missing field `mode`"},
      {R"({"prompt":"p","page":{"mode":"all"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "unknown variant `all`, expected `discover` or `exact`"},
      {R"({"prompt":"p","tier":"Fast","page":{"mode":"discover"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "unknown variant `Fast`, expected `fast` or `careful`"},
      {R"({"prompt":"p","search":{"kind":"own_key"},"page":{"mode":"discover"},"model":{"provider":"managed","model":"m"},)"
       R"("output":{}})",
       "missing field `provider`"},
      {R"({"prompt":"p","search":null,"page":{"mode":"discover"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "invalid type: null, expected internally tagged enum SearchChoice"},
      {R"({"prompt":5,"page":{"mode":"discover"},"model":{"provider":"managed","model":"m"},"output":{}})",
       "invalid type: number, expected a string"},
      {R"({"prompt":"p","page":{"mode":"discover"},"model":{"model":"m"},"output":{}})", "missing field `provider`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_failure(c.json), c.reason) << c.json;

  // A kept member built with a repeated name (as a held document may carry it).
  json::Object research = json::parse(kMinimal)->as_object();
  research.append("prompt", "again");
  KeptMembers kept;
  kept.emplace("web_research", json::Value(std::move(research)));
  auto repeated = web_research_config(kept);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().get_if<ModelError::InvalidArgument>()->reason, "duplicate field `prompt`");
}

TEST(WebResearchConfig, Checks) {
  const std::set<std::string, std::less<>> fields = {"company", "site"};
  const std::string output = R"({"type":"object","properties":{"ceo":{"type":"string"}}})";
  auto config_of = [&](std::string_view prompt, std::string_view page, std::string_view model,
                       std::string_view search) {
    return **web_research_config(kept_with(R"({"prompt":")" + std::string(prompt) + R"(","page":)" + std::string(page) +
                                           R"(,"model":)" + std::string(model) + R"(,"search":)" + std::string(search) +
                                           R"(,"output":)" + output + "}"));
  };
  const std::string discover = R"({"mode":"discover"})";
  const std::string managed_model = R"({"provider":"managed","model":"m"})";
  const std::string managed_search = R"({"kind":"managed"})";
  struct Case {
    WebResearchConfig config;
    std::optional<ModelError> error;
  };
  auto arg = [](std::string a, std::string r) {
    return ModelError(ModelError::InvalidArgument{std::move(a), std::move(r)});
  };
  const std::vector<Case> cases = {
      {config_of("CEO of {company}", discover, managed_model, managed_search), std::nullopt},
      {config_of("CEO of the company", discover, managed_model, managed_search),
       arg("prompt", "reference at least one field, as {field}")},
      {config_of("CEO of {nope}", discover, managed_model, managed_search),
       ModelError::invalid_value("enrichment source field")},
      {config_of("{company}", R"({"mode":"exact","field_id":"site"})", managed_model, R"({"kind":"none"})"),
       arg("page", "the exact page is a field the prompt references")},
      {config_of("{company} {site}", R"({"mode":"exact","field_id":"site"})", managed_model, managed_search),
       arg("search", "an exact page is read as given, so search is none")},
      {config_of("{company} {site}", R"({"mode":"exact","field_id":"site"})", managed_model, R"({"kind":"none"})"),
       std::nullopt},
      {config_of("{company}", discover, managed_model, R"({"kind":"own_key","provider":"exa","credential_id":"a b"})"),
       arg("search", "the key id is not valid")},
      {config_of("{company}", discover, R"({"provider":"managed","model":")" + std::string(100, 'm') + "\"}",
                 managed_search),
       std::nullopt},
      {config_of("{company}", discover, R"({"provider":"managed","model":")" + std::string(101, 'm') + "\"}",
                 managed_search),
       arg("model", "name the model in up to 100 characters, without spaces")},
      {config_of("{company}", discover, R"({"provider":"openai","model":"a\tb"})", managed_search),
       arg("model", "name the model in up to 100 characters, without spaces")},
      {config_of("{company}", discover, "{\"provider\":\"openai\",\"model\":\"a\u00a0b\"}", managed_search),
       arg("model", "name the model in up to 100 characters, without spaces")},
      {config_of("{company}", discover, R"({"provider":"managed","model":"m","credential_id":"k"})", managed_search),
       arg("model", "Korvell's model runs without a key of your own")},
      {config_of("{company}", discover, R"({"provider":"openai","model":"m","credential_id":"k-1"})", managed_search),
       arg("model", "the key id is not valid")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto result = validate_web_research_config(cases[i].config, fields);
    if (cases[i].error) {
      ASSERT_FALSE(result) << i;
      EXPECT_EQ(result.error(), *cases[i].error) << i;
    } else {
      EXPECT_TRUE(result) << i << ": " << result.error().message();
    }
  }
  auto empty_output = config_of("{company}", discover, managed_model, managed_search);
  empty_output.output = json::Object{};
  auto refused = validate_web_research_config(empty_output, fields);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().get_if<ModelError::InvalidArgument>()->argument, "schema");
}

}  // namespace
}  // namespace korvell::model
