// Damaged copies of valid JSON texts through the reader, under each rule for
// repeated members: a value or a positioned error, never a crash; and a value
// read is written back (compact and indented) to a text that reads as the
// same value, the compact text being a fixed point.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/testing/seeded_mutation.hpp"

namespace korvell::platform::json {
namespace {

const std::vector<std::string> kValidTexts = {
    R"({"id":"r1","n":1,"f":1.5,"big":123456789012345678901234567890,"neg":-0,"e":1E+2,"small":1e-7})",
    R"([null,true,false,"",[],{},[[]],{"a":{}}])",
    R"({"esc":"a\"b\\c\/d\b\f\n\r\t\u0000\u001f\u00e9\ud83d\ude00","é":"ü"})",
    R"(  { "a" : [ 1 , 2.0 , -3e-2 ] ,
  "b" : { "c" : null } }  )",
    R"({"dup":1,"x":[1,2],"dup":{"y":"z"}})",
    R"([1e400,-2E+999,0.000000000000000000001,18446744073709551615,-9223372036854775808])",
    R"("just a string")",
    "0",
    "-12.5e3",
    R"({"nested":[{"a":[{"b":[{"c":[1]}]}]}],"t":true})",
    "\"\xE2\x80\xA8\xF0\x9F\x98\x80\"",
    R"({"filter":{"root":{"combinator":"and","items":[{"field_id":"f","operator":"eq",)"
    R"("value":{"kind":"number","value":2.0}}]}}})",
};

const std::vector<std::string> kTokens = {
    // Structure and escapes.
    "{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "\\ud800", "\\udc00", "\\u00", "true", "false", "null",
    "\"k\":", "[[", "]]", "{}", " ", "\n",
    // Number pieces.
    "-", "0", "01", "1.", ".5", "e", "E+", "e-", "1e400", "-1e-400",
    // Byte sequences that are not UTF-8, and a byte order mark.
    "\xC3", "\xC3\xA9", "\xFF", "\xED\xA0\x80", "\xEF\xBB\xBF"};

std::size_t line_count(std::string_view text) { return 1 + std::count(text.begin(), text.end(), '\n'); }

TEST(JsonFuzz, MutatedTextsReadOrFailCleanlyAndWhatIsReadWritesBackEqual) {
  const ReadOptions rules[] = {{DuplicateMembers::KeepLast}, {DuplicateMembers::Refuse}, {DuplicateMembers::KeepAll}};
  platform::testing::SeededMutator mutator(0x4a534f4e, kValidTexts, kTokens);
  int accepted = 0;
  for (int round = 0; round < 6000 && !::testing::Test::HasFailure(); ++round) {
    const std::string input = mutator.next();
    const std::string shown = ::testing::PrintToString(input);
    std::optional<std::string> read_as;
    for (const ReadOptions& options : rules) {
      auto value = parse(input, options);
      if (!value) {
        EXPECT_FALSE(value.error().message.empty()) << shown;
        EXPECT_LE(value.error().position.line, line_count(input)) << shown;
        continue;
      }
      const std::string written = write(*value);
      if (!read_as) read_as = written;
      auto again = parse(written, options);
      ASSERT_TRUE(again) << shown << " wrote " << written << ": " << again.error().to_string();
      EXPECT_EQ(*again, *value) << shown << " wrote " << written;
      EXPECT_EQ(write(*again), written) << shown;

      auto pretty = parse(write_pretty(*value), options);
      ASSERT_TRUE(pretty) << shown << ": " << pretty.error().to_string();
      EXPECT_EQ(*pretty, *value) << shown;
    }
    if (read_as) {
      ++accepted;
      mutator.keep(input, *read_as);
    }
  }
  // The run must exercise the writer, not only the refusals.
  EXPECT_GT(accepted, 900);
}

}  // namespace
}  // namespace korvell::platform::json
