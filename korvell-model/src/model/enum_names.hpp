// Name tables of the model's small enumerations: one array of names in
// declaration order per enumeration, and the exact look-up both ways.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace korvell::model {

template <typename E, std::size_t N>
constexpr std::string_view enum_name(const std::array<std::string_view, N>& names, E value) {
  return names[static_cast<std::size_t>(value)];
}

template <typename E, std::size_t N>
constexpr std::optional<E> enum_from_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace korvell::model
