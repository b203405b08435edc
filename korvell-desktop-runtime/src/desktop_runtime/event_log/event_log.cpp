#include "desktop_runtime/event_log/event_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "desktop_runtime/identity/data_folder.hpp"
#include "platform/files/unique_fd.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::files::file_error_from_errno;
using platform::files::FileError;

std::string_view stem_of(std::string_view text) {
  auto at = text.find(kRequestIdMarker);
  return at == std::string_view::npos ? text : text.substr(0, at);
}

}  // namespace

std::string without_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += '?';
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      out += '?';
      ++i;
    } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      out += '?';
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

EventLog::EventLog(std::optional<std::filesystem::path> file, WallClock clock)
    : file_(std::move(file)), clock_(std::move(clock)) {}

void EventLog::append(std::string_view raw) {
  if (!file_) return;
  std::string text = without_control_characters(raw);
  std::lock_guard guard(mutex_);
  if (repeat_count_ != 0 && stem_of(text) == stem_of(last_line_)) {
    if (repeat_count_ != std::numeric_limits<std::uint64_t>::max()) ++repeat_count_;
    return;
  }
  if (!flush_locked()) return;
  if (!append_line(text)) return;
  last_line_ = std::move(text);
  repeat_count_ = 1;
}

std::expected<void, FileError> EventLog::flush_repeated_line() {
  std::lock_guard guard(mutex_);
  return flush_locked();
}

std::expected<void, FileError> EventLog::flush_locked() {
  std::uint64_t count = std::exchange(repeat_count_, 0);
  if (count < 2) return {};
  return append_line(std::string(stem_of(last_line_)) + " repeated=" + std::to_string(count));
}

std::expected<void, FileError> EventLog::append_line(std::string_view text) {
  const auto& path = *file_;
  if (auto parent = path.parent_path(); !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(file_error_from_errno(ec.value(), "cannot create folder", parent));
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) >= kEventLogRotateBytes) {
    auto rotated = path;
    rotated += ".1";
    if (::rename(path.c_str(), rotated.c_str()) != 0)
      return std::unexpected(file_error_from_errno(errno, "cannot rotate", path));
  }
  platform::files::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected(file_error_from_errno(errno, "cannot open", path));
  std::string line = std::to_string(whole_milliseconds(clock_()));
  line += ' ';
  line += text;
  line += '\n';
  ssize_t n;
  do {
    n = ::write(fd.get(), line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(line.size()))
    return std::unexpected(file_error_from_errno(errno, "cannot write", path));
  if (fd.reset() != 0) return std::unexpected(file_error_from_errno(errno, "cannot close", path));
  return {};
}

EventLog& process_event_log() {
  static EventLog log([] {
    auto folder = log_folder();
    return folder ? std::optional(*folder / kEventLogName) : std::nullopt;
  }());
  return log;
}

void append_event_log(std::string_view text) { process_event_log().append(text); }

std::string request_id_suffix(std::optional<std::string_view> request_id) {
  if (!request_id || request_id->empty() || request_id->size() > 64) return {};
  for (char c : *request_id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return {};
  }
  return std::string(kRequestIdMarker) + std::string(*request_id);
}

void log_acp_timing(std::string_view, std::string_view, std::string_view) {
  // Only the start time is kept, so the agent client's calls stay cheap.
  static const auto start = std::chrono::steady_clock::now();
  (void)start;
}

}  // namespace korvell::desktop_runtime
