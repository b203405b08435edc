// Auto-run: chosen enrichment columns run by themselves on new records,
// within limits per batch and per day. The local grant storage and the cloud
// client share the check of the limits and the reading of a grant's state.
//
// Limits (the cloud body's member names and the grant's columns):
//   view_id                1-64 bytes of [A-Za-z0-9_]
//   field_ids              each as view_id, no repeats, min (caller's) to 60 entries
//   max_rows_per_batch     1-100
//   max_credits_per_batch  <= 10000000
//   max_rows_per_day       max_rows_per_batch ..= 1000000
//   max_credits_per_day    max_credits_per_batch ..= 100000000
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/model_error.hpp"

namespace korvell::connector_kit {

struct AutoRunLimits {
  std::string view_id;
  std::vector<std::string> field_ids;
  std::uint32_t max_rows_per_batch = 0;
  std::uint32_t max_credits_per_batch = 0;
  std::uint32_t max_rows_per_day = 0;
  std::uint32_t max_credits_per_day = 0;
  bool operator==(const AutoRunLimits&) const = default;
};

inline constexpr std::size_t kCloudMinAutoRunFields = 1;
inline constexpr std::size_t kLocalMinAutoRunFields = 0;

// InvalidValue "auto-run policy" for any broken rule; which one is not told.
model::ModelResult<void> check_auto_run_limits(const AutoRunLimits& limits, std::size_t min_field_count);

// The state of a table's auto-run grant. Stored as "active", "disabled",
// "expired", "backlog_exceeded", "configuration_changed",
// "paused_until_reset" or "refused" (the only one with a reason).
struct AutoRunState {
  enum class Kind : std::uint8_t {
    Active,
    Disabled,
    Expired,
    BacklogExceeded,
    ConfigurationChanged,
    PausedUntilReset,
    Refused,
  };
  Kind kind = Kind::Active;
  std::string reason;  // Refused only
  bool operator==(const AutoRunState&) const = default;
};

std::string_view auto_run_state_text(AutoRunState::Kind kind);
// None for any text outside the vocabulary, for "refused" without a reason
// and for a reason given with another state.
std::optional<AutoRunState> parse_auto_run_state(std::string_view state, const std::optional<std::string>& reason);

}  // namespace korvell::connector_kit
