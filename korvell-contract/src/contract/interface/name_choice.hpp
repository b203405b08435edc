// Reading a choice among names (a combinator, an operator, a sort direction,
// a date format, a colour, ...). Written as the name string; also read from a
// one-member object holding null ({"desc": null}). In a document held whole
// before it is read (a sync payload), the member may hold {} as well, and an
// object of no or several members is refused as a map of the wrong length.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

#include "platform/json/typed_reader.hpp"

namespace korvell::contract {

std::expected<std::size_t, platform::json::Error> read_name_choice(const platform::json::Value& value,
                                                                   std::span<const std::string_view> names,
                                                                   const platform::json::ReadContext& context);

// The same, as the enumeration E whose values follow the order of `names`.
template <typename E>
std::expected<E, platform::json::Error> read_name_choice_as(const platform::json::Value& value,
                                                            std::span<const std::string_view> names,
                                                            const platform::json::ReadContext& context) {
  auto index = read_name_choice(value, names, context);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

// The same as a reader for the typed readers' member steps; `names` must
// outlive the reader (a table of static storage).
template <typename E, std::size_t N>
auto choice_reader(const std::array<std::string_view, N>& names) {
  return [&names](const platform::json::Value& v, const platform::json::ReadContext& c) {
    return read_name_choice_as<E>(v, names, c);
  };
}

// The stored names of an enumeration of N values, in its order, from the
// model's own name function.
template <typename E, std::size_t N, typename F>
std::array<std::string_view, N> names_of(F name_of) {
  std::array<std::string_view, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = name_of(static_cast<E>(i));
  return out;
}

}  // namespace korvell::contract
