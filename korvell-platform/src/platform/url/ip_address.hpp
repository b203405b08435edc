// IPv4 and IPv6 addresses as URL hosts write them. The IPv4 reader takes the
// lenient forms browsers accept (decimal, 0x hex and leading-zero octal parts,
// and fewer than four parts with the last one filling the remaining bytes);
// the IPv6 reader takes "::" compression and a trailing dotted IPv4 part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::platform::url {

using Ipv6Pieces = std::array<std::uint16_t, 8>;

// True when the last dot-separated label (ignoring one trailing empty label)
// is all digits or reads as an IPv4 number, so the host must be an IPv4 address.
bool ends_in_number(std::string_view host);

// The 32-bit address, most significant byte first in dotted form; nullopt when
// the text is not an IPv4 address.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

// REQUIRES: text is what stood between the brackets.
std::optional<Ipv6Pieces> parse_ipv6(std::string_view text);

// Dotted decimal, e.g. "192.168.0.1".
void append_ipv4(std::string& out, std::uint32_t address);
// Lower-case hex pieces without leading zeros, the first longest run of two or
// more zero pieces written as "::"; no brackets.
void append_ipv6(std::string& out, const Ipv6Pieces& pieces);

}  // namespace korvell::platform::url
