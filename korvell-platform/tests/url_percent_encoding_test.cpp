// The encode sets, checked against every ASCII punctuation character at once.
#include <gtest/gtest.h>

#include <string>

#include "platform/url/percent_encoding.hpp"

namespace korvell::platform::url {
namespace {

TEST(PercentEncoding, EachSetEncodesExactlyItsCharacters) {
  const std::string punctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  struct Case {
    EncodeSet set;
    const char* expected;
  };
  const Case cases[] = {
      {EncodeSet::C0Control, " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {EncodeSet::Fragment, "%20!%22#$%&'()*+,-./:;%3C=%3E?@[\\]^_%60{|}~"},
      {EncodeSet::Query, "%20!%22%23$%&'()*+,-./:;%3C=%3E?@[\\]^_`{|}~"},
      {EncodeSet::SpecialQuery, "%20!%22%23$%&%27()*+,-./:;%3C=%3E?@[\\]^_`{|}~"},
      {EncodeSet::Path, "%20!%22%23$%&'()*+,-./:;%3C=%3E%3F@[\\]%5E_%60%7B|%7D~"},
      {EncodeSet::Userinfo, "%20!%22%23$%&'()*+,-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~"},
      {EncodeSet::Component, "%20!%22%23%24%25%26'()*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.set));
    EXPECT_EQ(percent_encode(punctuation, c.set), c.expected);
    // Controls, DEL and every non-ASCII byte are in every set; letters and digits in none.
    EXPECT_EQ(percent_encode(std::string("\x00\x1F\x7F"
                                         "aZ09\xC3\xA9",
                                         9),
                             c.set),
              "%00%1F%7FaZ09%C3%A9");
  }
}

TEST(PercentEncoding, DecodeLeavesBrokenEscapesAlone) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"%41%62c", "Abc"}, {"%C3%A9", "\xC3\xA9"}, {"%zz%4", "%zz%4"}, {"100%", "100%"}, {"%%41", "%A"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace korvell::platform::url
