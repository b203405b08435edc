#include "storage/sql_functions/formula_sql_functions.hpp"

#include <date/tz.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "formula/catalogue.hpp"
#include "formula/functions/argument_text.hpp"
#include "formula/functions/date_values.hpp"
#include "formula/sql_rule_functions.hpp"
#include "model/date_time.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/sqlite/connection.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaValue;

// Dates at or beyond this magnitude do not come from a whole REAL.
constexpr double kMaxRealDate = 1e15;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDateParts = {{
    {"year", "YEAR"},
    {"month", "MONTH"},
    {"day", "DAY"},
    {"quarter", "QUARTER"},
    {"week", "WEEK"},
}};

// Stops the statement with a function constraint failure naming the argument.
void fail_argument(sqlite3_context* ctx, int index, sqlite3_value* value) {
  static constexpr std::array<const char*, 6> kTypeNames = {"?", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
  const int type = sqlite3_value_type(value);
  const std::string message =
      "invalid argument " + std::to_string(index) + " of type " + kTypeNames[type >= 1 && type <= 5 ? type : 0];
  sqlite3_result_error(ctx, message.c_str(), -1);
  sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_FUNCTION);
}

// The text of a TEXT argument, or none when its bytes are not UTF-8.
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

void set_result(sqlite3_context* ctx, const FormulaValue& value) {
  if (const auto* ms = value.if_date()) return sqlite3_result_int64(ctx, *ms);
  if (const auto* n = value.if_number()) return sqlite3_result_double(ctx, *n);
  if (const auto* b = value.if_boolean()) return sqlite3_result_int(ctx, *b ? 1 : 0);
  if (const auto* t = value.if_text()) {
    return sqlite3_result_text(ctx, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
  }
  sqlite3_result_null(ctx);
}

// The catalogue function that a call of `function` with this second argument runs.
std::optional<std::string_view> catalogue_name(std::string_view function, std::string_view argument) {
  if (function == kDateTruncFunction) return "DATETRUNC";
  if (function == kPeriodFunction) return "PERIOD";
  for (const auto& [part, name] : kDateParts) {
    if (part == argument) return name;
  }
  return std::nullopt;
}

void formula_sql_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2) return sqlite3_result_null(ctx);
  const auto* function = static_cast<const std::string*>(sqlite3_user_data(ctx));
  const auto date = read_date(argv[0]);
  if (!date) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return sqlite3_result_null(ctx);
  const auto argument = read_text(argv[1]);
  if (!argument) return fail_argument(ctx, 1, argv[1]);
  const auto name = catalogue_name(*function, *argument);
  if (!name) return sqlite3_result_null(ctx);
  const formula::FormulaFunctionSpec* row = formula::find_formula_function(*name);
  if (row == nullptr) return sqlite3_result_null(ctx);
  std::array<FormulaValue, 2> args = {FormulaValue::date(*date), FormulaValue::text(std::string(*argument))};
  const std::size_t count = *function == kDatePartFunction ? 1 : 2;
  auto value = formula::call_formula_function(*row, *name, formula::FormulaArgs(args.data(), count));
  if (!value) return sqlite3_result_null(ctx);
  set_result(ctx, *value);
}

// An SQL value as formulas read it; none when a TEXT is not UTF-8.
std::optional<FormulaValue> read_formula_value(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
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

void text_form_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 1) return sqlite3_result_null(ctx);
  auto value = read_formula_value(argv[0]);
  if (!value) return fail_argument(ctx, 0, argv[0]);
  const std::string text = formula::formula_text_form(*value);
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void nonblank_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 1) return sqlite3_result_null(ctx);
  auto value = read_formula_value(argv[0]);
  if (!value) return fail_argument(ctx, 0, argv[0]);
  if (formula::is_formula_blank(*value)) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, argv[0]);
}

