// Whatever the parser accepts, its serialisation must read back as the same
// URL. Inputs are built from the pieces that steer the parser, in random
// order under a fixed seed, with and without a base.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace korvell::platform::url {
namespace {

constexpr std::string_view kPieces[] = {
    "http:", "https:", "file:", "foo:", "ws:", "/",   "//",       "\\",   ".",         "..",   "%2e",          "%2E%2e",
    "@",     ":",      "[",     "]",    "::1", "1.2", "0x10",     "?",    "#",         "C:",   "c|",           "a",
    "B",     "1",      " ",     "\t",   "%",   "%41", "\xC3\xA9", "\xFF", "localhost", "xn--", "\xE2\x80\x8D", "80",
    "'",     "^",      "\x01",
};
constexpr std::string_view kBases[] = {
    "", "http://h/a/b?q#f", "file:///C:/d/e", "foo://o/p/q", "foo:opaque", "file://host/x", "http://u:p@h:8080/",
};

TEST(UrlRoundTrip, SerialisationReadsBackUnchanged) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<std::size_t> length(1, 12);
  std::uniform_int_distribution<std::size_t> base_pick(0, std::size(kBases) - 1);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    for (std::size_t i = length(random); i > 0; --i) input += kPieces[piece(random)];
    std::string_view base_text = kBases[base_pick(random)];
    std::optional<Url> base;
    if (!base_text.empty()) base = *parse(base_text);
    auto url = parse(input, base ? &*base : nullptr);
    if (!url) continue;
    ++accepted;
    const std::string href = url->href();
    auto again = parse(href);
    ASSERT_TRUE(again.has_value()) << "input " << input << " base " << base_text << " gave " << href;
    EXPECT_EQ(again->href(), href) << "input " << input << " base " << base_text;
    EXPECT_EQ(*again, *url) << "input " << input << " base " << base_text << " gave " << href;
  }
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace korvell::platform::url
