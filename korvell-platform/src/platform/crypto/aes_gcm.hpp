// AES-256-GCM authenticated encryption on OpenSSL.
//
// Sealed form: ciphertext (same length as the plaintext) followed by the
// 16-byte tag. The 12-byte nonce is not part of it; callers keep it beside.
// A nonce must never be reused with the same key.
#pragma once

#include <cstddef>
#include <expected>

#include "platform/crypto/crypto_error.hpp"
#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

std::expected<Bytes, CryptoError> aes256_gcm_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad = {});
// Refuses (with an error, never partial plaintext) when the key, nonce, aad or
// sealed bytes do not match.
std::expected<Bytes, CryptoError> aes256_gcm_open(ByteView key, ByteView nonce, ByteView sealed, ByteView aad = {});

}  // namespace korvell::platform::crypto
