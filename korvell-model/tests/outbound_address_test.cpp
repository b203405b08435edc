#include "model/validation/outbound_address.hpp"

#include <gtest/gtest.h>

#include "platform/url/ip_address.hpp"

namespace korvell::model {
namespace {

namespace url = platform::url;

bool non_public(std::string_view text) {
  if (text.find(':') != std::string_view::npos) {
    auto pieces = url::parse_ipv6(text);
    EXPECT_TRUE(pieces) << text;
    return is_non_public_address(url::Ipv6Host{*pieces});
  }
  auto v4 = url::parse_ipv4(text);
  EXPECT_TRUE(v4) << text;
  return is_non_public_address(url::Ipv4Host{*v4});
}

TEST(OutboundAddress, RangeBoundaries) {
  struct Case {
    std::string_view address;
    bool non_public;
  };
  const Case cases[] = {
      {"0.1.2.3", true},
      {"8.8.8.8", false},
      {"10.255.0.1", true},
      {"100.63.255.255", false},
      {"100.64.0.0", true},
      {"100.127.255.255", true},
      {"100.128.0.0", false},
      {"127.0.0.1", true},
      {"169.254.1.1", true},
      {"169.253.1.1", false},
      {"172.15.0.1", false},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.0.0.8", true},
      {"192.0.1.1", false},
      {"192.0.2.1", true},
      {"192.88.99.1", true},
      {"192.168.1.1", true},
      {"198.17.0.1", false},
      {"198.18.0.1", true},
      {"198.19.255.255", true},
      {"198.20.0.1", false},
      {"198.51.100.7", true},
      {"203.0.113.9", true},
      {"223.255.255.255", false},
      {"224.0.0.1", true},
      {"255.255.255.255", true},
      {"::ffff:8.8.8.8", false},
      {"::ffff:127.0.0.1", true},
      {"::8.8.8.8", true},
      {"::", true},
      {"::1", true},
      {"2002:0808:0808::", false},
      {"2002:0a00:0001::", true},
      {"2001:db8::1", true},
      {"2001:2::1", true},
      {"fe80::1", true},
      {"fec0::1", true},
      {"fd00::1", true},
      {"fc00::1", true},
      {"ff02::1", true},
      {"2001:4860::8888", false},
      {"64:ff9b::808:808", false},
      {"64:ff9b::a00:1", true},
      {"64:ff9b:1::1", true},
      {"100::1", true},
      {"100:0:0:1::1", false},
      {"2001:10::1", true},
      {"2001:2f::1", true},
      {"2001:30::1", false},
      // Teredo: server 8.8.8.8, client given as the complement of 8.8.8.8 (public),
      // then of 127.0.0.1 (0x80fffffe) and with a private server.
      {"2001:0:808:808::f7f7:f7f7", false},
      {"2001:0:808:808::80ff:fffe", true},
      {"2001:0:a00:1::f7f7:f7f7", true},
  };
  for (const auto& c : cases) EXPECT_EQ(non_public(c.address), c.non_public) << c.address;
}

}  // namespace
}  // namespace korvell::model
