// Replacing a file's contents so that readers and crashes see either the old
// or the new bytes, never a mix: the bytes go to a temporary file in the same
// folder, which is flushed to disk, renamed over the target, and the folder is
// flushed so the rename itself survives a crash.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>

#include "platform/encoding/bytes.hpp"
#include "platform/files/file_error.hpp"

namespace korvell::platform::files {

// `mode` is the new file's permission bits (further narrowed by the umask).
// Concurrent writers of one path should hold a lock (see file_lock.hpp): the
// last rename wins.
std::expected<void, FileError> write_file_atomically(const std::filesystem::path& path, ByteView bytes,
                                                     mode_t mode = 0644);

// Flushes a folder's entries (after a rename or create inside it).
std::expected<void, FileError> sync_folder(const std::filesystem::path& folder);

}  // namespace korvell::platform::files
