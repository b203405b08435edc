// Aggregate rows made ready for chart blocks, key figures and exports:
// groups in the order of their field's choices, choice ids replaced by
// choice names, and a palette slot (0..9) per group or series value that
// depends only on the value and its field, so the same values of the same
// field keep their colours across blocks and refreshes.
//
// palette_hash = 64-bit FNV-1a over the scope (field id, then its JSON path
// when it has one), one byte 0x1F, then the normalised key (the key, or
// "Empty" when absent, trimmed and lower-cased).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/aggregate_spec.hpp"
#include "model/field_def.hpp"
#include "model/select_config.hpp"
#include "query/aggregate/aggregate_rows.hpp"

namespace korvell::query {

inline constexpr std::uint8_t kPaletteSlots = 10;

std::optional<std::vector<model::SelectChoice>> field_choices(std::string_view field_id,
                                                              const std::optional<std::string>& json_path,
                                                              std::span<const model::FieldDef> fields);
AggregateResult shape_aggregate_rows(AggregateResult result, const contract::AggregateSpec& spec,
                                     std::span<const model::FieldDef> fields);
std::uint64_t palette_hash(std::string_view scope, std::string_view key);

enum class KeyColumn : std::uint8_t { Group, Series };
std::size_t count_distinct_keys(std::span<const AggregateRow> rows, KeyColumn which);

}  // namespace korvell::query
