#include "platform/crypto/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

namespace korvell::platform::crypto {
namespace {

// These calls fail only when OpenSSL cannot allocate or lost its default
// provider; nothing sensible can continue then, and a wrong digest must never
// be returned.
void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

Sha256Digest sha256(ByteView data) {
  Sha256Digest out{};
  unsigned int len = 0;
  require(EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) == 1 && len == out.size());
  return out;
}

Sha256Digest hmac_sha256(ByteView key, ByteView data) {
  Sha256Digest out{};
  unsigned int len = 0;
  // HMAC() wants a non-null key pointer even for an empty key.
  static const std::uint8_t kEmpty = 0;
  const std::uint8_t* key_data = key.empty() ? &kEmpty : key.data();
  require(HMAC(EVP_sha256(), key_data, static_cast<int>(key.size()), data.data(), data.size(), out.data(), &len) !=
              nullptr &&
          len == out.size());
  return out;
}

bool hmac_sha256_verify(ByteView key, ByteView data, ByteView tag) {
  if (tag.size() != Sha256Digest{}.size()) return false;
  Sha256Digest expected = hmac_sha256(key, data);
  return CRYPTO_memcmp(expected.data(), tag.data(), expected.size()) == 0;
}

void Sha256Hasher::Free::operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }

Sha256Hasher::Sha256Hasher() : ctx_(EVP_MD_CTX_new()) {
  require(ctx_ != nullptr && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1);
}

Sha256Hasher& Sha256Hasher::update(ByteView data) {
  require(EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) == 1);
  return *this;
}

Sha256Digest Sha256Hasher::finalize() {
  Sha256Digest out{};
  unsigned int len = 0;
  require(EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) == 1 && len == out.size());
  require(EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1);
  return out;
}

}  // namespace korvell::platform::crypto
