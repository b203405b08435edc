#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::platform::unicode {
namespace {

TEST(Utf8, DecodesEachSequenceAndSubstitutesMaximalInvalidSubparts) {
  struct Case {
    std::string text;
    std::u32string lossy;
    std::vector<std::size_t> lengths;  // bytes taken by each unit
    std::size_t first_invalid;         // npos when valid
  };
  constexpr auto npos = std::string::npos;
  const Case cases[] = {
      {"", U"", {}, npos},
      {"a\xC3\xA9", U"a\u00E9", {1, 2}, npos},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600", {3, 4}, npos},
      {"\xEF\xBF\xBD", U"\uFFFD", {3}, npos},                              // a real U+FFFD is valid
      {"a\xC3", U"a\uFFFD", {1, 1}, 1},                                    // truncated 2-byte
      {"\xE2\x82x", U"\uFFFDx", {2, 1}, 0},                                // truncated 3-byte is one unit
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", {1, 1, 1}, 0},               // surrogate
      {"\xC0\xAF", U"\uFFFD\uFFFD", {1, 1}, 0},                            // overlong
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", {1, 1, 1, 1}, 0},  // past U+10FFFF
      {"x\x80y", U"x\uFFFDy", {1, 1, 1}, 1},                               // lone continuation byte
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3), {1, 1, 1}, npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(decode_utf8(c.text, InvalidUtf8::replace).value(), c.lossy);
    std::vector<std::size_t> lengths;
    std::size_t next = 0;
    for (const Scalar& s : Utf8Scalars(c.text)) {
      EXPECT_EQ(s.offset, next);
      next += s.length;
      lengths.push_back(s.length);
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(is_valid_utf8(c.text), c.first_invalid == npos);
    auto reported = decode_utf8(c.text, InvalidUtf8::report);
    if (c.first_invalid == npos) {
      EXPECT_TRUE(reported.has_value());
    } else {
      ASSERT_FALSE(reported.has_value());
      EXPECT_EQ(reported.error().offset, c.first_invalid);
    }
    EXPECT_EQ(to_valid_utf8(c.text), encode_utf8(c.lossy));
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.text)));
  }
}

