// Endpoints of custom HTTP methods: only https, no credentials, query or
// fragment in the text, and no host on the local machine, on a private or
// reserved network, or on the maker's own service domains. A saved key is
// bound to the origin of the endpoint it was saved for and never leaves the
// device for another origin.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "model/model_error.hpp"

namespace korvell::model {

// The maker's service domains that custom endpoints may not address, nor any
// subdomain of them. A setting: callers may pass their own list.
inline constexpr std::array<std::string_view, 2> kMakerServiceDomains = {"korvell.com", "korvell.app"};

// InvalidValue("custom http endpoint") for any refused endpoint.
ModelResult<void> validate_custom_http_endpoint(
    std::string_view endpoint, std::span<const std::string_view> service_domains = kMakerServiceDomains);

// "https://host" with ":port" only when not 443.
ModelResult<std::string> custom_http_endpoint_origin(
    std::string_view endpoint, std::span<const std::string_view> service_domains = kMakerServiceDomains);

// True when the endpoint lies on the origin: same scheme (https for the
// endpoint, or the origin's), same host ignoring trailing dots, same port.
bool custom_http_origin_matches(std::string_view origin, std::string_view endpoint);

}  // namespace korvell::model
