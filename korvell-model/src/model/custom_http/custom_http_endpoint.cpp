#include "model/custom_http/custom_http_endpoint.hpp"

#include <optional>

#include "model/validation/outbound_address.hpp"
#include "platform/url/url.hpp"

namespace korvell::model {

namespace url = platform::url;

namespace {

constexpr std::string_view kEndpointSubject = "custom http endpoint";

ModelError refused() { return ModelError::invalid_value(std::string(kEndpointSubject)); }

std::string_view without_trailing_dots(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return host;
}

bool is_domain_or_subdomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// The host as written in the endpoint text: after the first "://", up to the
// first "/", "\" or ":".
std::string_view written_host(std::string_view endpoint) {
  const auto scheme_end = endpoint.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto rest = endpoint.substr(scheme_end + 3);
  return rest.substr(0, rest.find_first_of("/\\:"));
}

bool domain_allowed(std::string_view name, std::span<const std::string_view> service_domains) {
  const auto host = without_trailing_dots(name);
  if (host.find('.') == std::string_view::npos) return false;
  if (host == "localhost" || host.ends_with(".localhost")) return false;
  for (auto domain : service_domains) {
    if (is_domain_or_subdomain(host, domain)) return false;
  }
  return true;
}

std::optional<url::Url> parse_endpoint(std::string_view endpoint, std::span<const std::string_view> service_domains) {
  // A query or fragment would be sent along with every row's request.
  if (endpoint.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  auto parsed = url::parse(endpoint);
  if (!parsed) return std::nullopt;
  if (parsed->scheme() != "https" || parsed->has_credentials()) return std::nullopt;
  const auto& host = parsed->host_record();
  if (!host) return std::nullopt;
  if (const auto* domain = std::get_if<url::DomainHost>(&*host)) {
    if (!domain_allowed(domain->name, service_domains)) return std::nullopt;
  } else if (const auto* v4 = std::get_if<url::Ipv4Host>(&*host)) {
    // Shorthand, hex and octal forms read as addresses too; only the plain
    // dotted form is taken, so what the user sees is what gets checked.
    std::string dotted;
    url::append_ipv4(dotted, v4->address);
    if (written_host(endpoint) != dotted) return std::nullopt;
    if (is_non_public_ipv4(v4->address)) return std::nullopt;
  } else if (const auto* v6 = std::get_if<url::Ipv6Host>(&*host)) {
    if (is_non_public_ipv6(v6->pieces)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::move(*parsed);
}

std::optional<std::string> host_text(const url::Url& u) {
  const auto& host = u.host_record();
  if (!host || std::holds_alternative<url::EmptyHost>(*host)) return std::nullopt;
  return std::string(without_trailing_dots(url::serialize_host(*host)));
}

}  // namespace

ModelResult<void> validate_custom_http_endpoint(std::string_view endpoint,
                                                std::span<const std::string_view> service_domains) {
  if (!parse_endpoint(endpoint, service_domains)) return std::unexpected(refused());
  return {};
}

ModelResult<std::string> custom_http_endpoint_origin(std::string_view endpoint,
                                                     std::span<const std::string_view> service_domains) {
  auto parsed = parse_endpoint(endpoint, service_domains);
  if (!parsed) return std::unexpected(refused());
  return parsed->origin();
}

bool custom_http_origin_matches(std::string_view origin, std::string_view endpoint) {
  auto o = url::parse(origin);
  auto e = url::parse(endpoint);
  if (!o || !e) return false;
  if (e->scheme() != "https" && e->scheme() != o->scheme()) return false;
  const auto origin_host = host_text(*o);
  const auto endpoint_host = host_text(*e);
  if (!origin_host || !endpoint_host || *origin_host != *endpoint_host) return false;
  return o->port_number() == e->port_number();
}

}  // namespace korvell::model
