#include "platform/crypto/ed25519.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace korvell::platform::crypto {

bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature) {
  if (public_key.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()), &EVP_PKEY_free);
  if (!key) {
    ERR_clear_error();
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  static const unsigned char kEmpty = 0;
  const unsigned char* msg = message.empty() ? &kEmpty : message.data();
  bool ok = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), msg, message.size()) == 1;
  // A refusal is an answer, not an error: leave no stale entries in this
  // thread's OpenSSL error queue for later calls to trip over.
  if (!ok) ERR_clear_error();
  return ok;
}

}  // namespace korvell::platform::crypto
