#include "contract/interface/layout_member.hpp"

#include <array>
#include <string_view>

namespace korvell::contract {

namespace json = platform::json;

namespace {

bool is_i64(const json::Value& value) {
  const json::Number* number = value.if_number();
  return number != nullptr && number->is_integer_text() && number->as_i64().has_value();
}

// Position 0-3 are the sizes, 4 is new_row.
bool member_fits(std::size_t slot, const json::Value& value) { return slot < 4 ? is_i64(value) : value.is_bool(); }

int slot_of(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kSizes = {"column", "row", "width", "height"};
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    if (name == kSizes[i]) return static_cast<int>(i);
  }
  if (name == "new_row" || name == "newRow") return 4;
  return -1;
}

}  // namespace

bool layout_member_is_readable(const json::Value& value) {
  if (value.is_null()) return true;
  if (const json::Array* items = value.if_array()) {
    if (items->size() < 3 || items->size() > 5) return false;
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (!member_fits(i, (*items)[i])) return false;
    }
    return true;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return false;
  std::array<bool, 5> seen{};
  for (const auto& [name, member] : *object) {
    const int slot = slot_of(name);
    if (slot < 0 || seen[static_cast<std::size_t>(slot)]) return false;
    seen[static_cast<std::size_t>(slot)] = true;
    if (!member_fits(static_cast<std::size_t>(slot), member)) return false;
  }
  return seen[0] && seen[1] && seen[2];
}

}  // namespace korvell::contract
