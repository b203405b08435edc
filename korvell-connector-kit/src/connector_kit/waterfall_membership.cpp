#include "connector_kit/waterfall_membership.hpp"

#include <algorithm>

#include "connector_kit/waterfall_texts.hpp"

namespace korvell::connector_kit {

namespace {

constexpr std::uint8_t kUndecided = 2;

bool is_step(const Waterfall& waterfall, std::string_view field_id) {
  return std::ranges::find(waterfall.step_field_ids, field_id) != waterfall.step_field_ids.end();
}

}  // namespace

std::optional<Waterfall> waterfall_of_field(std::span<const model::FieldDef> fields, std::string_view field_id) {
  for (auto& waterfall : detect_waterfalls(fields)) {
    if (is_step(waterfall, field_id)) return std::move(waterfall);
  }
  return std::nullopt;
}

model::ModelResult<void> ensure_not_waterfall_column(std::span<const model::FieldDef> fields,
                                                     std::string_view field_id) {
  for (const auto& waterfall : detect_waterfalls(fields)) {
    if (waterfall.merged_field_id == field_id || is_step(waterfall, field_id)) {
      return std::unexpected(
          model::ModelError::InvalidArgument{std::string("field_id"), std::string(kWaterfallColumnMessage)});
    }
  }
  return {};
}

std::uint8_t resolve_waterfall_step_flag(std::span<const model::FieldDef> fields, std::string_view field_id,
                                         std::uint8_t flag) {
  if (flag != kUndecided) return flag;
  return waterfall_of_field(fields, field_id) ? 1 : kUndecided;
}

std::optional<std::string> waterfall_step_note(std::span<const model::FieldDef> fields, std::string_view field_id) {
  const auto waterfall = waterfall_of_field(fields, field_id);
  if (!waterfall) return std::nullopt;
  if (waterfall->step_field_ids.front() != field_id) return "Runs only for rows the earlier steps didn't answer.";
  return waterfall_run_condition(fields, waterfall->step_field_ids)
             ? "Runs first, on rows that pass the waterfall's run condition."
             : "Runs first, on every row.";
}

}  // namespace korvell::connector_kit
