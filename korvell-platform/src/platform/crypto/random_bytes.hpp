// Bytes from the kernel's secure random source (getrandom), for keys, nonces
// and tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "platform/crypto/crypto_error.hpp"
#include "platform/crypto/secret_bytes.hpp"
#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

std::expected<void, CryptoError> fill_random(std::span<std::uint8_t> out);
std::expected<Bytes, CryptoError> random_bytes(std::size_t count);
std::expected<SecretBytes, CryptoError> random_secret(std::size_t count);

}  // namespace korvell::platform::crypto
