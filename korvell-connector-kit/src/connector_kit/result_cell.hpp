// Reading result cells back: the failure record of "_korvell_error", and the
// short badge (a word or two and a tone) that the grid and interface blocks
// show in place of the raw JSON. Character counts are Unicode scalar values;
// a control character is U+0000-U+001F or U+007F-U+009F. Nothing here fails:
// malformed markers degrade ("Failed", or ignored).
//
// An error class text is well formed with 1 to 64 characters of a-z, 0-9 and
// "_"; a well-formed text that names no class reads as internal. The link is
// always rebuilt from the class, never taken from the stored "type".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "connector_kit/provider_error_cells.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

enum class BadgeTone { Success, Warning, Error };
// "success", "warning", "error".
std::string_view badge_tone_name(BadgeTone tone);

struct ResultCellBadge {
  std::string text;
  std::optional<std::string> detail;  // a failure's message
  BadgeTone tone = BadgeTone::Success;
  bool operator==(const ResultCellBadge&) const = default;
};

inline constexpr std::size_t kMaxErrorLabelChars = 40;
inline constexpr std::size_t kMaxDisplayLineChars = 120;

std::optional<ResultCellError> result_cell_error(const platform::json::Value& cell);
std::optional<ResultCellBadge> result_cell_badge(const platform::json::Value& cell);
std::optional<ResultCellBadge> result_text_badge(std::string_view stored);

// The first line that is not blank after trimming, cut to 119 characters and
// "…" when longer than 120.
std::optional<std::string> first_display_line(std::string_view text);
// A member that is a string of 1 to max characters without control
// characters, exactly as stored.
std::optional<std::string> bounded_plain_text(const platform::json::Value& object, std::string_view key,
                                              std::size_t max_chars);
// The first display line of a string member; none for a structured result
// whose line begins like JSON ("[", "{" or "`").
std::optional<std::string> outcome_result_text(const platform::json::Value& result, bool structured,
                                               std::string_view key);

}  // namespace korvell::connector_kit
