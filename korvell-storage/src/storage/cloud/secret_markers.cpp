#include "storage/cloud/secret_markers.hpp"

#include <string>

namespace korvell::storage {

bool contains_secret_marker(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (auto marker : kSecretMarkers) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

}  // namespace korvell::storage
