#include "model/new_id.hpp"

#include <array>
#include <cstdint>

#include "platform/crypto/random_bytes.hpp"
#include "platform/encoding/hex.hpp"

namespace korvell::model {

ModelResult<std::string> new_prefixed_id(std::string_view prefix) {
  std::array<std::uint8_t, kNewIdRandomBytes> bytes{};
  if (!platform::crypto::fill_random(bytes)) return std::unexpected(ModelError::entropy_unavailable());
  std::string id(prefix);
  id += '_';
  id += platform::encoding::hex_encode(platform::ByteView(bytes.data(), bytes.size()));
  return id;
}

}  // namespace korvell::model
