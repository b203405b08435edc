#include <gtest/gtest.h>

#include <string>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::platform::json {
namespace {

TEST(JsonWrite, EscapesOnlyQuoteBackslashAndControlCharacters) {
  struct Case {
    std::string text;
    std::string_view written;
  };
  const Case cases[] = {
      {std::string(1, '\0'), "\"\\u0000\""},
      {"\x08", "\"\\b\""},
      {"\x0c", "\"\\f\""},
      {"\n", "\"\\n\""},
      {"\r", "\"\\r\""},
      {"\t", "\"\\t\""},
      {"\x0b", "\"\\u000b\""},
      {"\x1b", "\"\\u001b\""},
      {"\x1f", "\"\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"/", "\"/\""},
      {"\"", "\"\\\"\""},
      {"\\", "\"\\\\\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},                  // é
      {"\xe2\x80\xa8", "\"\xe2\x80\xa8\""},          // U+2028
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji
      {"a\"b\\c\nd", "\"a\\\"b\\\\c\\nd\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote(c.text), c.written);
    auto back = parse(quote(c.text));
    ASSERT_TRUE(back) << c.written;
    EXPECT_EQ(back->as_string(), c.text) << c.written;
  }
}

TEST(JsonWrite, IllFormedUtf8IsWrittenAsReplacementCharacters) {
  const std::string written = quote("a\xff\xc3(\xed\xa0\x80\xc3\xa9");
  EXPECT_EQ(written, "\"a\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9\"");
  EXPECT_TRUE(parse(written));
}

TEST(JsonWrite, CompactAndIndentedForms) {
  Value v = Object{{"name", "x"}, {"list", Array{1, Array{}, Object{}}}, {"empty", Object{}}, {"n", nullptr}};
  EXPECT_EQ(write(v), "{\"name\":\"x\",\"list\":[1,[],{}],\"empty\":{},\"n\":null}");
  EXPECT_EQ(write_pretty(v),
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    [],\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"n\": null\n"
            "}");
  EXPECT_EQ(write_pretty(Value(true)), "true");

  std::string out = "prefix:";
  write_to(out, Value(Array{Value(false), Value(std::string("s"))}));
  EXPECT_EQ(out, "prefix:[false,\"s\"]");
}

}  // namespace
}  // namespace korvell::platform::json
