#include "gpui/core/network/network_watch.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

namespace {

std::atomic<std::uint64_t> g_network_generation{0};

template <typename Addr>
bool local_address_of(int family, const Addr& bind_to, const Addr& target, Addr& local) {
  int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t len = sizeof local;
  const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&bind_to), sizeof bind_to) == 0 &&
                  ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

LocalAddress probe_ipv4() {
  sockaddr_in bind_to{}, target{}, local{};
  bind_to.sin_family = target.sin_family = AF_INET;
  target.sin_port = htons(9);
  ::inet_pton(AF_INET, "192.0.2.1", &target.sin_addr);
  if (!local_address_of(AF_INET, bind_to, target, local)) return std::nullopt;
  Ipv4 bytes;
  std::memcpy(bytes.data(), &local.sin_addr, 4);
  return bytes;
}

LocalAddress probe_ipv6() {
  sockaddr_in6 bind_to{}, target{}, local{};
  bind_to.sin6_family = target.sin6_family = AF_INET6;
  target.sin6_port = htons(9);
  ::inet_pton(AF_INET6, "2001:db8::1", &target.sin6_addr);
  if (!local_address_of(AF_INET6, bind_to, target, local)) return std::nullopt;
  Ipv6 bytes;
  std::memcpy(bytes.data(), &local.sin6_addr, 16);
  return bytes;
}

ProbePair probe_both() { return ProbePair{probe_ipv4(), probe_ipv6()}; }

bool should_post_notice(const ProbePair& before, const ProbePair& after) {
  return !(before == after) && (after.v4.has_value() || after.v6.has_value());
}

std::optional<std::string> start_network_watch(std::shared_ptr<NetworkWatchStop> stop,
                                               NetworkNoticeChannel::Sender notices, std::function<ProbePair()> probe) {
  try {
    std::thread([stop = std::move(stop), notices = std::move(notices), probe = std::move(probe)]() mutable {
      name_current_thread(thread_name::kNetworkWatch);
      ProbePair state = probe();
      while (true) {
        // Waits a second in small steps so a closed window ends the thread soon.
        for (int i = 0; i < 10 && !stop->stop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (stop->stop.load()) return;
        ProbePair next = probe();
        if (should_post_notice(state, next)) (void)notices.try_send(NetworkNotice{});
        state = next;
      }
    }).detach();
  } catch (const std::system_error& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::uint64_t network_generation() { return g_network_generation.load(); }

void on_network_change() { g_network_generation.fetch_add(1); }

}  // namespace korvell::gpui
