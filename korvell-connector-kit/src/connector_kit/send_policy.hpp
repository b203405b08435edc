// How long to wait before talking to a provider again, and how one attempt
// is judged. Pure functions: no state, no clock (callers pass the time), no
// failures beyond "no value".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "model/model_error.hpp"

namespace korvell::connector_kit {

// A Retry-After or reset header value: whole seconds (saturating), or an
// HTTP date in any of its three forms, as the delay from now (0 when past).
std::optional<std::uint64_t> retry_after_ms(std::string_view header, std::int64_t now_ms);

// "I" or "I.F" in units of `unit_ms`, the fraction (first nine digits) rounded
// up to a whole millisecond, saturating: ("1.5", 1000) is 1500.
std::optional<std::uint64_t> scale_decimal(std::string_view text, std::uint64_t unit_ms);

// The outcome of one provider attempt.
struct StatusOutcome {
  std::uint16_t status = 0;
  bool operator==(const StatusOutcome&) const = default;
};
// A failure without an HTTP status that says whether it may be repeated.
struct FlaggedOutcome {
  bool flag = false;
  bool operator==(const FlaggedOutcome&) const = default;
};
using AttemptOutcome = std::variant<StatusOutcome, FlaggedOutcome, model::ModelError>;

// The decisions, numbered 0 to 5 in this order.
struct AttemptSucceeded {
  std::uint16_t status = 0;
  bool operator==(const AttemptSucceeded&) const = default;
};
struct AttemptRateLimited {
  std::uint16_t status = 0;
  bool operator==(const AttemptRateLimited&) const = default;
};
struct AttemptOther {
  model::ModelError outcome;
  bool operator==(const AttemptOther&) const = default;
};
struct AttemptRetry {
  std::uint64_t delay_ms = 0;
  bool operator==(const AttemptRetry&) const = default;
};
struct AttemptFailed {
  bool flag = false;  // true for a server error (5xx) or a flagged failure
  bool operator==(const AttemptFailed&) const = default;
};
struct AttemptCredentialRejected {
  std::uint16_t status = 0;
  bool operator==(const AttemptCredentialRejected&) const = default;
};
using AttemptDecision = std::variant<AttemptSucceeded, AttemptRateLimited, AttemptOther, AttemptRetry, AttemptFailed,
                                     AttemptCredentialRejected>;

// Attempts beyond this number (counted from 0) are not retried.
inline constexpr std::uint32_t kLastRetriedAttempt = 2;

// 2xx succeeded; 429 rate limited; 401 and 403 reject the credential (402
// asks for payment and is an ordinary failure); 408 and 5xx are retried up to
// attempt 2 after random mod (1000 * 2^attempt + 1) ms; everything else fails.
AttemptDecision classify_provider_attempt(const AttemptOutcome& outcome, std::uint32_t attempt, std::uint64_t random);

// A rate-limit reset header as a delay: an RFC 3339 moment with an offset
// (any text holding "T"), a number of seconds or a Unix time in seconds, or a
// run of number-and-unit pairs ("1m30s", "250ms"; units h, m, s, ms).
std::optional<std::uint64_t> parse_reset_delay(std::string_view text, std::int64_t now_ms);

}  // namespace korvell::connector_kit
