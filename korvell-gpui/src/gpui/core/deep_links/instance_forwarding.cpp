#include "gpui/core/deep_links/instance_forwarding.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace korvell::gpui {

bool forward_to_running_instance(const std::filesystem::path& data_folder, const InstanceMessage& message) {
  const std::string path = (data_folder / kInstanceSocketName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const std::string text = encode_instance_message(message);
  std::size_t offset = 0;
  while (sent && offset < text.size()) {
    const ssize_t n = ::send(fd, text.data() + offset, text.size() - offset, MSG_NOSIGNAL);
    if (n <= 0) {
      sent = false;
      break;
    }
    offset += static_cast<std::size_t>(n);
  }
  if (sent) {
    // The running copy closes the connection once it has read the message.
    ::shutdown(fd, SHUT_WR);
    pollfd p{fd, POLLIN, 0};
    char byte;
    sent = ::poll(&p, 1, 2000) == 1 && ::recv(fd, &byte, 1, 0) == 0;
  }
  ::close(fd);
  return sent;
}

}  // namespace korvell::gpui
