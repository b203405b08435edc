#include "connector_kit/http/call_timeouts.hpp"

#include <algorithm>

namespace korvell::connector_kit {

CallTimeouts call_timeouts(std::optional<std::uint64_t> request_timeout_ms, const ProviderHttpConfig& config) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  // Transport settings are not capped, only a request's own time-out; cap the
  // count anyway so that the clock arithmetic cannot overflow.
  constexpr std::uint64_t kClockSafeMs = std::uint64_t{1} << 40;
  const std::uint64_t total_ms = request_timeout_ms ? std::min(*request_timeout_ms, kMaxProviderRequestTimeoutMs)
                                                    : std::min(config.timeout_ms, kClockSafeMs);
  const std::uint64_t read_ms = request_timeout_ms ? total_ms : std::min(config.read_timeout_ms, kClockSafeMs);
  const nanoseconds half = nanoseconds(milliseconds(total_ms)) / 2;
  return CallTimeouts{milliseconds(total_ms), milliseconds(read_ms), std::min(half, kMaxConnectTimeout)};
}

}  // namespace korvell::connector_kit
