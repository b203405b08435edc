#include "filter/waterfall.hpp"

#include <array>

namespace korvell::query {

namespace {
constexpr std::array<std::string_view, 13> kOutcomeNames = {
    "valid", "catch_all", "unknown", "not_found", "invalid", "error", "found",
    "created", "updated", "removed", "accepted", "already_exists", "rejected"};
}

std::vector<Waterfall> detect_waterfalls(std::span<const formula::FieldDef>) { return {}; }

const Waterfall* waterfall_of_merged(std::span<const Waterfall> waterfalls, std::string_view field_id) {
  for (const auto& w : waterfalls) {
    if (w.merged_field_id == field_id) return &w;
  }
  return nullptr;
}

std::string_view outcome_name(std::uint8_t code) { return code < kOutcomeNames.size() ? kOutcomeNames[code] : ""; }

std::string_view capability_result_key(std::uint8_t capability) {
  switch (capability) {
    case 0: return "email";
    case 1: return "verdict";
    case 2: return "phone";
    default: return "value";
  }
}

}  // namespace korvell::query
