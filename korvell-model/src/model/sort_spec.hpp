// A view's sort: keys in order of precedence, each a field (or the member at
// a JSON path inside a JSON cell) and a direction. No keys means no sort.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::model {

enum class SortDirection : std::uint8_t { Asc, Desc };

std::string_view sort_direction_name(SortDirection d);  // "asc", "desc"

struct SortKey {
  std::string field_id;
  SortDirection direction = SortDirection::Asc;
  std::optional<std::string> json_path;
  bool operator==(const SortKey&) const = default;
};

struct SortSpec {
  std::vector<SortKey> keys;  // the first decides first, later ones break ties
  bool operator==(const SortSpec&) const = default;
};

}  // namespace korvell::model
