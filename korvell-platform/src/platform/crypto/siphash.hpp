// SipHash-1-3 (one compression round, three finalisation rounds) with a
// 128-bit key, on OpenSSL's SipHash MAC. Used where a stable, keyed 64-bit hash
// must agree with other implementations of SipHash-1-3.
#pragma once

#include <array>
#include <cstdint>

#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

using SipHashKey = std::array<std::uint8_t, 16>;

// The 64-bit result as SipHash defines it (its 8 output bytes read little-endian).
std::uint64_t siphash13(const SipHashKey& key, ByteView data);
// Key given as two words, k0 the first eight key bytes read little-endian.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, ByteView data);

}  // namespace korvell::platform::crypto
