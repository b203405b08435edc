#include "runtime_test_support/test_signing.hpp"

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#include "platform/encoding/base64.hpp"

namespace korvell::runtime_test_support {

TestSigningKey::TestSigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  if (key_ == nullptr) throw std::runtime_error("cannot make an Ed25519 key");
}

TestSigningKey::~TestSigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string TestSigningKey::public_key_base64() const {
  std::vector<unsigned char> raw(32);
  size_t size = raw.size();
  EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), raw.data(), &size);
  return platform::encoding::base64_encode(platform::ByteView(raw.data(), size));
}

std::string TestSigningKey::sign_base64(std::string_view message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::vector<unsigned char> signature(64);
  size_t size = signature.size();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_));
  EVP_DigestSign(ctx, signature.data(), &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(ctx);
  return platform::encoding::base64_encode(platform::ByteView(signature.data(), size));
}

}  // namespace korvell::runtime_test_support
