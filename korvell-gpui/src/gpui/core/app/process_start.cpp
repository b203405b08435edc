#include "gpui/core/app/process_start.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::gpui {

std::optional<std::string> deep_link_from_arg(std::string_view arg) {
  if (arg.size() < kDeepLinkPrefix.size() || arg.size() > kMaxDeepLinkBytes) return std::nullopt;
  if (!platform::unicode::is_valid_utf8(arg)) return std::nullopt;
  if (!platform::unicode::ascii_iequal(arg.substr(0, kDeepLinkPrefix.size()), kDeepLinkPrefix)) return std::nullopt;
  for (unsigned char c : arg) {
    if (c <= 0x20 || c == 0x7F) return std::nullopt;
  }
  return std::string(arg);
}

std::vector<std::string> collect_deep_links(std::span<const std::string> args) {
  std::vector<std::string> links;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (auto link = deep_link_from_arg(args[i])) {
      links.push_back(std::move(*link));
      if (links.size() > kMaxDeepLinks) return {};
    }
  }
  return links;
}

HelperMode helper_mode(std::span<const std::string> args) {
  if (args.size() < 2 || args[1] != kHelperSwitch) return HelperMode::none;
  return args.size() == 2 ? HelperMode::run : HelperMode::refuse;
}

void restrict_data_folder(const std::filesystem::path& folder) {
  // Opened without following a link, so a link swapped in is never changed.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0) {
    (void)::fchmod(fd, st.st_mode & 0700);
  }
  ::close(fd);
}

}  // namespace korvell::gpui
