#include "platform/crypto/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvell::platform::crypto {

std::expected<void, CryptoError> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // getrandom returns at most 32 MiB per call and may be interrupted.
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(CryptoError{std::string("secure random source failed: ") + std::strerror(errno)});
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

std::expected<Bytes, CryptoError> random_bytes(std::size_t count) {
  Bytes out(count);
  if (auto ok = fill_random(out); !ok) return std::unexpected(ok.error());
  return out;
}

std::expected<SecretBytes, CryptoError> random_secret(std::size_t count) {
  SecretBytes out(count);
  if (auto ok = fill_random(out.span()); !ok) return std::unexpected(ok.error());
  return out;
}

}  // namespace korvell::platform::crypto
