#include "platform/url/url_error.hpp"

namespace korvell::platform::url {

std::string_view error_message(UrlErrorKind kind) {
  switch (kind) {
    case UrlErrorKind::MissingScheme:
      return "relative URL without a base";
    case UrlErrorKind::HostMissing:
      return "URL is missing its host";
    case UrlErrorKind::InvalidDomain:
      return "invalid domain name";
    case UrlErrorKind::InvalidIpv4:
      return "invalid IPv4 address";
    case UrlErrorKind::InvalidIpv6:
      return "invalid IPv6 address";
    case UrlErrorKind::InvalidOpaqueHost:
      return "invalid character in host";
    case UrlErrorKind::InvalidPort:
      return "invalid port";
  }
  return "invalid URL";
}

UrlError make_error(UrlErrorKind kind) { return UrlError{kind, std::string(error_message(kind))}; }

}  // namespace korvell::platform::url
