#include "platform/files/read_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/unique_fd.hpp"

namespace korvell::platform::files {
namespace {

template <typename Buffer>
std::expected<Buffer, FileError> read_into(const std::filesystem::path& path, std::size_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(file_error_from_errno(errno, "cannot open", path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(file_error_from_errno(errno, "cannot inspect", path));
  if (S_ISDIR(st.st_mode)) return std::unexpected(file_error_from_errno(EISDIR, "cannot read", path));
  auto too_large = [&] {
    return std::unexpected(FileError{FileError::Kind::too_large, EFBIG,
                                     fmt::format("{} is larger than {} bytes", path.string(), max_bytes)});
  };
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large();

  // The size is a hint only (the file may grow while read): read until end
  // of file, stopping one byte past the limit.
  Buffer out;
  std::size_t cap = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
  out.resize(std::min(cap, static_cast<std::size_t>(st.st_size) + 1));
  std::size_t used = 0;
  while (true) {
    if (used == out.size()) {
      if (out.size() >= cap) break;
      out.resize(std::min(cap, std::max<std::size_t>(out.size() * 2, 4096)));
    }
    ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(file_error_from_errno(errno, "cannot read", path));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_bytes) return too_large();
  out.resize(used);
  return out;
}

}  // namespace

std::expected<Bytes, FileError> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_into<Bytes>(path, max_bytes);
}

std::expected<std::string, FileError> read_text_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_into<std::string>(path, max_bytes);
}

}  // namespace korvell::platform::files
