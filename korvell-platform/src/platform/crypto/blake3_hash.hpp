// BLAKE3 (32-byte output) over the official C implementation: plain and keyed
// hashing, one-shot or incremental.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

using Blake3Digest = std::array<std::uint8_t, 32>;
using Blake3Key = std::array<std::uint8_t, 32>;

Blake3Digest blake3(ByteView data);
Blake3Digest blake3_keyed(const Blake3Key& key, ByteView data);

class Blake3Hasher {
 public:
  Blake3Hasher();
  explicit Blake3Hasher(const Blake3Key& key);
  ~Blake3Hasher();
  Blake3Hasher(Blake3Hasher&&) noexcept;
  Blake3Hasher& operator=(Blake3Hasher&&) noexcept;

  Blake3Hasher& update(ByteView data);
  // Digest of everything so far; more updates may follow.
  Blake3Digest finalize() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvell::platform::crypto
