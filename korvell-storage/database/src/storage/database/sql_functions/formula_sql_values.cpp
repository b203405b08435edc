#include "storage/database/sql_functions/formula_sql_values.hpp"

#include <array>
#include <cmath>
#include <string>

#include "platform/unicode/utf8.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaValue;
using formula::SqlValueKind;

// Dates at or beyond this magnitude do not come from a whole REAL.
constexpr double kMaxRealDate = 1e15;

}  // namespace

void fail_argument(sqlite3_context* ctx, int index, sqlite3_value* value) {
  static constexpr std::array<const char*, 6> kTypeNames = {"?", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
  const int type = sqlite3_value_type(value);
  const std::string message =
      "invalid argument " + std::to_string(index) + " of type " + kTypeNames[type >= 1 && type <= 5 ? type : 0];
  sqlite3_result_error(ctx, message.c_str(), -1);
  sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_FUNCTION);
}

std::optional<std::string_view> read_text(sqlite3_value* value) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const std::string_view text(bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
  if (!platform::unicode::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::int64_t> read_date(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return sqlite3_value_int64(value);
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(value);
      if (std::fabs(d) < kMaxRealDate && d == std::trunc(d)) return static_cast<std::int64_t>(d);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<FormulaValue> read_formula_value(sqlite3_value* value, SqlValueKind kind) {
  const int type = sqlite3_value_type(value);
  switch (kind) {
    case SqlValueKind::Boolean:
      if (type == SQLITE_INTEGER) return FormulaValue::boolean(sqlite3_value_int64(value) != 0);
      if (type == SQLITE_FLOAT) return FormulaValue::boolean(sqlite3_value_double(value) != 0);
      break;
    case SqlValueKind::Date:
      if (auto ms = read_date(value)) return FormulaValue::date(*ms);
      break;
    case SqlValueKind::Json:
      if (type == SQLITE_TEXT) {
        auto text = read_text(value);
        if (!text) return std::nullopt;
        return FormulaValue::json(std::string(*text));
      }
      break;
    default:
      break;
  }
  switch (type) {
    case SQLITE_INTEGER:
      return FormulaValue::number(static_cast<double>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
      return FormulaValue::number(sqlite3_value_double(value));
    case SQLITE_TEXT: {
      auto text = read_text(value);
      if (!text) return std::nullopt;
      return FormulaValue::text(std::string(*text));
    }
    default:
      return FormulaValue::null();
  }
}

void set_result(sqlite3_context* ctx, const FormulaValue& value) {
  if (const auto* ms = value.if_date()) return sqlite3_result_int64(ctx, *ms);
  if (const auto* n = value.if_number()) return sqlite3_result_double(ctx, *n);
  if (const auto* b = value.if_boolean()) return sqlite3_result_int(ctx, *b ? 1 : 0);
  if (const std::string* t = value.if_text_or_json()) {
    return sqlite3_result_text(ctx, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
  }
  sqlite3_result_null(ctx);
}

}  // namespace korvell::storage
