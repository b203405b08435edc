// zstd compression of byte buffers, and decompression that streams through
// the frames with a hard limit on the output size, so a small hostile input
// can't expand into gigabytes. Several concatenated frames decode as one.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "platform/encoding/bytes.hpp"

namespace korvell::platform::compression {

struct CompressionError {
  enum class Kind {
    invalid_level,   // level outside zstd's range
    limit_exceeded,  // the output would be larger than allowed
    corrupt,         // not zstd data, or damaged
    truncated,       // the data stops inside a frame
    internal,        // zstd could not allocate its state
  };
  Kind kind;
  std::string message;
};

// Levels as zstd defines them (1..22 and the negative fast levels; 0 = zstd's default).
std::expected<Bytes, CompressionError> zstd_compress(ByteView data, int level);
std::expected<Bytes, CompressionError> zstd_decompress(ByteView data, std::size_t max_output);

}  // namespace korvell::platform::compression
