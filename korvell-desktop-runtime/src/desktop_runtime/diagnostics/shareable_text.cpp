#include "desktop_runtime/diagnostics/shareable_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/unique_fd.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::desktop_runtime {
namespace {

constexpr std::size_t kMaxLogLine = 400;
constexpr std::size_t kMaxWordRun = 40;
constexpr std::string_view kValueExtras = "+-./:@_";
constexpr std::string_view kLogLineExtras = " _.:=-[]{}\",()+?";

bool ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<std::string> sanitize_bundle_value(std::string_view text, std::size_t limit) {
  text = platform::unicode::trim(text);
  if (text.empty() || text.size() > limit) return std::nullopt;
  for (char c : text) {
    if (!ascii_letter_or_digit(c) && kValueExtras.find(c) == std::string_view::npos) return std::nullopt;
  }
  return std::string(text);
}

bool is_shareable_log_line(std::string_view line) {
  if (line.size() > kMaxLogLine) return false;
  auto space = line.find(' ');
  if (space == std::string_view::npos || space == 0) return false;
  for (char c : line.substr(0, space)) {
    if (c < '0' || c > '9') return false;
  }
  std::string_view rest = line.substr(space + 1);
  if (rest.size() < 8 || !rest.starts_with("[korvell")) return false;
  std::size_t run = 0;
  for (char c : rest) {
    bool lower_or_digit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!lower_or_digit && kLogLineExtras.find(c) == std::string_view::npos) return false;
    run = lower_or_digit ? run + 1 : 0;
    if (run > kMaxWordRun) return false;
  }
  return true;
}

std::string read_file_tail(const std::filesystem::path& path, std::size_t n) {
  platform::files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  struct stat info {};
  std::uint64_t size = ::fstat(fd.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  bool starts_inside_a_line = size > n;
  if (::lseek(fd.get(), starts_inside_a_line ? static_cast<off_t>(size - n) : 0, SEEK_SET) < 0) return {};
  std::string bytes;
  char buffer[8192];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  std::string text = platform::unicode::to_valid_utf8(bytes);
  if (starts_inside_a_line) {
    auto line_feed = text.find('\n');
    return line_feed == std::string::npos ? std::string() : text.substr(line_feed + 1);
  }
  return text;
}

}  // namespace korvell::desktop_runtime
