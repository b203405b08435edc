// Folders and files that only their owner may read: folders 0700, files 0600.
// Existing ones are narrowed to these modes; a path of the wrong type (a file
// where a folder belongs, a symbolic link) is refused rather than followed.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>

#include "platform/files/file_error.hpp"

namespace korvell::platform::files {

inline constexpr mode_t kOwnerOnlyFolderMode = 0700;
inline constexpr mode_t kOwnerOnlyFileMode = 0600;

// Creates the folder (and missing parents, with default modes) or restricts it.
std::expected<void, FileError> ensure_owner_only_folder(const std::filesystem::path& folder);
// Creates an empty file or restricts the existing one.
std::expected<void, FileError> ensure_owner_only_file(const std::filesystem::path& file);

}  // namespace korvell::platform::files
