#include <gtest/gtest.h>

#include <string>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::platform::json {
namespace {

std::string round_trip(std::string_view text) {
  auto value = parse(text);
  if (!value) return "error: " + value.error().to_string();
  return write(*value);
}

std::string failure(std::string_view text, ReadOptions options = {}) {
  auto value = parse(text, options);
  return value ? "accepted" : value.error().to_string();
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRead, NumbersKeepTheirExactText) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  const Case cases[] = {
      {"1.0", "1.0"},
      {"1e2", "1e2"},
      {"-0", "-0"},
      {"[-0]", "[-0]"},
      {"[0,-0 , 0.0]", "[0,-0,0.0]"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"-123456789012345678901234567890", "-123456789012345678901234567890"},
      {"[18446744073709551615,-9223372036854775808]", "[18446744073709551615,-9223372036854775808]"},
      {"1E+2", "1E+2"},
      {"0.000000000000000000001", "0.000000000000000000001"},
      // Beyond the range of a double: still read, kept as written.
      {"1e400", "1e400"},
      {"[1e400, -2E+999 ,3]", "[1e400,-2E+999,3]"},
      {"{\"a\":1e999,\"b\":-0}", "{\"a\":1e999,\"b\":-0}"},
      // Exponents at the edges of 64 bits, on both sides.
      {"1e9223372036854775807", "1e9223372036854775807"},
      {"1e9223372036854775808", "1e9223372036854775808"},
      {"[-1e9223372036854775807]", "[-1e9223372036854775807]"},
      {"0.01e-9223372036854775808", "0.01e-9223372036854775808"},
      {"{\"a\":1e-9223372036854775809}", "{\"a\":1e-9223372036854775809}"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.text), c.written) << c.text;
}

TEST(JsonRead, NumbersBeyondDoubleAreKeptWhereverTheyStand) {
  // Strings that look like such numbers stay as they are.
  EXPECT_EQ(round_trip("[\"1e400\", \"a\\\"1e999\", 1e400, {\"1e500\": -1e500}, 0, -0]"),
            "[\"1e400\",\"a\\\"1e999\",1e400,{\"1e500\":-1e500},0,-0]");
  EXPECT_EQ(failure("[1e400, 1e400 x]"), "expected `,` or `]` at line 1 column 15");

  // Many of them read in one pass, not one pass each.
  std::string many = "[";
  for (int i = 0; i < 20000; ++i) many += i == 0 ? "1e400" : ",1e400";
  many += "]";
  auto value = parse(many);
  ASSERT_TRUE(value);
  ASSERT_EQ(value->as_array().size(), 20000u);
  EXPECT_EQ(value->as_array()[19999], Value(Number::from_text("1e400")));
  EXPECT_EQ(value->as_array()[19999].position(), (Position{1, static_cast<std::uint32_t>(many.size() - 1)}));
}

TEST(JsonRead, RepeatedMembers) {
  const std::string text = "{\"a\":1,\"b\":2,\n\"a\":3}";
  EXPECT_EQ(failure(text, {.duplicates = DuplicateMembers::Refuse}), "duplicate field `a` at line 2 column 3");

  auto kept = parse(text, {.duplicates = DuplicateMembers::KeepLast});
  ASSERT_TRUE(kept);
  EXPECT_EQ(write(*kept), "{\"a\":3,\"b\":2}");

  auto all = parse(text, {.duplicates = DuplicateMembers::KeepAll});
  ASSERT_TRUE(all);
  EXPECT_EQ(write(*all), "{\"a\":1,\"b\":2,\"a\":3}");
  EXPECT_EQ(all->as_object().name_positions().size(), 3u);

  // Large objects are checked through a name index: same outcome.
  std::string big = "{";
  for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  EXPECT_EQ(failure(big + "\"k7\":0}", {.duplicates = DuplicateMembers::Refuse}),
            "duplicate field `k7` at line 1 column " + std::to_string(big.size() + 4));
  auto big_kept = parse(big + "\"k7\":\"last\"}");
  ASSERT_TRUE(big_kept);
  EXPECT_EQ(big_kept->as_object().size(), 40u);
  EXPECT_EQ(big_kept->as_object().members()[7].second, Value("last"));

  // Objects at different levels may use the same names.
  EXPECT_EQ(failure("{\"a\":{\"a\":1},\"b\":{\"a\":2}}", {.duplicates = DuplicateMembers::Refuse}), "accepted");
}

