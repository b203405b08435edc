#include "platform/crypto/blake3_hash.hpp"

#include <blake3.h>
#include <openssl/crypto.h>

namespace korvell::platform::crypto {

struct Blake3Hasher::State {
  blake3_hasher hasher;
  // The keyed state holds key words; wipe it with the hasher.
  ~State() { OPENSSL_cleanse(&hasher, sizeof hasher); }
};

Blake3Hasher::Blake3Hasher() : state_(std::make_unique<State>()) { blake3_hasher_init(&state_->hasher); }

Blake3Hasher::Blake3Hasher(const Blake3Key& key) : state_(std::make_unique<State>()) {
  blake3_hasher_init_keyed(&state_->hasher, key.data());
}

Blake3Hasher::~Blake3Hasher() = default;
Blake3Hasher::Blake3Hasher(Blake3Hasher&&) noexcept = default;
Blake3Hasher& Blake3Hasher::operator=(Blake3Hasher&&) noexcept = default;

Blake3Hasher& Blake3Hasher::update(ByteView data) {
  blake3_hasher_update(&state_->hasher, data.data(), data.size());
  return *this;
}

Blake3Digest Blake3Hasher::finalize() const {
  Blake3Digest out{};
  blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
  return out;
}

Blake3Digest blake3(ByteView data) { return Blake3Hasher().update(data).finalize(); }

Blake3Digest blake3_keyed(const Blake3Key& key, ByteView data) { return Blake3Hasher(key).update(data).finalize(); }

}  // namespace korvell::platform::crypto