// Runs the catalogue row named by the registration on the arguments.
void rule_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* function = static_cast<const formula::SqlRuleFunction*>(sqlite3_user_data(ctx));
  if (argc != function->arg_count) return sqlite3_result_null(ctx);
  std::array<FormulaValue, 2> args;
  for (int i = 0; i < argc; ++i) {
    auto value = read_formula_value(argv[i]);
    if (!value) return fail_argument(ctx, i, argv[i]);
    args[static_cast<std::size_t>(i)] = std::move(*value);
  }
  const formula::FormulaFunctionSpec* row = formula::find_formula_function(function->catalogue_name);
  if (row == nullptr) return sqlite3_result_null(ctx);
  auto result = formula::call_formula_function(*row, function->catalogue_name,
                                               formula::FormulaArgs(args.data(), static_cast<std::size_t>(argc)));
  if (!result) return sqlite3_result_null(ctx);
  set_result(ctx, *result);
}

void wall_ms_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2) return sqlite3_result_null(ctx);
  const int instant_type = sqlite3_value_type(argv[0]);
  if (instant_type == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (instant_type != SQLITE_INTEGER) return fail_argument(ctx, 0, argv[0]);
  const std::int64_t instant = sqlite3_value_int64(argv[0]);
  if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return fail_argument(ctx, 1, argv[1]);
  const auto zone_name = read_text(argv[1]);
  if (!zone_name) return fail_argument(ctx, 1, argv[1]);
  if (instant < formula::kMinDateMs || instant > formula::kMaxDateMs) return sqlite3_result_null(ctx);
  std::int64_t offset_ms = 0;
  if (!platform::unicode::ascii_iequal(*zone_name, "UTC")) {
    const date::time_zone* zone = model::find_time_zone(*zone_name);
    if (zone == nullptr) return sqlite3_result_null(ctx);
    const date::sys_time<std::chrono::milliseconds> at{std::chrono::milliseconds(instant)};
    offset_ms = zone->get_info(at).offset.count() * 1000;
  }
  sqlite3_result_int64(ctx, instant + offset_ms);
}

Result<void> register_named(sqlite3* db, std::string_view name) {
  auto* user_data = new std::string(name);
  // SQLite calls the destructor itself when the registration fails.
  const int rc = sqlite3_create_function_v2(db, user_data->c_str(), 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, user_data,
                                            formula_sql_function, nullptr, nullptr,
                                            [](void* p) { delete static_cast<std::string*>(p); });
  if (rc != SQLITE_OK) return storage_failed();
  return {};
}

}  // namespace

Result<void> register_formula_sql_functions(sqlite3* db) {
  for (std::string_view name : {kDatePartFunction, kDateTruncFunction, kPeriodFunction}) {
    if (auto ok = register_named(db, name); !ok) return ok;
  }
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  using Callback = void (*)(sqlite3_context*, int, sqlite3_value**);
  for (const auto& [name, callback] :
       {std::pair<std::string_view, Callback>{formula::kSqlTextFormFunction, text_form_function},
        std::pair<std::string_view, Callback>{formula::kSqlNonBlankFunction, nonblank_function}}) {
    if (sqlite3_create_function_v2(db, std::string(name).c_str(), 1, kFlags, nullptr, callback, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
      return storage_failed();
    }
  }
  for (const auto& function : formula::kSqlRuleFunctions) {
    // The rows of the table live as long as the program, so SQLite owns nothing.
    auto* user_data = const_cast<formula::SqlRuleFunction*>(&function);
    if (sqlite3_create_function_v2(db, std::string(function.sql_name).c_str(), function.arg_count, kFlags, user_data,
                                   rule_function, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return storage_failed();
    }
  }
  return {};
}

Result<void> register_formula_sql_functions(Connection& connection) {
  return register_formula_sql_functions(connection.handle());
}

Result<void> register_wall_clock_function(sqlite3* db) {
  const int rc =
      sqlite3_create_function_v2(db, std::string(kWallClockFunction).c_str(), 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 nullptr, wall_ms_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return storage_failed();
  return {};
}

Result<void> register_wall_clock_function(Connection& connection) {
  return register_wall_clock_function(connection.handle());
}

}  // namespace korvell::storage