TEST(JsonRead, NestingLimit) {
  EXPECT_EQ(failure(nested(127)), "accepted");
  EXPECT_EQ(failure(nested(128)), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(failure(std::string(100000, '[')), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(failure(nested(3), {.max_depth = 2}), "recursion limit exceeded at line 1 column 3");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(failure(objects), "recursion limit exceeded at line 1 column " + std::to_string(128 * 5 - 4));
}

TEST(JsonRead, OnlyWhiteSpaceMayFollowTheValue) {
  EXPECT_EQ(failure(" {\"a\":1} \n\t\r "), "accepted");
  EXPECT_EQ(failure("1 x"), "trailing characters at line 1 column 3");
  EXPECT_EQ(failure("[1]x"), "trailing characters at line 1 column 4");
  EXPECT_EQ(failure("{}\n\n  {}"), "trailing characters at line 3 column 3");
  EXPECT_EQ(failure("\"a\"\"b\""), "trailing characters at line 1 column 4");
  EXPECT_EQ(failure("1\x0c"), "trailing characters at line 1 column 2");
}

TEST(JsonRead, MalformedTextIsRefusedWithItsPlace) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n", "EOF while parsing a value at line 2 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[\n1,\n2\n", "EOF while parsing a list at line 4 column 0"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\" x}", "expected `:` at line 1 column 6"},
      {"[1 tru", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 x}", "expected `,` or `}` at line 1 column 8"},
      {"{x:1}", "key must be a string at line 1 column 2"},
      {"{\"\\x\":1}", "invalid escape at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,,]", "expected value at line 1 column 4"},
      {"{\"a\" : }", "expected value at line 1 column 8"},
      {"{\"a\":]}", "expected value at line 1 column 6"},
      {"[{\"a\": ]]", "expected value at line 1 column 8"},
      {"[[1,]]", "trailing comma at line 1 column 5"},
      {"{]", "key must be a string at line 1 column 2"},
      {"{\"a\":1,]", "key must be a string at line 1 column 8"},
      {"x", "expected value at line 1 column 1"},
      {"trux", "expected ident at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[-a]", "invalid number at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"// note\n{}", "expected value at line 1 column 1"},
      {"{\n  \"a\": [1, 2],\n  \"b\": tx\n}", "expected ident at line 3 column 9"},
      {"{\n  \"a\": [1, 2],\n  \"b\" 3\n}", "expected `:` at line 3 column 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.text), c.error) << c.text;
}

TEST(JsonRead, InvalidUtf8IsRefused) {
  const std::string_view bad[] = {
      "\"\xff\"",              // never valid
      "\"\xc3\"",              // lead byte without its continuation
      "\"\xc0\xaf\"",          // overlong encoding of '/'
      "\"\xed\xa0\x80\"",      // encoded surrogate
      "\"\xf4\x90\x80\x80\"",  // beyond U+10FFFF
      "{\"\xe2\x82\":1}",      // in a member name
  };
  for (std::string_view text : bad) {
    auto value = parse(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().message, "invalid unicode code point") << text;
  }
  auto good = parse("\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\\u00e9\\ud83d\\ude00\"");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->as_string(), "\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonRead, ValuesRecordWhereTheyEnd) {
  auto value = parse("{\"a\": [1, {\"b\": \"x\"}],\n \"cc\": 12,\r\n\"d\":true}");
  ASSERT_TRUE(value);
  const Object& o = value->as_object();
  ASSERT_EQ(o.name_positions().size(), 3u);
  EXPECT_EQ(o.name_positions()[0], (Position{1, 4}));
  EXPECT_EQ(o.name_positions()[1], (Position{2, 5}));
  EXPECT_EQ(o.name_positions()[2], (Position{3, 3}));
  EXPECT_EQ(o.find("a")->position(), (Position{1, 21}));
  EXPECT_EQ(o.find("a")->start_position(), (Position{1, 6}));
  EXPECT_EQ(o.find("a")->as_array()[0].position(), (Position{1, 8}));
  EXPECT_EQ(o.find("a")->as_array()[1].get("b")->position(), (Position{1, 19}));
  EXPECT_EQ(o.find("cc")->position(), (Position{2, 9}));
  EXPECT_EQ(o.find("d")->position(), (Position{3, 8}));
  EXPECT_EQ(value->position(), (Position{3, 9}));
  EXPECT_EQ(value->start_position(), (Position{1, 0}));
}

TEST(JsonRead, MemberOrderIsKept) {
  auto value = parse("{\"z\":1,\"a\":2,\"m\":3}");
  ASSERT_TRUE(value);
  EXPECT_EQ(write(*value), "{\"z\":1,\"a\":2,\"m\":3}");
}

}  // namespace
}  // namespace korvell::platform::json
