#include "model/attribution/attribution.hpp"

#include "model/attribution/clock.hpp"
#include "model/identifier.hpp"

namespace korvell::model {

namespace {

thread_local std::optional<Attribution> t_current;

std::int64_t now_or_zero() {
  auto now = now_utc_ms();
  return now ? *now : 0;
}

}  // namespace

std::string_view AttributionChannel::commit_source() const {
  switch (v_.index()) {
    case 1:
      return "agent";
    case 2:
      return "api";
    case 3:
      return "mcp";
    case 6:
      return "cloud_worker";
    default:
      return "desktop";
  }
}

Attribution new_attribution(std::optional<std::string_view> actor, AttributionChannel channel) {
  Attribution out;
  out.actor = actor && is_valid_identifier(*actor) ? std::string(*actor) : std::string(kLocalActor);
  out.channel = std::move(channel);
  out.at_utc_ms = now_or_zero();
  return out;
}

Attribution current_attribution() {
  if (t_current) return *t_current;
  return Attribution{std::string(kLocalActor), AttributionChannel::Unscoped{}, now_or_zero()};
}

AttributionScope::AttributionScope(Attribution attribution) : previous_(std::move(t_current)) {
  t_current = std::move(attribution);
}

AttributionScope::~AttributionScope() { t_current = std::move(previous_); }

}  // namespace korvell::model
