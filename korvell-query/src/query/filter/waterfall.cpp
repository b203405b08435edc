#include "query/filter/waterfall.hpp"

#include "connector_kit/waterfall_detection.hpp"
#include "connector_kit/waterfall_texts.hpp"

namespace korvell::query {

std::vector<Waterfall> detect_waterfalls(std::span<const model::FieldDef> fields) {
  std::vector<Waterfall> out;
  for (auto& detected : connector_kit::detect_waterfalls(fields)) {
    Waterfall w;
    w.merged_field_id = std::move(detected.merged_field_id);
    w.step_field_ids = std::move(detected.step_field_ids);
    w.capability = static_cast<std::uint8_t>(detected.capability);
    for (const auto& accepts : detected.step_accepts) {
      auto& codes = w.found_codes.emplace_back();
      for (auto c : accepts) codes.push_back(static_cast<std::uint8_t>(c));
    }
    out.push_back(std::move(w));
  }
  return out;
}

const Waterfall* waterfall_of_merged(std::span<const Waterfall> waterfalls, std::string_view field_id) {
  for (const auto& w : waterfalls) {
    if (w.merged_field_id == field_id) return &w;
  }
  return nullptr;
}

std::string_view outcome_name(std::uint8_t code) {
  const auto all = connector_kit::all_outcome_classes();
  return code < all.size() ? connector_kit::outcome_class_name(all[code]) : std::string_view();
}

std::string_view capability_result_key(std::uint8_t capability) {
  if (capability > static_cast<std::uint8_t>(connector_kit::ResultCapability::ListImport)) return "value";
  return connector_kit::capability_value_key(static_cast<connector_kit::ResultCapability>(capability));
}

}  // namespace korvell::query
