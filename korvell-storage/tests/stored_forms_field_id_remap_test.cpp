#include "storage/stored_forms/field_id_remap.hpp"

#include <gtest/gtest.h>

#include "json/read.hpp"
#include "json/write.hpp"

namespace korvell::storage {
namespace {

namespace json = platform::json;

std::string remapped(std::string_view json_text, const FieldIdMap& map) {
  auto value = json::parse(json_text);
  EXPECT_TRUE(value.has_value()) << json_text;
  if (!value) return {};
  remap_field_ids_in_value(*value, map);
  return json::write(*value);
}

TEST(FieldIdRemap, Strings) {
  struct Case {
    std::string input;
    FieldIdMap map;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"("a")", {{"a", "b"}}, R"("b")"},
      {R"("see {a} {a/name} {a!x} {ab} {a")", {{"a", "b"}}, R"("see {b} {b/name} {b!x} {ab} {a")"},
      // The whole-string rule applies once; templates are rewritten entry by entry.
      {R"("a")", {{"a", "b"}, {"b", "c"}}, R"("b")"},
      {R"("{a}")", {{"a", "b"}, {"b", "c"}}, R"("{c}")"},
      {R"("{a}{a}{a}")", {{"a", "x"}}, R"("{x}{x}{x}")"},
      {R"("{field_1} and {field_10}")", {{"field_1", "f_new"}, {"field_10", "g_new"}}, R"("{f_new} and {g_new}")"},
      {R"("no braces a")", {{"a", "b"}}, R"("no braces a")"},
      {R"("{a}")", {}, R"("{a}")"},
      {R"("A")", {{"a", "b"}}, R"("A")"},
  };
  for (const Case& c : cases) EXPECT_EQ(remapped(c.input, c.map), c.expected) << c.input;
}

TEST(FieldIdRemap, WalksArraysAndObjects) {
  const FieldIdMap map = {{"a", "b"}, {"fld_1", "fld_9"}};
  EXPECT_EQ(remapped(R"({"referenced_field_ids":["a","x"],"expression":"{a} + 1"})", map),
            R"({"referenced_field_ids":["b","x"],"expression":"{b} + 1"})");
  EXPECT_EQ(remapped(R"({"a":1,"b":2})", map), R"({"b":2})");
  EXPECT_EQ(remapped(R"({"fld_1":{"field_id":"fld_1"},"n":1.50,"t":true,"z":null})", map),
            R"({"fld_9":{"field_id":"fld_9"},"n":1.50,"t":true,"z":null})");
  EXPECT_EQ(remapped(R"([[["a"]],{"list":["fld_1","{fld_1/x}"]}])", map), R"([[["b"]],{"list":["fld_9","{fld_9/x}"]}])");
  EXPECT_EQ(remapped(R"({"x":"a","y":"unrelated"})", {}), R"({"x":"a","y":"unrelated"})");
}

}  // namespace
}  // namespace korvell::storage
