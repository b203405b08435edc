// File routines that the database and registry code share: flushing files
// and folders to stable storage (the full-flush file control F_FULLFSYNC where
// the system has it, since a plain fsync on macOS leaves data in the drive's
// cache), durable writes and replacements, identity checks of open files and
// the bounded wait for an advisory lock. Every failure is `StorageFailed`.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "platform/files/unique_fd.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

// How long a writer waits for an advisory lock, and how often it retries.
inline constexpr std::chrono::milliseconds kLockWait{5000};
inline constexpr std::chrono::milliseconds kLockPoll{10};

// Flushes a descriptor completely (retried while interrupted).
bool full_flush(int fd);
// Opens the file read-only, flushes it completely, closes it.
Result<void> sync_file(const std::filesystem::path& path);
// The same for the folder that holds the path ("." when it has none).
Result<void> sync_parent_folder(const std::filesystem::path& path);
// Permission bits 0600, then `sync_file`, then `sync_parent_folder`.
Result<void> make_file_durable_and_private(const std::filesystem::path& path);

// The descriptor is a regular file with exactly one link, the path (links not
// followed) is a regular file, and both are the same device and inode.
Result<void> verify_open_file_identity(int fd, const std::filesystem::path& path);
// Creates or reuses the file (never following a link), checks its identity,
// truncates, writes everything, flushes completely and checks again.
Result<void> write_file_durably(const std::filesystem::path& path, std::string_view bytes);
// Renames the staging file over the target, then flushes the target's folder.
Result<void> replace_file_durably(const std::filesystem::path& staging, const std::filesystem::path& target);
// Non-blocking exclusive flock, retried every 10 ms for at most 5 s.
Result<void> wait_for_exclusive_lock(int fd);

using platform::files::UniqueFd;

}  // namespace korvell::storage
