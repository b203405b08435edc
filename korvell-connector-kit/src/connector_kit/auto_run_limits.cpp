#include "connector_kit/auto_run_limits.hpp"

#include <algorithm>
#include <array>

namespace korvell::connector_kit {

namespace {

constexpr std::size_t kMaxAutoRunIdBytes = 64;
constexpr std::size_t kMaxAutoRunFields = 60;
constexpr std::uint32_t kMaxRowsPerBatch = 100;
constexpr std::uint32_t kMaxCreditsPerBatch = 10'000'000;
constexpr std::uint32_t kMaxRowsPerDay = 1'000'000;
constexpr std::uint32_t kMaxCreditsPerDay = 100'000'000;

constexpr std::array<std::string_view, 7> kStateTexts = {
    "active", "disabled", "expired", "backlog_exceeded", "configuration_changed", "paused_until_reset", "refused",
};

bool is_auto_run_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxAutoRunIdBytes && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool limits_hold(const AutoRunLimits& l, std::size_t min_field_count) {
  if (!is_auto_run_id(l.view_id)) return false;
  if (l.field_ids.size() < min_field_count || l.field_ids.size() > kMaxAutoRunFields) return false;
  for (std::size_t i = 0; i < l.field_ids.size(); ++i) {
    if (!is_auto_run_id(l.field_ids[i])) return false;
    if (std::find(l.field_ids.begin(), l.field_ids.begin() + static_cast<std::ptrdiff_t>(i), l.field_ids[i]) !=
        l.field_ids.begin() + static_cast<std::ptrdiff_t>(i)) {
      return false;
    }
  }
  return l.max_rows_per_batch >= 1 && l.max_rows_per_batch <= kMaxRowsPerBatch &&
         l.max_credits_per_batch <= kMaxCreditsPerBatch && l.max_rows_per_day >= l.max_rows_per_batch &&
         l.max_rows_per_day <= kMaxRowsPerDay && l.max_credits_per_day >= l.max_credits_per_batch &&
         l.max_credits_per_day <= kMaxCreditsPerDay;
}

}  // namespace

model::ModelResult<void> check_auto_run_limits(const AutoRunLimits& limits, std::size_t min_field_count) {
  if (!limits_hold(limits, min_field_count))
    return std::unexpected(model::ModelError::invalid_value("auto-run policy"));
  return {};
}

std::string_view auto_run_state_text(AutoRunState::Kind kind) { return kStateTexts[static_cast<std::size_t>(kind)]; }

std::optional<AutoRunState> parse_auto_run_state(std::string_view state, const std::optional<std::string>& reason) {
  const bool refused = state == auto_run_state_text(AutoRunState::Kind::Refused);
  if (refused != reason.has_value()) return std::nullopt;
  if (refused) return AutoRunState{AutoRunState::Kind::Refused, *reason};
  for (std::size_t i = 0; i + 1 < kStateTexts.size(); ++i) {
    if (kStateTexts[i] == state) return AutoRunState{static_cast<AutoRunState::Kind>(i), {}};
  }
  return std::nullopt;
}

}  // namespace korvell::connector_kit
