// The host of a URL, by kind. Special URLs (http, https, ws, wss, ftp, file)
// have domain or IP hosts; other schemes keep their host as opaque
// percent-encoded text. Address policies look at the kind and the numeric
// value, never at the text.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "platform/url/ip_address.hpp"
#include "platform/url/url_error.hpp"

namespace korvell::platform::url {

struct DomainHost {
  std::string name;  // ASCII, lower case, IDNA-encoded ("xn--..."); may end in '.'
  bool operator==(const DomainHost&) const = default;
};
struct Ipv4Host {
  std::uint32_t address = 0;  // 127.0.0.1 is 0x7F000001
  bool operator==(const Ipv4Host&) const = default;
};
struct Ipv6Host {
  Ipv6Pieces pieces{};  // pieces[0] is the most significant 16 bits
  bool operator==(const Ipv6Host&) const = default;
};
struct OpaqueHost {
  std::string text;  // non-empty, percent-encoded
  bool operator==(const OpaqueHost&) const = default;
};
struct EmptyHost {
  bool operator==(const EmptyHost&) const = default;
};

using Host = std::variant<DomainHost, Ipv4Host, Ipv6Host, OpaqueHost, EmptyHost>;

enum class HostKind { Domain, Ipv4, Ipv6, Opaque, Empty };

HostKind host_kind(const Host& host);

// The host as URLs write it: IPv6 in brackets, IPv4 dotted decimal.
void append_host(std::string& out, const Host& host);
std::string serialize_host(const Host& host);

// Parses the host part of a URL. Special URLs pass is_opaque = false: the
// text is percent-decoded, run through domain_to_ascii, and read as IPv4 when
// it ends in a number. A bracketed text is an IPv6 address in both cases.
std::expected<Host, UrlError> parse_host(std::string_view input, bool is_opaque);

// UTS #46 ToASCII as URLs use it: non-transitional, bidi and joiner checks,
// no hyphen checks. With be_strict false (what URLs use) the STD3 character
// rules and the DNS length limits are off; with be_strict true both are on.
// Also fails on an empty result and on a forbidden domain character.
// REQUIRES: domain is UTF-8 (ill-formed sequences make the call fail).
std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain, bool be_strict = false);

// NUL, tab, LF, CR, space, # / : < > ? @ [ \ ] ^ |
bool is_forbidden_host_code_point(unsigned char c);
// The forbidden host characters, other C0 controls, % and DEL.
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace korvell::platform::url
