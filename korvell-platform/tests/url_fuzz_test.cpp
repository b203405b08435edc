// Damaged copies of valid URLs through the parser, alone and against a base:
// a URL or an error, never a crash; a URL parsed serialises to a text that
// parses to the same URL and serialises the same again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/seeded_mutation.hpp"
#include "platform/url/url.hpp"

namespace korvell::platform::url {
namespace {

const std::vector<std::string> kValidUrls = {
    "https://user:pa%20ss@Example.COM:8443/a/./b/../c%2Fd?q=1&r=%zz#frag ment",
    "http://[2001:db8::1]:80/",
    "http://192.168.0.1.:8080/x",
    "http://0x7f.1/",
    "ws://xn--nxasmq6b.example/\xC3\xA9?\xE2\x82\xAC",
    "file:///C:/dir/../file.txt",
    "file://host/share/x",
    "mailto:someone@example.com?subject=hi",
    "foo://opaque.host:12/p?q#f",
    "data:text/plain,hello%20world",
    "javascript:alert(1)",
    "HTTPS://EXAMPLE.com/%7euser/\t\n",
    "  https://a.b/c d  ",
    "ftp://f.example:21/pub",
    "blob:https://example.org/uuid",
    "https://example.org/?a=%2e%2E#%",
};

const std::vector<std::string> kRelativeParts = {"../x", "?q", "#f", "//other/p", "/abs", "c:", "\\\\h\\p", ""};

const std::vector<std::string> kTokens = {
    // Delimiters and dot segments.
    "://", "//", "/", "\\", ".", "..", "%2e", "%2E%2E", "%", "%00", "%zz", "@", ":", "::", "?", "#", "C:", "c|",
    "file:", "http:", "https:", "foo:", "ws:",
    // Hosts and ports at their limits.
    "[", "]", "[::1]", "[1:2:3:4:5:6:7:8]", "0x", "0xFFFFFFFF", "4294967296", "255.255.255.255", ".1", "localhost",
    "xn--", "xn--a", "65535", "65536",
    // Bytes the parser drops, maps or refuses.
    "\xC3\xA9", "\xFF", "\xE2\x80\x8D", "\xEF\xBC\x8E", "\t", "\n", " ", "\x01"};

void expect_round_trip(const Url& url, const std::string& input, const std::string& context) {
  const std::string href = url.href();
  (void)url.origin();
  (void)url.host();
  (void)url.port();
  auto again = parse(href);
  ASSERT_TRUE(again) << context << ::testing::PrintToString(input) << " gave " << href << ": " << again.error().message;
  EXPECT_EQ(*again, url) << context << ::testing::PrintToString(input) << " gave " << href;
  EXPECT_EQ(again->href(), href) << context << ::testing::PrintToString(input);
}

TEST(UrlFuzz, MutatedUrlsParseOrFailCleanlyAndSerialiseToTheSameUrl) {
  platform::testing::SeededMutator mutator(0x55524c, kValidUrls, kTokens);
  std::vector<Url> bases;
  for (const auto& text : kValidUrls) bases.push_back(*parse(text));
  int accepted = 0;
  for (int round = 0; round < 10000 && !::testing::Test::HasFailure(); ++round) {
    const std::string input = mutator.next();
    auto url = parse(input);
    if (url) {
      ++accepted;
      mutator.keep(input, url->href());
      expect_round_trip(*url, input, "");
      // The parsed URL as a base for relative texts.
      const std::string& relative = kRelativeParts[mutator.below(kRelativeParts.size())];
      if (auto joined = parse(relative, &*url)) expect_round_trip(*joined, relative, "against " + url->href() + ": ");
    } else {
      EXPECT_FALSE(url.error().message.empty()) << ::testing::PrintToString(input);
    }
    // The damaged text as a relative reference.
    const Url& base = bases[mutator.below(bases.size())];
    if (auto joined = parse(input, &base)) expect_round_trip(*joined, input, "against " + base.href() + ": ");
  }
  // The run must exercise the serialiser, not only the refusals.
  EXPECT_GT(accepted, 4000);
}

}  // namespace
}  // namespace korvell::platform::url
