// Proves the chosen libraries are the ones we expect: BLAKE3, SHA-256 and
// zstd give their known results, and the clock reads the system time in UTC.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/compression/zstd_codec.hpp"
#include "platform/crypto/blake3_hash.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/time/clock.hpp"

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

TEST(StackSmokeClock, SystemClockInUtcMilliseconds) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  const std::int64_t now = time::now_utc_ms();
  const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr)) * 1000 + 1000;
  EXPECT_GE(now, before);
  EXPECT_LT(now, after);
}

}  // namespace
}  // namespace korvell::platform
