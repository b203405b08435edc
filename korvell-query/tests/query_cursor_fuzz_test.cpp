// Damaged query cursors through the reader, damaged both in their JSON body
// (then encoded) and in their Base64 text: a cursor or the invalid "cursor" /
// "record" refusal, never a crash. A cursor read is written again, and that
// text reads as the same cursor and is its own written form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/encoding/base64.hpp"
#include "platform/testing/seeded_mutation.hpp"
#include "query/query_cursor.hpp"

namespace korvell::query {
namespace {

namespace enc = platform::encoding;

std::string b64(std::string_view json) {
  return enc::base64_encode(platform::as_bytes(json), enc::Base64::url_safe_no_pad);
}

const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// As written, and in the other forms readers accept.
const std::vector<std::string> kValidBodies = {
    R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r"}})",
    R"({"v":1,"after":{"query_position":7,"sort_values":[{"kind":"null"},{"kind":"boolean","value":true},)"
    R"({"kind":"number","value":12.0}],"record_id":"rec_1"}})",
    R"({"v":1,"after":{"query_position":1,"sort_values":[{"kind":"text","value":"a\"b\\\n\u0001\u00e9"},)"
    R"({"kind":"number","value":-1.5e-7},{"kind":"number","value":1e+16}],"record_id":"R_9"}})",
    R"({"v":2,"after":{"query_position":2,"sort_values":[{"kind":"text_reference","value":")" + kDigest +
        R"("}],"record_id":"r"}})",
    R"({"after":{"record_id":"r","sort_values":[{"value":false,"kind":"boolean"}],"query_position":3},"v":1})",
    R"( [1, [0, [["text", "x"], ["null", null]], "abc"]] )",
};

const std::vector<std::string> kTokens = {
    // Members and kinds.
    R"("v":)", R"("after":)", R"("query_position":)", R"("sort_values":)", R"("record_id":)", R"("kind":)",
    R"("value":)", R"("null")", R"("text")", R"("text_reference")", R"("number")", R"("boolean")", R"("date")",
    R"({"kind":"null"})", "\"" + kDigest + "\"", "null", "true", "[", "]", "{", "}", ",", ":", "\"",
    // Values at and past their limits.
    "1", "2", "255", "256", "-1", "0.5", "1e400", "9223372036854775808", "\\u0000", "\\ud800", "\xC3\xA9", "\xFF"};

void expect_clean_refusal(const model::ModelError& error, const std::string& shown) {
  EXPECT_TRUE(error == model::ModelError::invalid_value("cursor") ||
              error == model::ModelError::invalid_value("record"))
      << shown << ": " << error.to_string();
}

void expect_written_back(const QueryCursor& cursor, const std::string& shown) {
  auto written = encode_query_cursor(cursor);
  ASSERT_TRUE(written && *written) << shown;
  auto again = read_query_cursor(**written);
  ASSERT_TRUE(again) << shown << " wrote " << **written;
  EXPECT_EQ(*again, cursor) << shown;
  auto rewritten = encode_query_cursor(*again);
  ASSERT_TRUE(rewritten && *rewritten) << shown;
  EXPECT_EQ(**rewritten, **written) << shown;
}

TEST(QueryCursorFuzz, DamagedCursorsReadOrAreRefusedAndWhatIsReadWritesBackEqual) {
  std::vector<std::string> valid_texts;
  for (const auto& body : kValidBodies) valid_texts.push_back(b64(body));
  platform::testing::SeededMutator bodies(0x637572, kValidBodies, kTokens);
  platform::testing::SeededMutator texts(0x623634, valid_texts, {"-", "_", "=", "+", "/", "A", "AA", "e30"});
  int accepted = 0;
  // The text the cursor read from the input is written as, if it reads.
  auto read_and_write_back = [&](const std::string& input) -> std::optional<std::string> {
    const std::string shown = ::testing::PrintToString(input);
    auto cursor = read_query_cursor(input);
    if (!cursor) {
      expect_clean_refusal(cursor.error(), shown);
      return std::nullopt;
    }
    ++accepted;
    expect_written_back(*cursor, shown);
    auto written = encode_query_cursor(*cursor);
    if (!written || !*written) return std::nullopt;
    return **written;
  };
  for (int round = 0; round < 12000 && !::testing::Test::HasFailure(); ++round) {
    std::string body = bodies.next();
    if (auto written = read_and_write_back(b64(body))) bodies.keep(std::move(body), *written);
    std::string text = texts.next();
    if (auto written = read_and_write_back(text)) texts.keep(std::move(text), *written);
  }
  EXPECT_GT(accepted, 800);
}

}  // namespace
}  // namespace korvell::query
