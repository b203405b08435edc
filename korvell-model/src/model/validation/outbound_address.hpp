// Which IP addresses requests made on a user's behalf must never reach: the
// local machine, private and shared networks, link-local, documentation,
// benchmarking and reserved ranges, multicast, and IPv6 addresses that embed
// such an IPv4 address (mapped, NAT64, 6to4, Teredo). Every outbound path
// (custom endpoints, provider transport, sign-in, MCP client, browser proxy)
// asks this one policy.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "platform/url/host.hpp"

namespace korvell::model {

// 127.0.0.1 is 0x7F000001.
bool is_non_public_ipv4(std::uint32_t address);
// pieces[0] holds the most significant 16 bits.
bool is_non_public_ipv6(const platform::url::Ipv6Pieces& pieces);

using IpAddress = std::variant<platform::url::Ipv4Host, platform::url::Ipv6Host>;
bool is_non_public_address(const IpAddress& address);

}  // namespace korvell::model
