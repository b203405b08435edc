#include "query/aggregate/time_buckets.hpp"

#include <fmt/format.h>

#include "formula/formula_checks.hpp"
#include "model/date_time.hpp"

namespace korvell::query {

using model::ModelError;

model::ModelResult<model::FieldType> time_bucket_field(const model::FieldDef& field,
                                                       std::span<const model::FieldDef> fields) {
  if (field.type.kind() == model::FieldTypeKind::Date) return field.type;
  if (field.type.kind() == model::FieldTypeKind::Formula) {
    auto kind = formula::formula_result_kind(field, fields);
    if (kind && (*kind == formula::ExprKind::Date || *kind == formula::ExprKind::DateTime)) {
      model::FieldType::Date date;
      date.options.include_time = *kind == formula::ExprKind::DateTime;
      return model::FieldType(date);
    }
  }
  return std::unexpected(ModelError::invalid_value("time bucket field"));
}

bool is_time_bucket_field(std::span<const model::FieldDef> fields, const model::FieldDef& field) {
  return time_bucket_field(field, fields).has_value();
}

std::string time_bucket_label(std::string_view key, contract::TimeBucket bucket) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto digits = [&](std::size_t from, std::size_t n) -> int {
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (key[i] < '0' || key[i] > '9') return -1;
      v = v * 10 + (key[i] - '0');
    }
    return v;
  };
  if (key.size() < 10 || key[4] != '-' || key[7] != '-') return std::string(key);
  const int year = digits(0, 4);
  const int month = digits(5, 2);
  const int day = digits(8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 ||
      day > static_cast<int>(model::days_in_month(year, static_cast<unsigned>(month)))) {
    return std::string(key);
  }
  const std::string_view name = kMonths[month - 1];
  switch (bucket) {
    case contract::TimeBucket::Day:
      return fmt::format("{} {}", name, day);
    case contract::TimeBucket::Week:
      return fmt::format("Week of {} {}", name, day);
    case contract::TimeBucket::Month:
      return fmt::format("{} {}", name, year);
    case contract::TimeBucket::Quarter:
      return fmt::format("Q{} {}", (month - 1) / 3 + 1, year);
    case contract::TimeBucket::Year:
      return fmt::format("{}", year);
  }
  return std::string(key);
}

}  // namespace korvell::query
