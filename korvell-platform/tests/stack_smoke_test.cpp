// Proves the chosen libraries are the ones we expect: BLAKE3, SHA-256 and
// zstd give their known results.
#include <gtest/gtest.h>

#include <string>

#include "platform/compression/zstd_codec.hpp"
#include "platform/crypto/blake3_hash.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"

namespace korvell::platform {
namespace {

TEST(StackSmokeHashes, KnownDigestsAndZstdRoundTrip) {
  EXPECT_EQ(encoding::hex_encode(crypto::blake3(as_bytes("abc"))),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  EXPECT_EQ(encoding::hex_encode(crypto::blake3({})),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(encoding::hex_encode(crypto::sha256(as_bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string text(10000, 'k');
  auto packed = compression::zstd_compress(as_bytes(text), 3);
  ASSERT_TRUE(packed.has_value());
  EXPECT_LT(packed->size(), text.size() / 10);
  EXPECT_EQ(as_text(compression::zstd_decompress(*packed, text.size()).value()), text);
}

}  // namespace
}  // namespace korvell::platform
