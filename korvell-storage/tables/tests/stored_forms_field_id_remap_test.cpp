#include "storage/tables/fork/field_id_remap.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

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
  EXPECT_EQ(remapped(R"([[["a"]],{"list":["fld_1","{fld_1/x}"]}])", map),
            R"([[["b"]],{"list":["fld_9","{fld_9/x}"]}])");
  EXPECT_EQ(remapped(R"({"x":"a","y":"unrelated"})", {}), R"({"x":"a","y":"unrelated"})");
}

bool is_fresh_field_id(const std::string& id) { return std::regex_match(id, std::regex("field_[0-9a-f]{32}")); }

model::FieldType formula(std::string expression, std::vector<std::string> referenced) {
  model::FormulaDefinition definition;
  definition.expression = std::move(expression);
  definition.referenced_field_ids = std::move(referenced);
  return model::FieldType::Formula{definition};
}

TEST(FieldDefinitionRemap, NewIdentifierSameKeyAndLabel) {
  const model::FieldDef text{"a", "company", "Company", model::FieldType::Text{}};
  auto mapped = remap_field_definition(text, {{"a", "b"}});
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(mapped->id, "b");
  EXPECT_EQ(mapped->key, "company");
  EXPECT_EQ(mapped->label, "Company");
  EXPECT_EQ(mapped->type, model::FieldType(model::FieldType::Text{}));

  auto unmapped = remap_field_definition(text, {{"z", "y"}});
  ASSERT_TRUE(unmapped.has_value());
  EXPECT_TRUE(is_fresh_field_id(unmapped->id)) << unmapped->id;
  auto again = remap_field_definition(text, {});
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(is_fresh_field_id(again->id));
  EXPECT_NE(again->id, unmapped->id);
}

TEST(FieldDefinitionRemap, FormulaReferencesFollowTheMap) {
  const model::FieldDef field{"f", "score", "Score", formula("{a} * 2 + {x}", {"a", "x"})};
  auto copy = remap_field_definition(field, {{"a", "b"}, {"f", "g"}});
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->id, "g");
  EXPECT_EQ(copy->type, formula("{b} * 2 + {x}", {"b", "x"}));

  auto unchanged = remap_field_definition(field, {});
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_EQ(unchanged->type, field.type);
}

TEST(FieldDefinitionRemap, TypeThatNoLongerReadsIsAnInvalidFieldType) {
  // A map entry named like a member of the stored form renames that member,
  // and the formula definition then lacks its expression.
  const model::FieldDef field{"f", "score", "Score", formula("1", {})};
  auto copy = remap_field_definition(field, {{"expression", "e2"}});
  ASSERT_FALSE(copy.has_value());
  EXPECT_EQ(copy.error(), model::ModelError::invalid_value("field type"));
  EXPECT_EQ(copy.error().message(), "invalid field type");
}

}  // namespace
}  // namespace korvell::storage
