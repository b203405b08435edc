#include "platform/compression/zstd_codec.hpp"

#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

namespace korvell::platform::compression {
namespace {

using Kind = CompressionError::Kind;

// Output grows in steps of this size (or less, near the limit).
constexpr std::size_t kOutputStep = 64 * 1024;

std::unexpected<CompressionError> fail(Kind kind, std::string message) {
  return std::unexpected(CompressionError{kind, std::move(message)});
}

}  // namespace

std::expected<Bytes, CompressionError> zstd_compress(ByteView data, int level) {
  if (level < ZSTD_minCLevel() || level > ZSTD_maxCLevel()) {
    return fail(Kind::invalid_level,
                fmt::format("zstd level {} is outside {}..{}", level, ZSTD_minCLevel(), ZSTD_maxCLevel()));
  }
  Bytes out(ZSTD_compressBound(data.size()));
  std::size_t written = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
  if (ZSTD_isError(written)) {
    return fail(Kind::internal, fmt::format("zstd compression failed: {}", ZSTD_getErrorName(written)));
  }
  out.resize(written);
  return out;
}

std::expected<Bytes, CompressionError> zstd_decompress(ByteView data, std::size_t max_output) {
  if (data.empty()) return fail(Kind::truncated, "zstd data is empty");
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!ctx) return fail(Kind::internal, "zstd decompression state could not be created");

  Bytes out;
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  std::size_t pending = 1;  // non-zero while a frame is open
  // The output may hold one byte past the limit: reaching it proves the limit
  // would be exceeded without decoding any further.
  const std::size_t ceiling = max_output == SIZE_MAX ? max_output : max_output + 1;
  while (in.pos < in.size || pending != 0) {
    std::size_t start = out.size();
    out.resize(start + std::min(kOutputStep, ceiling - start));
    ZSTD_outBuffer dst{out.data() + start, out.size() - start, 0};
    std::size_t before_in = in.pos;
    pending = ZSTD_decompressStream(ctx.get(), &dst, &in);
    out.resize(start + dst.pos);
    if (ZSTD_isError(pending)) {
      return fail(Kind::corrupt, fmt::format("zstd data is corrupt: {}", ZSTD_getErrorName(pending)));
    }
    if (out.size() > max_output) {
      return fail(Kind::limit_exceeded, fmt::format("zstd output exceeds the limit of {} bytes", max_output));
    }
    // All input used, a frame still open and the last call made no progress
    // although it had room to write: the data stops inside a frame.
    if (pending != 0 && in.pos == in.size && in.pos == before_in && dst.pos < dst.size) {
      return fail(Kind::truncated, "zstd data ends inside a frame");
    }
  }
  return out;
}

}  // namespace korvell::platform::compression
