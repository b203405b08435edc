#include <gtest/gtest.h>

#include <string>

#include "platform/encoding/base64.hpp"
#include "platform/encoding/hex.hpp"

namespace korvell::platform::encoding {
namespace {

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
  Bytes bytes{0x00, 0x01, 0xab, 0xcd, 0xef, 0xff};
  EXPECT_EQ(hex_encode(bytes), "0001abcdefff");
  EXPECT_EQ(hex_decode("0001abcdefff").value(), bytes);
  EXPECT_EQ(hex_decode("0001ABCDEFFF").value(), bytes);
  EXPECT_EQ(hex_decode("").value(), Bytes{});
}

TEST(Hex, RefusesOddLengthAndForeignCharacters) {
  struct Case {
    std::string text;
    std::size_t offset;
  };
  const Case cases[] = {{"abc", 3}, {"0g", 1}, {"zz", 0}, {"00 1", 2}, {"0x00", 1}};
  for (const auto& c : cases) {
    auto r = hex_decode(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().offset, c.offset) << c.text;
  }
}

TEST(Base64, Rfc4648VectorsInEveryForm) {
  struct Case {
    std::string bytes, padded, unpadded;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    auto bytes = as_bytes(c.bytes);
    for (Base64 form : {Base64::standard, Base64::url_safe}) {
      EXPECT_EQ(base64_encode(bytes, form), c.padded);
      EXPECT_EQ(base64_decode(c.padded, form).value(), to_bytes(c.bytes)) << c.padded;
    }
    for (Base64 form : {Base64::standard_no_pad, Base64::url_safe_no_pad}) {
      EXPECT_EQ(base64_encode(bytes, form), c.unpadded);
      EXPECT_EQ(base64_decode(c.unpadded, form).value(), to_bytes(c.bytes)) << c.unpadded;
    }
  }
}

TEST(Base64, AlphabetsDifferOnlyInTheLastTwoCharacters) {
  const Bytes bytes{0xfb, 0xff, 0xbf};
  EXPECT_EQ(base64_encode(bytes, Base64::standard), "+/+/");
  EXPECT_EQ(base64_encode(bytes, Base64::url_safe), "-_-_");
  const Bytes two{0xfb, 0xff};
  EXPECT_EQ(base64_encode(two, Base64::standard), "+/8=");
  EXPECT_EQ(base64_encode(two, Base64::url_safe_no_pad), "-_8");
  EXPECT_EQ(base64_decode("-_8", Base64::url_safe_no_pad).value(), two);

  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  for (Base64 form : {Base64::standard, Base64::standard_no_pad, Base64::url_safe, Base64::url_safe_no_pad}) {
    EXPECT_EQ(base64_decode(base64_encode(all, form), form).value(), all);
  }
}

TEST(Base64, RefusesInvalidText) {
  struct Case {
    std::string text;
    Base64 form;
  };
  const Case refused[] = {
      {"Zg=", Base64::standard},          // length not a multiple of 4
      {"Zg", Base64::standard},           // padding missing
      {"Zg==", Base64::standard_no_pad},  // padding where none belongs
      {"Zh==", Base64::standard},         // non-zero trailing bits
      {"Zm9", Base64::standard},
      {"Zm9=", Base64::standard},      // trailing bits set in a 2-byte group
      {"Z", Base64::standard_no_pad},  // impossible length
      {"Zm9vY", Base64::url_safe_no_pad},
      {"====", Base64::standard},
      {"Zg===", Base64::standard},
      {"Z===", Base64::standard},
      {"Zm=v", Base64::standard},           // padding inside
      {"Zm9v\n", Base64::standard_no_pad},  // whitespace
      {" Zm9v", Base64::standard},
      {"-_8=", Base64::standard},        // URL-safe characters in the standard form
      {"+/8", Base64::url_safe_no_pad},  // standard characters in the URL-safe form
      {"Zm9v!A==", Base64::standard},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(base64_decode(c.text, c.form).has_value()) << '"' << c.text << '"';
  }
}

TEST(Base64, ErrorNamesTheOffsetWithoutTheText) {
  auto r = base64_decode("Zm9v!A==", Base64::standard);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().offset, 4u);
  EXPECT_EQ(r.error().message.find("Zm9v"), std::string::npos);
}

}  // namespace
}  // namespace korvell::platform::encoding
