#include "platform/crypto/aes_gcm.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace korvell::platform::crypto {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::unexpected<CryptoError> fail(const char* message) { return std::unexpected(CryptoError{message}); }

std::expected<void, CryptoError> check_sizes(ByteView key, ByteView nonce) {
  if (key.size() != kAes256KeySize) return fail("AES-256-GCM key must be 32 bytes");
  if (nonce.size() != kAesGcmNonceSize) return fail("AES-256-GCM nonce must be 12 bytes");
  return {};
}

// Creates a context keyed for one direction and feeds it the AAD.
std::expected<CipherCtx, CryptoError> start(bool encrypt, ByteView key, ByteView nonce, ByteView aad) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return fail("AES-256-GCM context could not be created");
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(), encrypt ? 1 : 0) != 1) {
    return fail("AES-256-GCM could not be initialised");
  }
  int len = 0;
  if (!aad.empty() && EVP_CipherUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1) {
    return fail("AES-256-GCM could not take the associated data");
  }
  return ctx;
}

}  // namespace

std::expected<Bytes, CryptoError> aes256_gcm_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad) {
  if (auto ok = check_sizes(key, nonce); !ok) return std::unexpected(ok.error());
  auto ctx = start(true, key, nonce, aad);
  if (!ctx) return std::unexpected(ctx.error());
  Bytes out(plaintext.size() + kAesGcmTagSize);
  int len = 0;
  if (!plaintext.empty() &&
      EVP_CipherUpdate(ctx->get(), out.data(), &len, plaintext.data(), static_cast<int>(plaintext.size())) != 1) {
    return fail("AES-256-GCM encryption failed");
  }
  int final_len = 0;
  if (EVP_CipherFinal_ex(ctx->get(), out.data() + len, &final_len) != 1) return fail("AES-256-GCM encryption failed");
  if (EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize),
                          out.data() + plaintext.size()) != 1) {
    return fail("AES-256-GCM tag could not be read");
  }
  return out;
}

std::expected<Bytes, CryptoError> aes256_gcm_open(ByteView key, ByteView nonce, ByteView sealed, ByteView aad) {
  if (auto ok = check_sizes(key, nonce); !ok) return std::unexpected(ok.error());
  if (sealed.size() < kAesGcmTagSize) return fail("AES-256-GCM sealed data is shorter than its tag");
  auto ctx = start(false, key, nonce, aad);
  if (!ctx) return std::unexpected(ctx.error());
  std::size_t body = sealed.size() - kAesGcmTagSize;
  Bytes out(body);
  int len = 0;
  if (body > 0 && EVP_CipherUpdate(ctx->get(), out.data(), &len, sealed.data(), static_cast<int>(body)) != 1) {
    return fail("AES-256-GCM decryption failed");
  }
  if (EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize),
                          const_cast<std::uint8_t*>(sealed.data() + body)) != 1) {
    return fail("AES-256-GCM tag could not be set");
  }
  int final_len = 0;
  if (EVP_CipherFinal_ex(ctx->get(), out.data() + len, &final_len) != 1) {
    // Don't hand back unauthenticated plaintext, not even in memory we free.
    if (!out.empty()) OPENSSL_cleanse(out.data(), out.size());
    ERR_clear_error();
    return fail("AES-256-GCM authentication failed");
  }
  return out;
}

}  // namespace korvell::platform::crypto
