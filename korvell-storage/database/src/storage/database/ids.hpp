// Identifier rules of tables, fields and records: new ids from the record
// model's maker (a prefix, "_" and 32 lowercase hexadecimal digits), and the
// blank test (empty after trimming Unicode white space).
#pragma once

#include <string>
#include <string_view>

#include "model/new_id.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

bool is_blank(std::string_view text);
// Unicode white space trimmed from both ends.
std::string trim_text(std::string_view text);
using model::new_prefixed_id;
// InvalidValue with the subject unless 1 to 128 ASCII letters, digits or "_".
Result<void> require_identifier(std::string_view id, std::string_view subject);

}  // namespace korvell::storage
