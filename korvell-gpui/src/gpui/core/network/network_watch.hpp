// Noticing a change of the machine's network attachment without any system
// notification: once a second a thread asks which local address the stack
// would use to reach the internet (a connected UDP socket to a documentation
// address sends nothing), for IPv4 and IPv6, and posts a notice on a
// single-slot queue when the pair changed and at least one is present.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "gpui/core/channels/bounded_channel.hpp"

namespace korvell::gpui {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;
using LocalAddress = std::optional<std::variant<Ipv4, Ipv6>>;

struct ProbePair {
  LocalAddress v4;
  LocalAddress v6;
  bool operator==(const ProbePair&) const = default;
};

struct NetworkNotice {};
using NetworkNoticeChannel = BoundedChannel<NetworkNotice>;

LocalAddress probe_ipv4();
LocalAddress probe_ipv6();
ProbePair probe_both();

// A notice when the pair changed and at least one new result is present.
bool should_post_notice(const ProbePair& before, const ProbePair& after);

// Stops the watch thread: set by the window when it goes.
struct NetworkWatchStop {
  std::atomic<bool> stop{false};
};

// Starts the thread "korvell-network"; the error text when it cannot start.
std::optional<std::string> start_network_watch(std::shared_ptr<NetworkWatchStop> stop,
                                               NetworkNoticeChannel::Sender notices,
                                               std::function<ProbePair()> probe = probe_both);

// The process-wide network generation that the cloud client compares.
std::uint64_t network_generation();
// The window's handler of a notice: the generation grows by one.
void on_network_change();

}  // namespace korvell::gpui
