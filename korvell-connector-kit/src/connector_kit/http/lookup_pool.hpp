// LookupPool: the blocking threads on which one transport looks host names
// up, so that a caller can stop waiting (time-out, cancellation) while the
// look-up itself cannot be interrupted. Threads are created on demand, at
// most 512, and an idle one ends after a while; a look-up that outlives its
// caller (or the pool) finishes on its own and its answer is dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "connector_kit/http/cancellation_token.hpp"
#include "connector_kit/http/network_policy.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxLookupThreads = 512;

class LookupPool {
 public:
  struct Outcome {
    enum class Kind { Done, TimedOut, Cancelled };
    Kind kind = Kind::Done;
    std::expected<std::vector<model::IpAddress>, std::string> addresses;  // set when Done
  };

  LookupPool();
  ~LookupPool();
  LookupPool(const LookupPool&) = delete;
  LookupPool& operator=(const LookupPool&) = delete;

  // Runs resolver(host) on a pool thread and waits until it answers, `until`
  // passes or the token is cancelled, whichever comes first.
  Outcome resolve(const HostResolver& resolver, const std::string& host, std::chrono::steady_clock::time_point until,
                  const CancellationToken& token);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace korvell::connector_kit
