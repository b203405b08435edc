// The small JSON files of the data folder: read with a size cap and as UTF-8
// JSON keeping repeated members (so each reader can refuse them), written
// through a flushed temporary file renamed into place (creating the folder).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::desktop_runtime {

// None when the file is missing, unreadable, over `cap` bytes or not JSON.
std::optional<platform::json::Value> read_small_json(const std::filesystem::path& path, std::size_t cap);
// The file system's error text on failure.
std::expected<void, std::string> write_small_file(const std::filesystem::path& path, std::string_view bytes);

// Members of an object by name; a name given twice refuses the object.
bool has_repeated_member(const platform::json::Object& object);

}  // namespace korvell::desktop_runtime
