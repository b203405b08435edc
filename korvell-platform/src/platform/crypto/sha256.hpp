// SHA-256 and HMAC-SHA256 on OpenSSL: one-shot functions and an incremental
// hasher for data that arrives in pieces.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/encoding/bytes.hpp"

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace korvell::platform::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(ByteView data);
Sha256Digest hmac_sha256(ByteView key, ByteView data);
// Constant-time check of a received HMAC-SHA256 tag.
bool hmac_sha256_verify(ByteView key, ByteView data, ByteView tag);

class Sha256Hasher {
 public:
  Sha256Hasher();
  Sha256Hasher& update(ByteView data);
  // Returns the digest and starts over.
  Sha256Digest finalize();

 private:
  struct Free {
    void operator()(EVP_MD_CTX* ctx) const;
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

}  // namespace korvell::platform::crypto
