#include "model/validation/outbound_address.hpp"

namespace korvell::model {

bool is_non_public_ipv4(std::uint32_t address) {
  const unsigned a = (address >> 24) & 0xff;
  const unsigned b = (address >> 16) & 0xff;
  const unsigned c = (address >> 8) & 0xff;
  if (a == 0 || a == 10 || a == 127 || a >= 224) return true;
  if (a == 100 && b >= 64 && b <= 127) return true;  // shared address space
  if (a == 169 && b == 254) return true;
  if (a == 172 && b >= 16 && b <= 31) return true;
  if (a == 192 && b == 0 && (c == 0 || c == 2)) return true;
  if (a == 192 && b == 88 && c == 99) return true;  // 6to4 relay anycast
  if (a == 192 && b == 168) return true;
  if (a == 198 && (b == 18 || b == 19)) return true;  // benchmarking
  if (a == 198 && b == 51 && c == 100) return true;
  if (a == 203 && b == 0 && c == 113) return true;
  return false;
}

bool is_non_public_ipv6(const platform::url::Ipv6Pieces& g) {
  auto ipv4_from = [&](std::size_t high, std::size_t low) {
    return (static_cast<std::uint32_t>(g[high]) << 16) | g[low];
  };
  const bool first_80_zero = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0;
  if (first_80_zero && g[5] == 0xffff && is_non_public_ipv4(ipv4_from(6, 7))) return true;
  const bool nat64_prefix = g[0] == 0x0064 && g[1] == 0xff9b;
  if (nat64_prefix && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0 && is_non_public_ipv4(ipv4_from(6, 7))) {
    return true;
  }
  if (g[0] == 0x2002 && is_non_public_ipv4(ipv4_from(1, 2))) return true;
  if (g[0] == 0x2001 && g[1] == 0) {
    // Teredo: the server in bytes 4-7, the client obfuscated in bytes 12-15.
    if (is_non_public_ipv4(ipv4_from(2, 3))) return true;
    if (is_non_public_ipv4(~ipv4_from(6, 7))) return true;
  }
  if ((g[0] & 0xfe00) == 0xfc00) return true;
  if (first_80_zero && g[5] == 0) return true;  // ::, ::1 and IPv4-compatible
  if ((g[0] & 0xff80) == 0xfe80) return true;   // link-local and site-local
  if (g[0] >= 0xff00) return true;
  if (nat64_prefix && g[2] == 0x0001) return true;
  if (g[0] == 0x2001 && (g[1] == 0x0002 || g[1] == 0x0db8 || (g[1] >= 0x0010 && g[1] <= 0x002f))) return true;
  if (g[0] == 0x0100 && g[1] == 0 && g[2] == 0 && g[3] == 0) return true;
  return false;
}

bool is_non_public_address(const IpAddress& address) {
  if (const auto* v4 = std::get_if<platform::url::Ipv4Host>(&address)) return is_non_public_ipv4(v4->address);
  return is_non_public_ipv6(std::get<platform::url::Ipv6Host>(address).pieces);
}

}  // namespace korvell::model
