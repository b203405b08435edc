#include "storage/database/sql_functions/formula_sql_functions.hpp"

#include <date/tz.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "formula/catalogue.hpp"
#include "formula/functions/date_values.hpp"
#include "model/date_time.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "storage/database/sql_functions/formula_rule_functions.hpp"
#include "storage/database/sql_functions/formula_sql_values.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaValue;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDateParts = {{
    {"year", "YEAR"},
    {"month", "MONTH"},
    {"day", "DAY"},
    {"quarter", "QUARTER"},
    {"week", "WEEK"},
}};

// The catalogue function that a call of `function` with this second argument runs.
std::optional<std::string_view> catalogue_name(std::string_view function, std::string_view argument) {
  if (function == formula::kSqlDateTruncFunction) return "DATETRUNC";
  if (function == formula::kSqlPeriodFunction) return "PERIOD";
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
  const std::size_t count = *function == formula::kSqlDatePartFunction ? 1 : 2;
  auto value = formula::call_formula_function(*row, *name, formula::FormulaArgs(args.data(), count));
  if (!value) return sqlite3_result_null(ctx);
  set_result(ctx, *value);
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
  for (std::string_view name :
       {formula::kSqlDatePartFunction, formula::kSqlDateTruncFunction, formula::kSqlPeriodFunction}) {
    if (auto ok = register_named(db, name); !ok) return ok;
  }
  return register_formula_rule_functions(db);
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
