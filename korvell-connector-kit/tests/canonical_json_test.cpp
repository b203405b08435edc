#include <gtest/gtest.h>

#include "connector_kit/canonical_json.hpp"
#include "platform/json/read.hpp"

namespace korvell::connector_kit {
namespace {

namespace json = platform::json;

json::Value parse(std::string_view text) { return *json::parse(text); }

TEST(CanonicalJson, SortsKeysByBytesAtEveryDepthAndKeepsNumberText) {
  struct Case {
    std::string_view input;
    std::string_view canonical;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"a": 2, "b": 1})", R"({"a":2,"b":1})"},
      {R"({"a":1,"B":2,"ab":3,"\u00e9":4,"z":5})", "{\"B\":2,\"a\":1,\"ab\":3,\"z\":5,\"\xc3\xa9\":4}"},
      {R"([2,1,{"y":1,"x":[{"d":0,"c":0}]}])", R"([2,1,{"x":[{"c":0,"d":0}],"y":1}])"},
      {R"([1, 1.0, 1e0, 2.50, 1E2, 123456789012345678901234567890])",
       "[1,1.0,1e0,2.50,1E2,123456789012345678901234567890]"},
      {R"("line\nand\ttab \u0001 / \u00e9 \u007f")", "\"line\\nand\\ttab \\u0001 / \xc3\xa9 \x7f\""},
      {"true", "true"},
      {"{}", "{}"},
      {"[]", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_json(parse(c.input)), c.canonical) << c.input;
}

TEST(CanonicalJson, DeepNestingNeedsNoCallStack) {
  json::Value value = json::Array{};
  for (int i = 0; i < 20000; ++i) {
    json::Object object;
    object.append("k", std::move(value));
    json::Array array;
    array.push_back(std::move(object));
    value = std::move(array);
  }
  const std::string text = canonical_json(value);
  EXPECT_EQ(text.size(), 20000 * 8 + 2);
  EXPECT_TRUE(text.starts_with("[{\"k\":[{\"k\":"));
  // Taking the value apart recursively would need the stack the writer avoids.
  while (value.is_array() && !value.as_array().empty()) {
    json::Value inner = std::move(*value.as_array()[0].as_object().find("k"));
    value = std::move(inner);
  }
}

TEST(JsonFingerprint, SaltedHashOfTheCanonicalText) {
  const auto a = json_fingerprint(parse(R"({"b":1,"a":2})"), "run-v1");
  EXPECT_EQ(a, json_fingerprint(parse(R"({"a":2,"b":1})"), "run-v1"));
  EXPECT_NE(a, json_fingerprint(parse(R"({"a":2,"b":1})"), "run-v2"));
  EXPECT_NE(json_fingerprint(parse("1"), ""), json_fingerprint(parse("1.0"), ""));
  EXPECT_EQ(a.size(), 67u);
  EXPECT_TRUE(a.starts_with("fp_"));
  // SHA-256 of "true" followed by one zero byte and no salt.
  EXPECT_EQ(json_fingerprint(parse("true"), ""), "fp_debc2f07db78d52d2def07b7bc620d7042367501d9439a62ba09b559a98e0957");
}

}  // namespace
}  // namespace korvell::connector_kit
