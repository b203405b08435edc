// Whether a column belongs to a waterfall, from a fresh detection over the
// table's current fields (nothing cached). Waterfall columns are changed
// through "Edit waterfall" only; the sidebar shows a note on each step.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "connector_kit/waterfall_detection.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::string_view kWaterfallColumnMessage =
    "this column belongs to a waterfall: change it with Edit waterfall";

// The first waterfall that has the field among its steps; a merged column is
// no step.
std::optional<Waterfall> waterfall_of_field(std::span<const model::FieldDef> fields, std::string_view field_id);

// InvalidArgument "field_id" for a step or merged column of any waterfall.
model::ModelResult<void> ensure_not_waterfall_column(std::span<const model::FieldDef> fields,
                                                     std::string_view field_id);

// A tri-state flag: 0 false, 1 true, 2 undecided. An undecided flag becomes 1
// for a waterfall step; decided flags stay.
std::uint8_t resolve_waterfall_step_flag(std::span<const model::FieldDef> fields, std::string_view field_id,
                                         std::uint8_t flag);

std::optional<std::string> waterfall_step_note(std::span<const model::FieldDef> fields, std::string_view field_id);

}  // namespace korvell::connector_kit
