#include "storage/agents/secret_markers.hpp"

#include <string>

#include "platform/unicode/ascii_case.hpp"

namespace korvell::storage {

bool contains_secret_marker(std::string_view text) {
  const std::string lower = platform::unicode::ascii_lower(text);
  for (auto marker : kSecretMarkers) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

}  // namespace korvell::storage
