#include "storage/tables/reads/aggregate_result_values.hpp"

#include <sqlite3.h>

#include <cmath>

#include "model/cell_value.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {
namespace {

// Whole REALs at or beyond this magnitude keep their float text.
constexpr double kWholeKeyLimit = 1e15;

std::string real_key_text(double d) {
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  if (std::isnan(d)) return "NaN";
  if (d == std::trunc(d) && std::fabs(d) < kWholeKeyLimit) return std::to_string(static_cast<std::int64_t>(d));
  return model::value_to_text(model::CellValue::number(d));
}

}  // namespace

Result<std::vector<SqlValue>> read_result_row_values(Statement& row, int first, int end) {
  std::vector<SqlValue> values;
  const int columns = sqlite3_column_count(row.handle());
  for (int i = first; i < end; ++i) {
    if (i < 0 || i >= columns) return storage_failed();
    switch (row.column_type(i)) {
      case SQLITE_NULL:
        values.emplace_back(std::monostate{});
        break;
      case SQLITE_INTEGER:
        values.emplace_back(row.column_int64(i));
        break;
      case SQLITE_FLOAT:
        values.emplace_back(row.column_double(i));
        break;
      case SQLITE_TEXT: {
        std::string text = row.column_text(i);
        if (!platform::unicode::is_valid_utf8(text)) return storage_failed();
        values.emplace_back(std::move(text));
        break;
      }
      default:
        values.emplace_back(SqlBlob{row.column_blob(i)});
        break;
    }
  }
  return values;
}

std::optional<std::string> aggregate_key_text(const SqlValue& value, bool boolean_marker) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    if (boolean_marker) return std::string(*i != 0 ? "t" : "f");
    return std::to_string(*i);
  }
  if (const auto* d = std::get_if<double>(&value)) return real_key_text(*d);
  if (const auto* t = std::get_if<std::string>(&value)) return *t;
  return std::nullopt;
}

std::optional<std::string> AggregateKeyReader::next_aggregate_key() {
  if (next_ >= values_.size() || next_ >= markers_.size()) return std::nullopt;
  const std::size_t i = next_++;
  return aggregate_key_text(values_[i], markers_[i]);
}

std::vector<std::optional<double>> aggregate_metric_values(std::span<const SqlValue> values) {
  std::vector<std::optional<double>> metrics;
  metrics.reserve(values.size());
  for (const auto& v : values) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
      metrics.emplace_back(static_cast<double>(*i));
    } else if (const auto* d = std::get_if<double>(&v); d != nullptr && std::isfinite(*d)) {
      metrics.emplace_back(*d);
    } else {
      metrics.emplace_back(std::nullopt);
    }
  }
  return metrics;
}

}  // namespace korvell::storage
