// Damaged window cursors (the cursors of reads in stored order) through their
// reader, damaged in the JSON body and in the Base64 text: a place or an
// error, never a crash. A place read is encoded again, and that cursor reads
// as the same place and encodes to the same text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/encoding/base64.hpp"
#include "platform/testing/seeded_mutation.hpp"
#include "storage/tables/reads/window_cursor.hpp"

namespace korvell::storage {
namespace {

namespace enc = platform::encoding;

std::string b64(std::string_view json) {
  return enc::base64_encode(platform::as_bytes(json), enc::Base64::url_safe_no_pad);
}

const std::vector<std::string> kValidBodies = {
    R"({"v":1,"after":{"position":0,"id":"r"}})",
    R"({"v":1,"after":{"position":9223372036854775807,"id":"a\"b\\c\u00e9\n"}})",
    R"({"after":{"id":"r x","position":12,"extra":[1]},"v":1})",
    R"([1,[5,"r x"]])",
};

const std::vector<std::string> kTokens = {
    // Members and values at and past their limits.
    R"("v":)",  R"("after":)", R"("position":)",
    R"("id":)", "0",           "1",
    "2",        "-1",          "1.0",
    "255",      "256",         "9223372036854775808",
    "\"\"",     "\" \"",       "null",
    "[",        "]",           "{",
    "}",        ",",           ":",
    "\"",       "\\u0000",     "\\ud800",
    "\xC3\xA9", "\xFF"};

TEST(WindowCursorFuzz, DamagedCursorsReadOrAreRefusedAndWhatIsReadEncodesBackEqual) {
  std::vector<std::string> valid_texts;
  for (const auto& body : kValidBodies) valid_texts.push_back(b64(body));
  platform::testing::SeededMutator bodies(0x77696e, kValidBodies, kTokens);
  platform::testing::SeededMutator texts(0x746578, valid_texts, {"-", "_", "=", "+", "/", "A", "AA", "e30"});
  int accepted = 0;
  // The cursor the place read from the input encodes to, if it reads.
  auto read_and_encode_back = [&](const std::string& input) -> std::optional<std::string> {
    const std::string shown = ::testing::PrintToString(input);
    auto place = decode_window_cursor(input);
    if (!place) {
      EXPECT_FALSE(place.error().message().empty()) << shown;
      return std::nullopt;
    }
    ++accepted;
    auto encoded = encode_window_cursor(place->position, place->id);
    EXPECT_TRUE(encoded) << shown << ": " << encoded.error().message();
    if (!encoded) return std::nullopt;
    auto again = decode_window_cursor(*encoded);
    EXPECT_TRUE(again) << shown << " encoded as " << *encoded;
    if (!again) return std::nullopt;
    EXPECT_EQ(*again, *place) << shown;
    EXPECT_EQ(encode_window_cursor(again->position, again->id), encoded) << shown;
    return *encoded;
  };
  for (int round = 0; round < 8000 && !::testing::Test::HasFailure(); ++round) {
    std::string body = bodies.next();
    if (auto encoded = read_and_encode_back(b64(body))) bodies.keep(std::move(body), *encoded);
    std::string text = texts.next();
    if (auto encoded = read_and_encode_back(text)) texts.keep(std::move(text), *encoded);
  }
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace korvell::storage
