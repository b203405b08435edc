// The three durations of one provider call, all derived from whole
// milliseconds: the total time-out T (which also bounds the public-address
// pre-check), the longest wait for the next body chunk R, and the connect
// time-out C, which also keys the transport's client cache.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "connector_kit/http/provider_http.hpp"

namespace korvell::connector_kit {

// The longest connect time-out, whatever the total.
inline constexpr std::chrono::nanoseconds kMaxConnectTimeout = std::chrono::seconds(10);

struct CallTimeouts {
  std::chrono::milliseconds total;
  std::chrono::milliseconds read;
  std::chrono::nanoseconds connect;
  bool operator==(const CallTimeouts&) const = default;
};

// T: the request's time-out capped at 300000, else the transport's. R: T when
// the request has a time-out, else the transport's read time-out. C: T / 2,
// at most 10 s.
CallTimeouts call_timeouts(std::optional<std::uint64_t> request_timeout_ms, const ProviderHttpConfig& config);

}  // namespace korvell::connector_kit
