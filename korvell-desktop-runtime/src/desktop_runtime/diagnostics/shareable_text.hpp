// The shape rules that keep a diagnostic bundle free of user data: a value
// is copied only as a short token, and a log line only when it has the exact
// shape of the application's own event lines.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::desktop_runtime {

// Trimmed of Unicode white space; kept when 1 to `limit` bytes of ASCII
// letters, digits and "+-./:@_".
std::optional<std::string> sanitize_bundle_value(std::string_view text, std::size_t limit);

// At most 400 bytes; "<digits> <rest>" where the rest has at least 8 bytes,
// begins with "[korvell", holds only lower-case letters, digits and
// ` _.:=-[]{}",()+?`, and no run of letters and digits longer than 40.
bool is_shareable_log_line(std::string_view line);

// The last `n` bytes of a file as UTF-8 (invalid sequences replaced); when
// the file is longer, the partial first line is dropped (all of it without a
// line break). Any failure gives the empty text.
std::string read_file_tail(const std::filesystem::path& path, std::size_t n);

}  // namespace korvell::desktop_runtime
