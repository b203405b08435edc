// Host kinds and values as address policies read them, domain_to_ascii on its
// own, and the failure kinds of the parser.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/url/url.hpp"

namespace korvell::platform::url {
namespace {

TEST(UrlHost, Ipv4ValueFromEveryAcceptedForm) {
  struct Case {
    const char* input;
    std::uint32_t address;
    const char* hostname;
  };
  const Case cases[] = {
      {"http://192.168.0.1/", 0xC0A80001, "192.168.0.1"},
      {"http://127.1/", 0x7F000001, "127.0.0.1"},
      {"http://0x7f.0.0.1/", 0x7F000001, "127.0.0.1"},
      {"http://017.0.0.1/", 0x0F000001, "15.0.0.1"},
      {"http://4294967295/", 0xFFFFFFFF, "255.255.255.255"},
      {"http://10.0.0.1./", 0x0A000001, "10.0.0.1"},
      {"http://0x/", 0, "0.0.0.0"},
      {"http://%31%30.1/", 0x0A000001, "10.0.0.1"},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1/", 0x7F000001, "127.0.0.1"},  // full-width digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().message;
    ASSERT_EQ(url->host_kind(), HostKind::Ipv4);
    EXPECT_EQ(std::get<Ipv4Host>(*url->host_record()).address, c.address);
    EXPECT_EQ(url->hostname(), c.hostname);
  }
}

TEST(UrlHost, Ipv6PiecesIncludingEmbeddedIpv4) {
  struct Case {
    const char* input;
    Ipv6Pieces pieces;
    const char* hostname;
  };
  const Case cases[] = {
      {"http://[::1]/", {0, 0, 0, 0, 0, 0, 0, 1}, "[::1]"},
      {"http://[::]/", {0, 0, 0, 0, 0, 0, 0, 0}, "[::]"},
      {"http://[::ffff:192.168.0.1]/", {0, 0, 0, 0, 0, 0xFFFF, 0xC0A8, 0x0001}, "[::ffff:c0a8:1]"},
      {"http://[2001:DB8:0:0:1:0:0:1]/", {0x2001, 0xDB8, 0, 0, 1, 0, 0, 1}, "[2001:db8::1:0:0:1]"},
      {"http://[fe80::1:0:0:0]/", {0xFE80, 0, 0, 0, 1, 0, 0, 0}, "[fe80::1:0:0:0]"},
      {"http://[1:0:1:0:1:0:1:0]/", {1, 0, 1, 0, 1, 0, 1, 0}, "[1:0:1:0:1:0:1:0]"},
      {"foo://[fc00::5]/", {0xFC00, 0, 0, 0, 0, 0, 0, 5}, "[fc00::5]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().message;
    ASSERT_EQ(url->host_kind(), HostKind::Ipv6);
    EXPECT_EQ(std::get<Ipv6Host>(*url->host_record()).pieces, c.pieces);
    EXPECT_EQ(url->hostname(), c.hostname);
  }
}

TEST(UrlHost, DomainOpaqueEmptyAndAbsentHosts) {
  struct Case {
    const char* input;
    std::optional<HostKind> kind;
    const char* hostname;
  };
  const Case cases[] = {
      {"http://EXAMPLE.com./", HostKind::Domain, "example.com."},
      {"https://B\xC3\xBC"
       "cher.de/",
       HostKind::Domain, "xn--bcher-kva.de"},
      {"http://1.2.3.4.a/", HostKind::Domain, "1.2.3.4.a"},
      {"http://0x7g/", HostKind::Domain, "0x7g"},
      {"foo://Ex%41mple/", HostKind::Opaque, "Ex%41mple"},
      {"foo://h\xC3\xA9/", HostKind::Opaque, "h%C3%A9"},
      {"foo://1.2.3.4/", HostKind::Opaque, "1.2.3.4"},
      {"foo:///x", HostKind::Empty, ""},
      {"file:///etc/hosts", HostKind::Empty, ""},
      {"file://localhost/etc", HostKind::Empty, ""},
      {"foo:/x", std::nullopt, ""},
      {"mailto:a@b.c", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->host_kind(), c.kind);
    EXPECT_EQ(url->hostname(), c.hostname);
  }
}

TEST(UrlHost, FailureKinds) {
  struct Case {
    const char* input;
    UrlErrorKind kind;
  };
  const Case cases[] = {
      {"example.com/path", UrlErrorKind::MissingScheme},
      {"", UrlErrorKind::MissingScheme},
      {"http://", UrlErrorKind::HostMissing},
      {"http://user@/x", UrlErrorKind::HostMissing},
      {"http://:80/", UrlErrorKind::HostMissing},
      {"http://exa mple/", UrlErrorKind::InvalidDomain},
      {"http://a%25b/", UrlErrorKind::InvalidDomain},
      {"http://\xC2\xAD/", UrlErrorKind::InvalidDomain},  // maps to nothing: empty result
      {"http://1.2.3.256/", UrlErrorKind::InvalidIpv4},
      {"http://1.2.3.4.5/", UrlErrorKind::InvalidIpv4},
      {"http://4294967296/", UrlErrorKind::InvalidIpv4},
      {"http://1.2.3.09/", UrlErrorKind::InvalidIpv4},
      {"http://foo.0x1g.1/", UrlErrorKind::InvalidIpv4},
      {"http://[::1/", UrlErrorKind::InvalidIpv6},
      {"http://[1::2::3]/", UrlErrorKind::InvalidIpv6},
      {"http://[::ffff:1.2.3]/", UrlErrorKind::InvalidIpv6},
      {"http://[1:2:3:4:5:6:7:8:9]/", UrlErrorKind::InvalidIpv6},
      {"foo://a b/", UrlErrorKind::InvalidOpaqueHost},
      {"foo://a<b/", UrlErrorKind::InvalidOpaqueHost},
      {"http://h:65536/", UrlErrorKind::InvalidPort},
      {"http://h:8a/", UrlErrorKind::InvalidPort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto url = parse(c.input);
    ASSERT_FALSE(url.has_value()) << url->href();
    EXPECT_EQ(url.error().kind, c.kind) << url.error().message;
    EXPECT_EQ(url.error().message, error_message(c.kind));
  }
}

TEST(UrlHost, RecordFieldsBehindTheGetters) {
  auto url = parse("HTTPS://us%65r:p@ss@Example.COM:8443/a/./b/../c?q=1#frag");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->username(), "us%65r");
  EXPECT_EQ(url->password(), "p%40ss");
  EXPECT_TRUE(url->has_credentials());
  EXPECT_EQ(url->port_number(), std::optional<std::uint16_t>(8443));
  EXPECT_EQ(url->pathname(), "/a/c");
  EXPECT_EQ(url->query(), std::optional<std::string>("q=1"));
  EXPECT_EQ(url->fragment(), std::optional<std::string>("frag"));
  EXPECT_EQ(url->origin(), "https://example.com:8443");

  // A default port is dropped; an empty query and fragment are kept apart from absent ones.
  auto plain = parse("https://example.com:443?#");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->port_number(), std::nullopt);
  EXPECT_EQ(plain->query(), std::optional<std::string>(""));
  EXPECT_EQ(plain->search(), "");
  EXPECT_EQ(plain->href(), "https://example.com/?#");

  auto opaque = parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque.has_value());
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_EQ(opaque->origin(), "null");
}

TEST(UrlParse, IllFormedUtf8ReadsAsReplacementCharacters) {
  struct Case {
    const char* input;
    const char* pathname;
  };
  const Case cases[] = {
      {"http://h/\xFF", "/%EF%BF%BD"},
      {"http://h/\xE2\x82", "/%EF%BF%BD"},  // truncated sequence: one replacement
      {"http://h/\xE2\x82x", "/%EF%BF%BDx"},
      {"http://h/\xF0\x80", "/%EF%BF%BD%EF%BF%BD"},               // overlong lead, then a stray continuation
      {"http://h/\xED\xA0\x80", "/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // encoded surrogate
      {"http://h/\xC3\xA9\t\xC3", "/%C3%A9%EF%BF%BD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pathname);
    auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->pathname(), c.pathname);
  }
  // In a host, an ill-formed sequence makes the domain invalid.
  EXPECT_FALSE(parse("http://a\xFF.com/").has_value());
}

TEST(DomainToAscii, LenientAndStrict) {
  struct Case {
    std::string domain;
    std::optional<std::string> lenient;
    std::optional<std::string> strict;
  };
  const std::string long_label(64, 'a');
  const Case cases[] = {
      {"EXAMPLE.com", "example.com", "example.com"},
      {"B\xC3\xBC"
       "cher.DE",
       "xn--bcher-kva.de", "xn--bcher-kva.de"},
      {"xn--bcher-kva.de", "xn--bcher-kva.de", "xn--bcher-kva.de"},
      {"\xF0\x9D\x90\x80.com", "a.com", "a.com"},           // mathematical bold A
      {"fa\xC3\x9F.de", "xn--fa-hia.de", "xn--fa-hia.de"},  // non-transitional: sharp s kept
      {"-abc-.com", "-abc-.com", "-abc-.com"},              // hyphens are never checked
      {"ab--c.com", "ab--c.com", "ab--c.com"},
      {"a_b.com", "a_b.com", std::nullopt},  // STD3 rules only when strict
      {"example..com", "example..com", std::nullopt},
      {long_label + ".com", long_label + ".com", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"exa%mple.com", std::nullopt, std::nullopt},
      {"exa mple.com", std::nullopt, std::nullopt},
      {"a\xE2\x80\x8D"
       "b.com",
       std::nullopt, std::nullopt},  // joiner outside its context
      {"\xD7\x90"
       "a.com",
       std::nullopt, std::nullopt},  // Hebrew and Latin in one label
      {"xn--.com", std::nullopt, std::nullopt},
      {"a\xFF.com", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    auto lenient = domain_to_ascii(c.domain);
    EXPECT_EQ(lenient ? std::optional<std::string>(*lenient) : std::nullopt, c.lenient);
    auto strict = domain_to_ascii(c.domain, true);
    EXPECT_EQ(strict ? std::optional<std::string>(*strict) : std::nullopt, c.strict);
    if (!lenient) {
      EXPECT_EQ(lenient.error().kind, UrlErrorKind::InvalidDomain);
    }
  }
}

}  // namespace
}  // namespace korvell::platform::url
