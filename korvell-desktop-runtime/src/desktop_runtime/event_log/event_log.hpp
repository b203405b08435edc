// The local event log: a plain-text file to which any part of the
// application appends one line per noteworthy event. Nothing in it is sent
// anywhere (the diagnostic bundle copies a filtered tail on request).
//
// Line format: "<wall-clock ms since the epoch> <text>\n". Texts begin with a
// bracketed component tag ("[korvell-update] ...") and may end with a
// request-id tail " request_id=<id>". A text whose stem (the text before
// its request-id tail) repeats the previous one is counted, not written;
// once a different text arrives the count is written as
// "<previous stem> repeated=<n>" (n >= 2). At 1 MiB the file moves to
// "<name>.1", replacing the older copy. Control characters (C0, DEL, C1,
// U+2028/U+2029) in a caller's text are replaced by "?", so no caller can
// forge a line.
//
// Thread-safe: one lock covers the comparison, the rotation and the write.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_runtime/settings/time_and_random.hpp"
#include "platform/files/file_error.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kEventLogName = "korvell.log";
inline constexpr std::uint64_t kEventLogRotateBytes = 1'048'576;
inline constexpr std::string_view kRequestIdMarker = " request_id=";

class EventLog {
 public:
  // No file: every line is dropped.
  explicit EventLog(std::optional<std::filesystem::path> file, WallClock clock = system_wall_clock());

  void append(std::string_view text);
  // Writes the pending repetition line, if any (the diagnostic bundle calls
  // it before it reads the file). Resets the count first, so a failed write
  // loses it.
  std::expected<void, platform::files::FileError> flush_repeated_line();

  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  std::expected<void, platform::files::FileError> flush_locked();
  std::expected<void, platform::files::FileError> append_line(std::string_view text);

  std::optional<std::filesystem::path> file_;
  WallClock clock_;
  std::mutex mutex_;
  std::string last_line_;
  std::uint64_t repeat_count_ = 0;
};

// The process's log in the log folder (absent without a home folder).
EventLog& process_event_log();
void append_event_log(std::string_view text);

// " request_id=<id>" for an id of 1 to 64 lower-case letters, digits and
// "_"; otherwise empty.
std::string request_id_suffix(std::optional<std::string_view> request_id);
// The text with control characters replaced by "?".
std::string without_control_characters(std::string_view text);

// The agent protocol client's timing hook: records nothing.
void log_acp_timing(std::string_view label, std::string_view identifier, std::string_view state);

}  // namespace korvell::desktop_runtime
