// HKDF with SHA-256 (extract then expand) on OpenSSL, for deriving keys.
#pragma once

#include <cstddef>
#include <expected>

#include "platform/crypto/crypto_error.hpp"
#include "platform/crypto/secret_bytes.hpp"
#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

// HKDF-SHA256 output can be at most 255 hash blocks long.
inline constexpr std::size_t kHkdfSha256MaxLength = 255 * 32;

// REQUIRES: 0 < length <= kHkdfSha256MaxLength (else an error).
std::expected<SecretBytes, CryptoError> hkdf_sha256(ByteView input_key, ByteView salt, ByteView info,
                                                    std::size_t length);

}  // namespace korvell::platform::crypto