TEST(Utf8, EncodingRefusesNonScalars) {
  EXPECT_EQ(encode_utf8(U"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  std::u32string bad{0xD800, 0x110000};
  EXPECT_EQ(encode_utf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Properties, TableOfCharacters) {
  struct Case {
    char32_t c;
    bool space, alpha, numeric, upper, lower;
  };
  const Case cases[] = {
      {U' ', true, false, false, false, false},
      {U'\t', true, false, false, false, false},
      {U'\u00A0', true, false, false, false, false},   // no-break space
      {U'\u3000', true, false, false, false, false},   // ideographic space
      {U'\u2028', true, false, false, false, false},   // line separator
      {U'\u200B', false, false, false, false, false},  // zero width space is not White_Space
      {U'A', false, true, false, true, false},
      {U'a', false, true, false, false, true},
      {U'\u00DF', false, true, false, false, true},   // ß
      {U'\u00AA', false, true, false, false, true},   // ª: Lo but Lowercase
      {U'\u01C5', false, true, false, false, false},  // ǅ titlecase: neither
      {U'\u4E00', false, true, false, false, false},  // CJK ideograph is not numeric
      {U'7', false, false, true, false, false},
      {U'\u0663', false, false, true, false, false},  // Arabic-Indic three (Nd)
      {U'\u2167', false, true, true, true, false},    // Roman numeral eight (Nl)
      {U'\u00BD', false, false, true, false, false},  // ½ (No)
      {U'\u00B2', false, false, true, false, false},  // ² (No)
      {U'_', false, false, false, false, false},
      {U'\U0001F600', false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_white_space(c.c), c.space);
    EXPECT_EQ(is_alphabetic(c.c), c.alpha);
    EXPECT_EQ(is_numeric(c.c), c.numeric);
    EXPECT_EQ(is_uppercase(c.c), c.upper);
    EXPECT_EQ(is_lowercase(c.c), c.lower);
  }
}

TEST(CaseMapping, FullMappingsWithTheRootLocale) {
  struct Case {
    std::string text, lower, upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Hello, World", "hello, world", "HELLO, WORLD"},
      {"Stra\u00DFe", "stra\u00DFe", "STRASSE"},  // ß -> SS
      {"\u0130", "i\u0307", "\u0130"},            // İ: no Turkish rule in root
      {"I", "i", "I"},
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", "\u03A3\u0391\u03A3"},  // final sigma
      {"\uFB01", "\uFB01", "FI"},                                          // ﬁ ligature
      {"\u01C6", "\u01C6", "\u01C4"},                                      // ǆ -> Ǆ
      {"\U00010428", "\U00010428", "\U00010400"},                          // Deseret outside the BMP
      {"abc\xFF", "abc\uFFFD", "ABC\uFFFD"},                               // ill-formed byte replaced
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
    EXPECT_EQ(to_upper(c.text), c.upper) << c.text;
  }
  // A text much longer than the first buffer guess still comes back whole.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "\u00DF";
  EXPECT_EQ(to_upper(many).size(), 4000u);
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
  struct Case {
    std::string text, lower, upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Az@[`{09_", "az@[`{09_", "AZ@[`{09_"},
      {"Stra\u00DFe \u00C9t\u00E9", "stra\u00DFe \u00C9t\u00E9", "STRA\u00DFE \u00C9T\u00E9"},
      {"abc\xFF", "abc\xFF", "ABC\xFF"},  // bytes outside ASCII kept as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_lower(c.text), c.lower) << c.text;
    EXPECT_EQ(ascii_upper(c.text), c.upper) << c.text;
  }
  EXPECT_TRUE(ascii_iequal("UTC", "utc"));
  EXPECT_TRUE(ascii_iequal("", ""));
  EXPECT_FALSE(ascii_iequal("\u00C9", "\u00E9"));
  EXPECT_FALSE(ascii_iequal("@", "`"));  // one bit apart, but not letters
  EXPECT_FALSE(ascii_iequal("ab", "abc"));
}

TEST(Trim, ByWhiteSpaceProperty) {
  struct Case {
    std::string text, start, end, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\u00A0\u3000x\u2028", "x\u2028", "\u00A0\u3000x", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
      {"\t\r\n\v\f\u0085x", "x", "\t\r\n\v\f\u0085x", "x"},
      {" \xFF ", "\xFF ", " \xFF", "\xFF"},  // ill-formed bytes are not space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(trim_start(c.text), c.start);
    EXPECT_EQ(trim_end(c.text), c.end);
    EXPECT_EQ(trim(c.text), c.both);
  }
}

TEST(TextLength, CountsAndCutsOnCharacterBoundaries) {
  const std::string text = "h\u00E9llo\U0001F600";  // 6 characters, 10 bytes
  EXPECT_EQ(char_count(text), 6u);
  EXPECT_EQ(text.size(), 10u);
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("a\xFF\xFE"), 3u);

  struct Case {
    std::size_t limit;
    std::string chars, bytes;
  };
  const Case cases[] = {
      {0, "", ""},
      {1, "h", "h"},
      {2, "h\u00E9", "h"},  // é takes bytes 1..2
      {3, "h\u00E9l", "h\u00E9"},
      {6, text, "h\u00E9llo"},
      {7, text, "h\u00E9llo"},  // the emoji needs bytes 6..9
      {9, text, "h\u00E9llo"},
      {10, text, text},
      {100, text, text},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_chars(text, c.limit), c.chars) << c.limit;
    EXPECT_EQ(truncate_bytes(text, c.limit), c.bytes) << c.limit;
  }
}

}  // namespace
}  // namespace korvell::platform::unicode
