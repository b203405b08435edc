// The rows of one interface aggregate as storage reads them and chart blocks
// show them: metric values, the group and series keys, a palette slot, and
// whether the row is a kept group or folds the groups or series values
// beyond the limits into "other".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvell::query {

enum class AggregateRowKind : std::uint8_t { OtherGroups = 0, OtherSeries = 1, OtherBoth = 2, Plain = 3 };

struct AggregateRow {
  std::vector<std::optional<double>> values;
  std::optional<std::string> group_key;
  std::optional<std::string> series_key;
  std::optional<std::uint8_t> palette_slot;  // 0..9
  AggregateRowKind kind = AggregateRowKind::Plain;
  bool operator==(const AggregateRow&) const = default;
};

struct AggregateResult {
  std::vector<AggregateRow> rows;
  bool groups_folded = false;  // without grouping: rows were cut at the limit
  bool series_folded = false;
  bool operator==(const AggregateResult&) const = default;
};

}  // namespace korvell::query
