#include "storage/database/ids.hpp"

#include "model/identifier.hpp"
#include "model/unicode_text.hpp"

namespace korvell::storage {

bool is_blank(std::string_view text) { return model::trim_unicode(text).empty(); }

std::string trim_text(std::string_view text) { return std::string(model::trim_unicode(text)); }

Result<void> require_identifier(std::string_view id, std::string_view subject) {
  if (!model::is_valid_identifier(id)) return invalid_value(std::string(subject));
  return {};
}

}  // namespace korvell::storage
