// The choices of a SingleSelect or MultiSelect field. Cells store a choice's
// id; people type and see its name. Limits (checked by
// validate_select_choices): at most 500 choices, names 1 to 255 bytes without
// outer white space, unique ignoring case, 65,536 name bytes in all; ids 1 to
// 128 bytes of ASCII letters, digits and "_", unique exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::model {

enum class ChoiceColor : std::uint8_t { Blue, Cyan, Teal, Green, Yellow, Orange, Red, Pink, Purple, Gray };

inline constexpr std::size_t kMaxSelectChoices = 500;
inline constexpr std::size_t kMaxChoiceNameBytes = 255;
inline constexpr std::size_t kMaxChoiceNamesTotalBytes = 65536;

struct SelectChoice {
  ChoiceColor color = ChoiceColor::Blue;
  std::string id;
  std::string name;
  bool operator==(const SelectChoice&) const = default;
};

struct SelectConfig {
  std::vector<SelectChoice> choices;  // in the order they are offered
  bool operator==(const SelectConfig&) const = default;
};

// "blue" … "gray" in declaration order; from_name matches exactly.
std::string_view choice_color_name(ChoiceColor c);
std::optional<ChoiceColor> choice_color_from_name(std::string_view name);

}  // namespace korvell::model
