// Examples and defaults keep the text they were written with, read a second
// time straight from the declaration text.
#include <gtest/gtest.h>

#include <string>

#include "connectors/declaration/loader.hpp"
#include "connectors/declaration/written_reading.hpp"
#include "declaration_fixture.hpp"
#include "platform/json/read.hpp"

namespace korvell::connectors {
namespace {

using testing::kKeyedDeclaration;

struct TextCase {
  std::string_view written;  // a JSON value as it stands in a file
  std::string_view text;     // its written text
};

TEST(WrittenTexts, ValuesKeepTheirWrittenForm) {
  const TextCase cases[] = {
      {"1.50", "1.50"},
      {"100", "100"},
      {"-0", "0"},
      {"1e2", "1e2"},
      {"1E3", "1E3"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"{ \"b\" : 1 ,\n \"a\" : [ true , null ] }", R"({"b":1,"a":[true,null]})"},
      {R"("\t\/")", R"("\t/")"},
      {R"("\u00e9")", "\"\xC3\xA9\""},
      {R"("\u0001")", R"("\u0001")"},
      {R"({"a": 1, "a": 2})", R"({"a":1,"a":2})"},
  };
  for (const TextCase& c : cases) {
    auto value = platform::json::parse(c.written, {.duplicates = platform::json::DuplicateMembers::KeepAll});
    ASSERT_TRUE(value.has_value()) << c.written;
    EXPECT_EQ(written_text(*value), c.text) << c.written;
  }
}

std::string with_method_example(std::string_view example) {
  std::string text(kKeyedDeclaration);
  const std::string anchor = R"("id": "create",)";
  text.insert(text.find(anchor) + anchor.size(), " \"example\": " + std::string(example) + ",");
  return text;
}

TEST(WrittenTexts, LoadedExamplesAndDefaultsAreTheWrittenTexts) {
  auto loaded = load_declaration(with_method_example(R"({"name" : "Jane", "score": 1.50})"));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  EXPECT_EQ(loaded->catalog.methods[2].example_input, R"({"name":"Jane","score":1.50})");

  auto with_input =
      load_declaration(testing::patched(kKeyedDeclaration, {{"/methods/2/inputs/0/example", "-0"},
                                                            {"/methods/2/inputs/0/default", R"({"b": 1, "a": 2.0})"}}));
  ASSERT_TRUE(with_input.has_value());
  EXPECT_EQ(with_input->catalog.methods[2].inputs[0].example_json, "0");
  EXPECT_EQ(with_input->catalog.methods[2].inputs[0].default_json, R"({"b":1,"a":2.0})");
}

TEST(WrittenTexts, ArrayAndObjectExamplesMayBeJsonText) {
  struct Case {
    std::string_view type;
    std::string_view example;
    std::string_view text;
  };
  const Case cases[] = {
      {"array", R"("[1, 2]")", "[1, 2]"},
      {"array", "[1, 2]", "[1,2]"},
      {"object", R"("{}")", "{}"},
      {"string", R"("[1, 2]")", R"("[1, 2]")"},
  };
  for (const Case& c : cases) {
    auto loaded = load_declaration(
        testing::patched(kKeyedDeclaration, {{"/methods/2/inputs/0/type", "\"" + std::string(c.type) + "\""},
                                             {"/methods/2/inputs/0/example", std::string(c.example)}}));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->catalog.methods[2].inputs[0].example_json, c.text) << c.example;
  }
}

TEST(WrittenTexts, RepeatedKeysTheParsedDocumentAcceptsAreRefused) {
  // The parsed document keeps the later `methods`; the written reading refuses it.
  std::string text(testing::kInstanceDeclaration);
  text.insert(text.rfind('}'), ", \"methods\": []");
  auto loaded = load_declaration(text);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().pointer, "/");
  EXPECT_TRUE(loaded.error().message.starts_with("duplicate field `methods` at line ")) << loaded.error().message;

  auto twice = load_declaration(with_method_example(R"(1, "example": 2)"));
  ASSERT_FALSE(twice.has_value());
  EXPECT_TRUE(twice.error().message.starts_with("duplicate field `example` at line ")) << twice.error().message;
}

TEST(WrittenTexts, TextsThatAreNoJsonObjectAreRefusedAtTheRoot) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1]", "a connector file is a JSON object"},
      {"\"x\"", "a connector file is a JSON object"},
      {"{\"format\": 2} x", "trailing characters at line 1 column 15"},
  };
  for (const Case& c : cases) {
    auto loaded = load_declaration(c.text);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().pointer, "/");
    EXPECT_EQ(loaded.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace korvell::connectors
