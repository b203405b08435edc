#include "model/json_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

const ModelError kPathError = ModelError::invalid_value("json path");

TEST(JsonPath, ValidatesStoredPointers) {
  struct Case {
    std::string path;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"/a", true},
      {"/a/0/b c", true},
      {"/", false},
      {"/a/", false},
      {"a", false},
      {"/a//b", false},
      {"/a/../b", false},
      {"", false},
      {"/" + std::string(255, 'x'), true},
      {"/" + std::string(256, 'x'), false},
  };
  for (const auto& c : cases) {
    auto result = validate_json_path(c.path);
    EXPECT_EQ(result.has_value(), c.ok) << c.path;
    if (!result) {
      EXPECT_EQ(result.error(), kPathError);
    }
  }
}

TEST(JsonPath, NormalizesTypedPaths) {
  struct Case {
    std::string text;
    std::string expected;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"[0]", "/0"},
      {"a.b[0].c", "/a/b/0/c"},
      {"a.b.0.c", "/a/b/0/c"},
      {"/a/b/0/c", "/a/b/0/c"},
      {"  a.b  ", "/a/b"},
      {"items[*].name", "/items/0/name"},
      {"a.*", "/a/0"},
      {"/a/*", "/a/0"},
      {"a\\.b", "/a.b"},
      {"a\\\\b", "/a\\b"},
      {"a/b", "/a~1b"},
      {"a~b", "/a~0b"},
      {"$.a", "/$/a"},
      {"a[0][1]", "/a/0/1"},
      {"a[]", ""},
      {"a[x]", ""},
      {"a[1]b", ""},
      {"a[1", ""},
      {"a]", ""},
      {"a..b", ""},
      {".a", ""},
      {"a.", ""},
      {"a\\x", ""},
      {"a\\", ""},
      {"   ", ""},
      {"/", ""},
      {std::string(257, 'a'), ""},
  };
  for (const auto& c : cases) {
    auto result = normalize_json_path(c.text);
    if (c.expected.empty()) {
      ASSERT_FALSE(result.has_value()) << c.text << " gave " << *result;
      EXPECT_EQ(result.error(), kPathError);
    } else {
      ASSERT_TRUE(result.has_value()) << c.text;
      EXPECT_EQ(*result, c.expected) << c.text;
    }
  }
}

TEST(JsonPath, ConvertsPointersToSqlPaths) {
  EXPECT_EQ(pointer_to_json_path("/0").value(), "$[0]");
  EXPECT_EQ(pointer_to_json_path("/a~1b").value(), "$.\"a/b\"");
  EXPECT_EQ(pointer_to_json_path("/items/0/first name").value(), "$.\"items\"[0].\"first name\"");
  EXPECT_EQ(pointer_to_json_path("/a~01").value(), "$.\"a~1\"");
  EXPECT_EQ(pointer_to_json_path("/a\"b").error(), kPathError);
  EXPECT_EQ(pointer_to_json_path("/a\\b").error(), kPathError);
  EXPECT_EQ(pointer_to_json_path("a").error(), kPathError);
}

TEST(JsonPath, LooksUpValuesByPointer) {
  auto doc = json::parse(R"({"a":{"b/c":[10,{"~x":true}]},"0":"zero"})").value();
  struct Case {
    std::string pointer;
    std::string expected;  // written form; empty: refused
  };
  const std::vector<Case> cases = {
      {"/a/b~1c/0", "10"}, {"/a/b~1c/1/~0x", "true"}, {"/0", "\"zero\""},  {"/a/b~1c/2", ""},
      {"/a/b~1c/01", ""},  {"/a/missing", ""},        {"/a/b~1c/0/x", ""}, {"a", ""},
  };
  for (const auto& c : cases) {
    auto found = json_value_at_pointer(doc, c.pointer);
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value()) << c.pointer;
    } else {
      ASSERT_TRUE(found.has_value()) << c.pointer;
      EXPECT_EQ(json::write(**found), c.expected) << c.pointer;
    }
  }
}

TEST(JsonPath, WildcardWalkGathersAndFlattens) {
  auto doc = json::parse(R"({"items":[{"n":1,"t":[7,8]},{"n":2},{"x":3},{"t":9}],"s":"v"})").value();
  struct Case {
    std::vector<std::string> segments;
    std::string expected;  // the values reached, written as one array
  };
  const std::vector<Case> cases = {
      {{"items", "*", "n"}, "[1,2]"},
      {{"items", "*", "t"}, "[7,8,9]"},  // arrays reached are flattened one level
      {{"items", "+1", "n"}, "[2]"},
      {{"items", "1", "n"}, "[2]"},
      {{"items", "-1", "n"}, "[]"},
      {{"items", "+", "n"}, "[]"},
      {{"items", "99999999999999999999999", "n"}, "[]"},
      {{"s", "x"}, "[]"},
      {{}, "[{\"items\":[{\"n\":1,\"t\":[7,8]},{\"n\":2},{\"x\":3},{\"t\":9}],\"s\":\"v\"}]"},
  };
  for (const auto& c : cases) {
    json::Array reached;
    for (const auto* v : json_wildcard_walk(doc, c.segments)) reached.push_back(*v);
    EXPECT_EQ(json::write(json::Value(reached)), c.expected);
  }
}

}  // namespace
}  // namespace korvell::model
