// The nesting bound on JSON values before they are stored or sent.
#pragma once

#include <cstddef>

#include "platform/json/value.hpp"

namespace korvell::contract {

// Deepest level a value may reach, the top value being level 0.
inline constexpr std::size_t kMaxJsonDepth = 32;

// True when nothing inside `value` lies deeper than kMaxJsonDepth, counting
// `value` itself at `depth`. Callers pass depth 0. The recursion stops one
// level past the bound, whatever the size of the value.
bool within_json_depth_limit(const platform::json::Value& value, std::size_t depth);

}  // namespace korvell::contract
