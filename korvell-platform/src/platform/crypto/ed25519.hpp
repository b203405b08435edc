// Ed25519 signature verification (pure Ed25519, RFC 8032) on OpenSSL, with a
// raw 32-byte public key.
#pragma once

#include <cstddef>

#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

// True only for a well-formed key and a signature that verifies; wrong sizes
// and unusable keys are plain refusals.
bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature);

}  // namespace korvell::platform::crypto
