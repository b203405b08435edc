// The values of one result row of an interface aggregate query. A row holds
// its keys first (the group key, then the series key when the block has one)
// and then one column per metric. Keys become optional texts, metrics
// optional numbers; a value of an unexpected type never fails, it becomes no
// key or no number. Only a column that cannot be read fails the row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Statement;

struct SqlBlob {
  std::vector<std::uint8_t> bytes;
  bool operator==(const SqlBlob&) const = default;
};
// NULL, INTEGER, REAL, TEXT (UTF-8) or BLOB, as read from a result column.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

// Columns [first, end) of the current row, in order; StorageFailed for the
// first column that cannot be read (an index past the row, text that is not UTF-8).
Result<std::vector<SqlValue>> read_result_row_values(Statement& row, int first, int end);

// Booleans ("t" / "f") only for INTEGER values with the marker set; whole
// REALs below 1e15 in magnitude as integers, other REALs in their shortest
// plain decimal form ("inf", "-inf" for the infinities); NULL and BLOB: none.
std::optional<std::string> aggregate_key_text(const SqlValue& value, bool boolean_marker);

// Consumes the row's key columns from the front, one per call.
class AggregateKeyReader {
 public:
  AggregateKeyReader(std::span<const SqlValue> values, std::span<const bool> boolean_markers)
      : values_(values), markers_(boolean_markers) {}
  // The next key; none when the values or the markers are used up (or the
  // value has no key text).
  std::optional<std::string> next_aggregate_key();
  // The values after the consumed keys: the metric columns.
  std::span<const SqlValue> remaining() const { return values_.subspan(next_); }

 private:
  std::span<const SqlValue> values_;
  std::span<const bool> markers_;
  std::size_t next_ = 0;
};

// One entry per value, in order: INTEGER as a double, a finite REAL as is,
// everything else none.
std::vector<std::optional<double>> aggregate_metric_values(std::span<const SqlValue> values);

}  // namespace korvell::storage
