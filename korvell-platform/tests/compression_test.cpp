#include <gtest/gtest.h>

#include <string>

#include "platform/compression/zstd_codec.hpp"

namespace korvell::platform::compression {
namespace {

using Kind = CompressionError::Kind;

Bytes sample(std::size_t size) {
  // Somewhat compressible but not constant.
  Bytes out(size);
  std::uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>((x >> 16) % 16 + 'a');
  }
  return out;
}

TEST(Zstd, RoundTripsAtSeveralLevels) {
  for (std::size_t size : {0u, 1u, 1000u, 300000u}) {
    const Bytes data = sample(size);
    for (int level : {-5, 0, 1, 3, 19}) {
      auto packed = zstd_compress(data, level);
      ASSERT_TRUE(packed.has_value()) << packed.error().message;
      auto unpacked = zstd_decompress(*packed, size);
      ASSERT_TRUE(unpacked.has_value()) << size << " " << level << " " << unpacked.error().message;
      EXPECT_EQ(*unpacked, data);
    }
  }
}

TEST(Zstd, RefusesLevelsOutsideItsRange) {
  for (int level : {23, 1000, -1000000}) {
    auto r = zstd_compress(to_bytes("x"), level);
    ASSERT_FALSE(r.has_value()) << level;
    EXPECT_EQ(r.error().kind, Kind::invalid_level);
  }
}

TEST(Zstd, OutputLimitIsExact) {
  const Bytes data = sample(1000);
  auto packed = zstd_compress(data, 3).value();
  EXPECT_TRUE(zstd_decompress(packed, 1000).has_value());
  auto over = zstd_decompress(packed, 999);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, Kind::limit_exceeded);
  EXPECT_EQ(zstd_decompress(packed, 0).error().kind, Kind::limit_exceeded);
}

TEST(Zstd, BombIsStoppedAtTheLimit) {
  // 64 MiB of zeros compresses to a few KiB.
  const Bytes zeros(64u << 20, 0);
  auto packed = zstd_compress(zeros, 3).value();
  ASSERT_LT(packed.size(), 64u * 1024);
  auto r = zstd_decompress(packed, 1u << 20);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, Kind::limit_exceeded);
}

TEST(Zstd, ConcatenatedFramesDecodeAsOne) {
  Bytes packed = zstd_compress(to_bytes("hello "), 3).value();
  Bytes second = zstd_compress(to_bytes("world"), 3).value();
  packed.insert(packed.end(), second.begin(), second.end());
  EXPECT_EQ(zstd_decompress(packed, 100).value(), to_bytes("hello world"));
  // The limit counts the whole output, not one frame.
  EXPECT_EQ(zstd_decompress(packed, 10).error().kind, Kind::limit_exceeded);
}

TEST(Zstd, RefusesDamagedAndTruncatedInput) {
  const Bytes packed = zstd_compress(sample(5000), 3).value();

  Bytes bad_magic = packed;
  bad_magic[0] ^= 0xff;
  EXPECT_EQ(zstd_decompress(bad_magic, 10000).error().kind, Kind::corrupt);
  EXPECT_EQ(zstd_decompress(to_bytes("definitely not zstd"), 10000).error().kind, Kind::corrupt);

  Bytes trailing = packed;
  trailing.push_back(0x42);
  EXPECT_FALSE(zstd_decompress(trailing, 10000).has_value());

  EXPECT_EQ(zstd_decompress({}, 10000).error().kind, Kind::truncated);
  EXPECT_EQ(zstd_decompress(ByteView(packed).first(packed.size() - 1), 10000).error().kind, Kind::truncated);
  // No prefix of a frame is accepted as complete data.
  for (std::size_t n = 1; n < packed.size(); ++n) {
    EXPECT_FALSE(zstd_decompress(ByteView(packed).first(n), 10000).has_value()) << n;
  }
}

}  // namespace
}  // namespace korvell::platform::compression
