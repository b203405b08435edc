#include "contract/interface/layout_member.hpp"

#include <array>
#include <string_view>

namespace korvell::contract {

namespace json = platform::json;

namespace {

std::optional<std::int64_t> as_i64(const json::Value& value) {
  const json::Number* number = value.if_number();
  if (number == nullptr || !number->is_integer_text()) return std::nullopt;
  return number->as_i64();
}

// Position 0-3 are the sizes, 4 is new_row.
constexpr std::size_t kNewRowSlot = 4;

int slot_of(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kSizes = {"column", "row", "width", "height"};
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    if (name == kSizes[i]) return static_cast<int>(i);
  }
  if (name == "new_row" || name == "newRow") return static_cast<int>(kNewRowSlot);
  return -1;
}

// Puts one member into its slot of `layout`; false when its type does not fit.
bool fill_slot(std::size_t slot, const json::Value& value, BlockLayout& layout) {
  if (slot == kNewRowSlot) {
    if (!value.is_bool()) return false;
    layout.new_row = value.as_bool();
    return true;
  }
  const auto size = as_i64(value);
  if (!size) return false;
  std::array<std::int64_t*, 4> sizes = {&layout.column, &layout.row, &layout.width, &layout.height};
  *sizes[slot] = *size;
  return true;
}

// The layout the member describes: none when it is unreadable, an empty
// layout for null.
std::optional<std::optional<BlockLayout>> read_layout_member(const json::Value& value) {
  if (value.is_null()) return std::optional<BlockLayout>();
  BlockLayout layout;
  if (const json::Array* items = value.if_array()) {
    if (items->size() < 3 || items->size() > 5) return std::nullopt;
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (!fill_slot(i, (*items)[i], layout)) return std::nullopt;
    }
    return std::optional<BlockLayout>(layout);
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return std::nullopt;
  std::array<bool, 5> seen{};
  for (const auto& [name, member] : *object) {
    const int slot = slot_of(name);
    if (slot < 0 || seen[static_cast<std::size_t>(slot)]) return std::nullopt;
    seen[static_cast<std::size_t>(slot)] = true;
    if (!fill_slot(static_cast<std::size_t>(slot), member, layout)) return std::nullopt;
  }
  if (!seen[0] || !seen[1] || !seen[2]) return std::nullopt;
  return std::optional<BlockLayout>(layout);
}

}  // namespace

bool layout_member_is_readable(const json::Value& value) { return read_layout_member(value).has_value(); }

bool layout_member_describes(const json::Value& value, const std::optional<BlockLayout>& layout) {
  const auto described = read_layout_member(value);
  return described && *described == layout;
}

}  // namespace korvell::contract
