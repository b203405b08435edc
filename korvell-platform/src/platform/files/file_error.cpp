#include "platform/files/file_error.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace korvell::platform::files {

FileError file_error_from_errno(int errno_value, std::string_view what, const std::filesystem::path& path) {
  FileError error;
  error.kind = errno_value == ENOENT ? FileError::Kind::not_found : FileError::Kind::io;
  error.errno_value = errno_value;
  error.message = fmt::format("{} {}: {}", what, path.string(), std::strerror(errno_value));
  return error;
}

}  // namespace korvell::platform::files
