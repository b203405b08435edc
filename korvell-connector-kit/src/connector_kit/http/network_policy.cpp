#include "connector_kit/http/network_policy.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace korvell::connector_kit {

namespace {

struct AddrinfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

std::optional<model::IpAddress> ip_address_of(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return platform::url::Ipv4Host{ntohl(v4->sin_addr.s_addr)};
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    platform::url::Ipv6Host host;
    for (std::size_t i = 0; i < host.pieces.size(); ++i) {
      host.pieces[i] =
          static_cast<std::uint16_t>((v6->sin6_addr.s6_addr[2 * i] << 8) | v6->sin6_addr.s6_addr[2 * i + 1]);
    }
    return host;
  }
  return std::nullopt;
}

std::expected<std::vector<model::IpAddress>, std::string> resolve_with_system(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &raw);
  std::unique_ptr<addrinfo, AddrinfoFree> list(raw);
  if (rc != 0) return std::unexpected(std::string(gai_strerror(rc)));
  std::vector<model::IpAddress> out;
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    auto address = entry->ai_addr ? ip_address_of(entry->ai_addr) : std::nullopt;
    if (address && std::find(out.begin(), out.end(), *address) == out.end()) out.push_back(*address);
  }
  return out;
}

bool is_public_endpoint(const model::IpAddress& address, std::uint16_t) {
  return !model::is_non_public_address(address);
}

NetworkPolicy default_network_policy() { return NetworkPolicy{resolve_with_system, is_public_endpoint, {}}; }

}  // namespace korvell::connector_kit
