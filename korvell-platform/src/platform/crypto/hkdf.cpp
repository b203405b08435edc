#include "platform/crypto/hkdf.hpp"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace korvell::platform::crypto {

std::expected<SecretBytes, CryptoError> hkdf_sha256(ByteView input_key, ByteView salt, ByteView info,
                                                    std::size_t length) {
  if (length == 0 || length > kHkdfSha256MaxLength) {
    return std::unexpected(CryptoError{"HKDF-SHA256 output length must be between 1 and 8160 bytes"});
  }
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
  if (!kdf) return std::unexpected(CryptoError{"HKDF is not available"});
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
  if (!ctx) return std::unexpected(CryptoError{"HKDF context could not be created"});

  // OpenSSL reads these buffers only; the casts drop const for its C API.
  char digest[] = "SHA256";
  static std::uint8_t empty = 0;
  auto buf = [](ByteView v) { return v.empty() ? &empty : const_cast<std::uint8_t*>(v.data()); };
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, buf(input_key), input_key.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, buf(salt), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, buf(info), info.size()),
      OSSL_PARAM_construct_end(),
  };
  SecretBytes out(length);
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) {
    return std::unexpected(CryptoError{"HKDF-SHA256 derivation failed"});
  }
  return out;
}

}  // namespace korvell::platform::crypto
