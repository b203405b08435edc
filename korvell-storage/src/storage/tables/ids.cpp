#include "storage/tables/ids.hpp"

#include <array>
#include <cstdint>

#include "crypto/random_bytes.hpp"
#include "encoding/hex.hpp"
#include "model/identifier.hpp"
#include "model/unicode_text.hpp"

namespace korvell::storage {

bool is_blank(std::string_view text) { return model::trim_unicode(text).empty(); }

std::string trim_text(std::string_view text) { return std::string(model::trim_unicode(text)); }

Result<std::string> new_prefixed_id(std::string_view prefix) {
  std::array<std::uint8_t, kNewIdRandomBytes> bytes{};
  if (!platform::crypto::fill_random(bytes)) return fail(ModelError::EntropyUnavailable{});
  std::string id(prefix);
  id += '_';
  id += platform::encoding::hex_encode(platform::ByteView(bytes.data(), bytes.size()));
  return id;
}

Result<void> require_identifier(std::string_view id, std::string_view subject) {
  if (!model::is_valid_identifier(id)) return invalid_value(std::string(subject));
  return {};
}

}  // namespace korvell::storage
