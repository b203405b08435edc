#include "gpui/core/app/auth_resolve_helper.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <string>

namespace korvell::gpui {

namespace {

bool is_host_name(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

model::ModelResult<void> unavailable() {
  return std::unexpected(model::ModelError(model::ModelError::InvalidValue{std::string(kResolverUnavailable)}));
}

}  // namespace

model::ModelResult<void> auth_resolve_helper(std::istream& in, std::ostream& out) {
  std::string name;
  if (!std::getline(in, name)) return unavailable();
  if (!name.empty() && name.back() == '\r') name.pop_back();
  if (!is_host_name(name)) return unavailable();
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), "443", &hints, &found) != 0 || found == nullptr) return unavailable();
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = a->ai_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
    if (::inet_ntop(a->ai_family, bytes, text, sizeof text) != nullptr) out << text << "\n";
  }
  ::freeaddrinfo(found);
  out.flush();
  return {};
}

}  // namespace korvell::gpui
