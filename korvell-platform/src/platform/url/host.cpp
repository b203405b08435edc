#include "platform/url/host.hpp"

#include "platform/url/percent_encoding.hpp"

namespace korvell::platform::url {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

HostKind host_kind(const Host& host) { return static_cast<HostKind>(host.index()); }

void append_host(std::string& out, const Host& host) {
  switch (host_kind(host)) {
    case HostKind::Domain:
      out += std::get<DomainHost>(host).name;
      break;
    case HostKind::Ipv4:
      append_ipv4(out, std::get<Ipv4Host>(host).address);
      break;
    case HostKind::Ipv6:
      out.push_back('[');
      append_ipv6(out, std::get<Ipv6Host>(host).pieces);
      out.push_back(']');
      break;
    case HostKind::Opaque:
      out += std::get<OpaqueHost>(host).text;
      break;
    case HostKind::Empty:
      break;
  }
}

std::string serialize_host(const Host& host) {
  std::string out;
  append_host(out, host);
  return out;
}

std::expected<Host, UrlError> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(make_error(UrlErrorKind::InvalidIpv6));
    auto pieces = parse_ipv6(input.substr(1, input.size() - 2));
    if (!pieces) return std::unexpected(make_error(UrlErrorKind::InvalidIpv6));
    return Ipv6Host{*pieces};
  }
  if (is_opaque) {
    for (char c : input) {
      // A '%' is allowed here: opaque hosts are kept percent-encoded as written.
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
        return std::unexpected(make_error(UrlErrorKind::InvalidOpaqueHost));
      }
    }
    if (input.empty()) return EmptyHost{};
    return OpaqueHost{percent_encode(input, EncodeSet::C0Control)};
  }
  std::expected<std::string, UrlError> ascii =
      input.find('%') == std::string_view::npos ? domain_to_ascii(input) : domain_to_ascii(percent_decode(input));
  if (!ascii) return std::unexpected(std::move(ascii.error()));
  if (ends_in_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(make_error(UrlErrorKind::InvalidIpv4));
    return Ipv4Host{*address};
  }
  return DomainHost{std::move(*ascii)};
}

}  // namespace korvell::platform::url
