// Values written into SQL text where SQLite takes no parameter (ATTACH).
#pragma once

#include <filesystem>
#include <string>

namespace korvell::storage {

// The path as text (invalid UTF-8 replaced by U+FFFD), every single quote
// doubled, between single quotes.
std::string sql_text_literal(const std::filesystem::path& path);

}  // namespace korvell::storage
