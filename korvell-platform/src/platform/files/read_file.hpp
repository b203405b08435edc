// Reading a whole file into memory with an upper bound on its size, so a
// damaged or hostile file can't exhaust memory.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/encoding/bytes.hpp"
#include "platform/files/file_error.hpp"

namespace korvell::platform::files {

// Kind::not_found when missing, Kind::too_large past `max_bytes`.
std::expected<Bytes, FileError> read_file(const std::filesystem::path& path, std::size_t max_bytes);
std::expected<std::string, FileError> read_text_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace korvell::platform::files
