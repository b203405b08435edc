// A file-system operation that failed, with the errno behind it and a message
// naming the path (never the file's contents).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvell::platform::files {

struct FileError {
  enum class Kind {
    not_found,  // the file or folder does not exist
    lock_held,  // another holder has the lock (non-blocking try only)
    too_large,  // the file exceeds the caller's size limit
    io,         // any other failure; see errno_value
  };
  Kind kind = Kind::io;
  int errno_value = 0;
  std::string message;
};

// Builds the error for a failed call from errno: "<what> <path>: <strerror>".
FileError file_error_from_errno(int errno_value, std::string_view what, const std::filesystem::path& path);

}  // namespace korvell::platform::files
