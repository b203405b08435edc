// Identifier rules of tables, fields and records: new ids made of a prefix,
// "_" and 32 lowercase hexadecimal digits of 16 secure random bytes, and the
// blank test (empty after trimming Unicode white space).
#pragma once

#include <string>
#include <string_view>

#include "storage/storage_result.hpp"

namespace korvell::storage {

inline constexpr std::size_t kNewIdRandomBytes = 16;

bool is_blank(std::string_view text);
// Unicode white space trimmed from both ends.
std::string trim_text(std::string_view text);
// EntropyUnavailable when the system's random source fails.
Result<std::string> new_prefixed_id(std::string_view prefix);
// InvalidValue with the subject unless 1 to 128 ASCII letters, digits or "_".
Result<void> require_identifier(std::string_view id, std::string_view subject);

}  // namespace korvell::storage
