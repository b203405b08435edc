#include "contract/interface/json_depth.hpp"

namespace korvell::contract {

bool within_json_depth_limit(const platform::json::Value& value, std::size_t depth) {
  if (depth > kMaxJsonDepth) return false;
  if (const auto* object = value.if_object()) {
    for (const auto& [name, member] : *object) {
      if (!within_json_depth_limit(member, depth + 1)) return false;
    }
    return true;
  }
  if (const auto* array = value.if_array()) {
    for (const auto& item : *array) {
      if (!within_json_depth_limit(item, depth + 1)) return false;
    }
  }
  return true;
}

}  // namespace korvell::contract
