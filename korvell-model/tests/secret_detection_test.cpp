#include "model/validation/secret_detection.hpp"

#include <gtest/gtest.h>

#include "platform/json/read.hpp"

namespace korvell::model {
namespace {

TEST(SecretDetection, KeyNames) {
  struct Case {
    std::string_view name;
    bool secret;
  };
  const Case cases[] = {
      {"X-Api-Key", true},
      {"api_key", true},
      {"Client Secret", true},
      {"Proxy-Authorization", true},
      {"Authorization", true},
      {"ACCESS_TOKEN", true},
      {"x-api-key", true},
      {"tokens", false},
      {"api_keys", false},
      {"password2", false},
      {"apiKeyId", false},
      {"bearer", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_secret_key_name(c.name), c.secret) << c.name;
}

TEST(SecretDetection, JsonValues) {
  struct Case {
    std::string_view json;
    bool secret;
  };
  const Case cases[] = {
      {R"({"headers":{"Authorization":1}})", true},
      {R"({"note":"Bearer abc"})", true},
      {R"(["my BASIC plan"])", true},
      {R"({"a":["x", {"b":"task_sk_live"}]})", true},
      {R"("WHSEC_abc")", true},
      {R"({"note":"bearer"})", false},
      {"123", false},
      {"[]", false},
      {"null", false},
      {R"({"name":"Ada"})", false},
  };
  for (const auto& c : cases) {
    auto value = platform::json::parse(c.json);
    ASSERT_TRUE(value);
    EXPECT_EQ(json_contains_secret(*value), c.secret) << c.json;
  }
}

}  // namespace
}  // namespace korvell::model
