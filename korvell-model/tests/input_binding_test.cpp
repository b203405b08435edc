#include "model/input_binding.hpp"

#include <gtest/gtest.h>

#include "platform/json/read.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

InputBinding field(std::string id) { return {InputBinding::Field{std::move(id)}}; }
InputBinding json_path(std::string id, std::string path) {
  return {InputBinding::JsonPath{std::move(id), std::move(path)}};
}
InputBinding constant(std::string_view json_text) { return {InputBinding::Value{*json::parse(json_text)}}; }
InputBinding templ(std::string text) { return {InputBinding::Template{std::move(text)}}; }

TEST(InputTemplate, PlaceholdersCarryOffsetsAndTrimmedText) {
  auto parsed = parse_input_template("Hello {name}!");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 1u);
  EXPECT_EQ((*parsed)[0], (TemplatePlaceholder{6, 12, "name"}));

  auto spaced = parse_input_template("{ name }");
  ASSERT_TRUE(spaced);
  EXPECT_EQ((*spaced)[0].text, "name");

  auto literal_close = parse_input_template("a } b");
  ASSERT_TRUE(literal_close);
  EXPECT_TRUE(literal_close->empty());
}

TEST(InputTemplate, MalformedPlaceholdersAreRefused) {
  for (std::string_view text : {"{ }", "{", "{a{b}", "a {b", "x {}"}) {
    auto parsed = parse_input_template(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), ModelError::invalid_value("enrichment input template")) << text;
  }
}

TEST(InputTemplate, ReferencesMarkRequiredAndKeepPointers) {
  auto refs = template_field_references("{website!} {data/a/b !}");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].text, "website");
  EXPECT_TRUE(refs[0].required);
  EXPECT_EQ(refs[1].text, "data/a/b");
  EXPECT_TRUE(refs[1].required);
  EXPECT_TRUE(template_field_references("{a{b}").empty());
}

TEST(InputBinding, FieldIdsInOrderWithRepeats) {
  EXPECT_EQ(binding_field_ids(templ("{a} {a/x} {b}")), (std::vector<std::string>{"a", "a", "b"}));
  EXPECT_EQ(binding_field_ids(json_path("p", "/x")), (std::vector<std::string>{"p"}));
  EXPECT_TRUE(binding_field_ids(constant("1")).empty());
  EXPECT_TRUE(binding_field_ids(templ("{")).empty());
}

TEST(InputBinding, Validation) {
  const std::set<std::string, std::less<>> fields = {"company", "data"};
  struct Case {
    InputBinding binding;
    std::optional<std::string> refused;  // subject
  };
  const std::vector<Case> cases = {
      {field("company"), std::nullopt},
      {field("Company Domain"), "field"},
      {field("missing"), "enrichment source field"},
      {json_path("data", "/a/0"), std::nullopt},
      {json_path("data", "a"), "json path"},
      {json_path("nope", "/a"), "enrichment source field"},
      {constant("true"), std::nullopt},
      {constant("1e400"), std::nullopt},
      {constant("\"" + std::string(16'384, 'x') + "\""), std::nullopt},
      {constant("\"" + std::string(16'385, 'x') + "\""), "enrichment input value"},
      {constant("[]"), "enrichment input value"},
      {constant("null"), "enrichment input value"},
      {templ("Research {company} {data/x!}"), std::nullopt},
      {templ("   "), "enrichment input template"},
      {templ(std::string(16'385, 'x')), "enrichment input template"},
      {templ("{Company Domain}"), "field"},
      {templ("{other}"), "enrichment source field"},
      {templ("{data/}"), "json path"},
      {templ("{company"), "enrichment input template"},
  };
  for (const auto& c : cases) {
    auto result = validate_input_binding(c.binding, fields);
    if (c.refused) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), ModelError::invalid_value(*c.refused));
    } else {
      EXPECT_TRUE(result) << result.error().message();
    }
  }
}

TEST(InputBinding, ResolvesConstants) {
  const RowCells row;
  EXPECT_EQ(resolve_input_binding(constant("2.5"), row), CellValue::number(2.5));
  EXPECT_EQ(resolve_input_binding(constant("1e400"), row), std::nullopt);
  EXPECT_EQ(resolve_input_binding(constant("null"), row), std::nullopt);
  EXPECT_EQ(resolve_input_binding(constant("{}"), row), std::nullopt);
  EXPECT_EQ(resolve_input_binding(constant("\"x\""), row), CellValue::text("x"));
  EXPECT_EQ(resolve_input_binding(constant("false"), row), CellValue::boolean(false));
}

TEST(InputBinding, ResolvesFieldsAndJsonPaths) {
  RowCells row;
  row.emplace("person", CellValue::json(R"({"emails":["a@x.io"]})"));
  row.emplace("name", CellValue::text("Ada"));
  EXPECT_EQ(resolve_input_binding(field("name"), row), CellValue::text("Ada"));
  EXPECT_EQ(resolve_input_binding(field("absent"), row), std::nullopt);
  EXPECT_EQ(resolve_input_binding(json_path("person", "/emails/0"), row), CellValue::text("a@x.io"));
  EXPECT_EQ(resolve_input_binding(json_path("person", "bad"), row), std::nullopt);
  EXPECT_EQ(resolve_input_binding(json_path("absent", "/a"), row), std::nullopt);
}

TEST(InputBinding, ResolvesTemplates) {
  RowCells row;
  row.emplace("count", CellValue::number(3.0));
  row.emplace("flag", CellValue::boolean(true));
  row.emplace("blank", CellValue::text("   "));
  row.emplace("person", CellValue::json(R"({"emails":["a@x.io"]})"));
  struct Case {
    std::string text;
    std::optional<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"Research {company} now", CellValue::text("Research  now")},
      {"Research {company!} now", std::nullopt},
      {"Research {blank!} now", std::nullopt},
      {"{count} items, {flag}", CellValue::text("3 items, true")},
      {"mail {person/emails/0!}", CellValue::text("mail a@x.io")},
      {"{company}", CellValue::text("")},
      {"broken {", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_input_binding(templ(c.text), row), c.expected) << c.text;
}

}  // namespace
}  // namespace korvell::model
