// Why a text could not be read as a URL. Only outright failures are reported;
// the parser's non-fatal validation notes are not collected.
#pragma once

#include <string>
#include <string_view>

namespace korvell::platform::url {

enum class UrlErrorKind {
  MissingScheme,      // relative text without a usable base
  HostMissing,        // a special URL, or credentials or a port, without a host
  InvalidDomain,      // IDNA processing failed or the domain holds a forbidden character
  InvalidIpv4,        // the host ends in a number but is not a valid IPv4 address
  InvalidIpv6,        // a bracketed host that is not a valid IPv6 address
  InvalidOpaqueHost,  // a non-special URL's host holds a forbidden character
  InvalidPort,        // a port with a non-digit or above 65535
};

struct UrlError {
  UrlErrorKind kind;
  std::string message;
};

// The fixed message of each kind.
std::string_view error_message(UrlErrorKind kind);

UrlError make_error(UrlErrorKind kind);

}  // namespace korvell::platform::url
