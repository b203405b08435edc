#include "platform/crypto/siphash.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdlib>
#include <memory>

namespace korvell::platform::crypto {
namespace {

struct MacHandle {
  EVP_MAC* mac = nullptr;
  MacHandle() : mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_SIPHASH, nullptr)) {}
  ~MacHandle() { EVP_MAC_free(mac); }
};

// Fails only without OpenSSL's default provider; a wrong hash must never be
// returned, so stop.
void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

std::uint64_t siphash13(const SipHashKey& key, ByteView data) {
  static const MacHandle handle;
  require(handle.mac != nullptr);
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(handle.mac), &EVP_MAC_CTX_free);
  require(ctx != nullptr);
  unsigned int c_rounds = 1;
  unsigned int d_rounds = 3;
  std::size_t size = 8;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
      OSSL_PARAM_construct_end(),
  };
  require(EVP_MAC_init(ctx.get(), key.data(), key.size(), params) == 1);
  require(EVP_MAC_update(ctx.get(), data.data(), data.size()) == 1);
  std::array<std::uint8_t, 8> out{};
  std::size_t out_len = 0;
  require(EVP_MAC_final(ctx.get(), out.data(), &out_len, out.size()) == 1 && out_len == out.size());
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < out.size(); ++i) value |= std::uint64_t{out[i]} << (8 * i);
  return value;
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, ByteView data) {
  SipHashKey key{};
  for (std::size_t i = 0; i < 8; ++i) {
    key[i] = static_cast<std::uint8_t>(k0 >> (8 * i));
    key[8 + i] = static_cast<std::uint8_t>(k1 >> (8 * i));
  }
  return siphash13(key, data);
}

}  // namespace korvell::platform::crypto
