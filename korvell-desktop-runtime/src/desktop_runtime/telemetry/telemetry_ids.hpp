// Ids of analytics: random version-4 UUIDs, time-ordered version-7 session
// ids, and their hyphenated lower-case text (8-4-4-4-12). An id is never made
// from a random buffer that the source failed to fill: the caller gets none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "desktop_runtime/settings/time_and_random.hpp"

namespace korvell::desktop_runtime {

using Uuid = std::array<std::uint8_t, 16>;

std::optional<Uuid> new_uuid_v4(const RandomSource& random);
std::optional<Uuid> new_uuid_v7(std::uint64_t unix_ms, const RandomSource& random);
std::string uuid_text(const Uuid& bytes);
// 36 characters, hex digits of either case, hyphens at 9, 14, 19 and 24.
bool is_uuid_text(std::string_view text);

}  // namespace korvell::desktop_runtime
