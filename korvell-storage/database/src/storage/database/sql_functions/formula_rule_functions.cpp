#include "storage/database/sql_functions/formula_rule_functions.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula/catalogue.hpp"
#include "formula/compute/formula_plan.hpp"
#include "formula/evaluator.hpp"
#include "formula/sql_rule_functions.hpp"
#include "storage/database/sql_functions/formula_sql_values.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaValue;
using formula::SqlValueKind;

// The most values a rule function takes.
constexpr int kMaxValues = 2;
static_assert(std::ranges::all_of(formula::kSqlRuleFunctions,
                                  [](const formula::SqlRuleFunction& f) { return f.arg_count <= kMaxValues; }));

// The arguments of a call as formula values: `values` SQL values, followed by
// no kind words or one per value. An enrichment error cell reads as blank
// unless `keep_error_cells`. False when the statement was stopped.
bool read_values(sqlite3_context* ctx, int argc, sqlite3_value** argv, int values, bool keep_error_cells,
                 std::array<FormulaValue, kMaxValues>& out) {
  const bool with_kinds = argc == 2 * values;
  for (int i = 0; i < values; ++i) {
    SqlValueKind kind = SqlValueKind::Mixed;
    if (with_kinds && sqlite3_value_type(argv[values + i]) == SQLITE_TEXT) {
      if (auto word = read_text(argv[values + i])) kind = formula::sql_kind_of_word(*word);
    }
    auto value = read_formula_value(argv[i], kind);
    if (!value) {
      fail_argument(ctx, i, argv[i]);
      return false;
    }
    if (!keep_error_cells && formula::is_enrichment_error_cell(*value)) *value = FormulaValue::null();
    out[static_cast<std::size_t>(i)] = std::move(*value);
  }
  return true;
}

void text_form_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::array<FormulaValue, kMaxValues> values;
  if (!read_values(ctx, argc, argv, 1, false, values)) return;
  const std::string text = formula::formula_text_form(values[0]);
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void nonblank_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::array<FormulaValue, kMaxValues> values;
  if (!read_values(ctx, argc, argv, 1, false, values)) return;
  if (formula::is_formula_blank(values[0])) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, argv[0]);
}

// Runs the catalogue row named by the registration on the arguments.
void rule_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* function = static_cast<const formula::SqlRuleFunction*>(sqlite3_user_data(ctx));
  const formula::FormulaFunctionSpec* row = formula::find_formula_function(function->catalogue_name);
  if (row == nullptr) return sqlite3_result_null(ctx);
  std::array<FormulaValue, kMaxValues> values;
  if (!read_values(ctx, argc, argv, function->arg_count, formula::receives_error_cells(row), values)) return;
  auto result = formula::call_formula_function(
      *row, function->catalogue_name,
      formula::FormulaArgs(values.data(), static_cast<std::size_t>(function->arg_count)));
  if (!result) return sqlite3_result_null(ctx);
  set_result(ctx, *result);
}

using Choices = std::vector<model::SelectChoice>;

// korvell_choice_name and korvell_choice_names; the choices, a statement
// constant, are read once per statement.
template <bool Multiple>
void choice_names_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2) return sqlite3_result_null(ctx);
  std::optional<Choices> read;
  const auto* choices = static_cast<const Choices*>(sqlite3_get_auxdata(ctx, 1));
  if (choices == nullptr) {
    auto text = sqlite3_value_type(argv[1]) == SQLITE_TEXT ? read_text(argv[1]) : std::nullopt;
    if (text) read = formula::read_select_choices_argument(*text);
    if (!read) return fail_argument(ctx, 1, argv[1]);
    choices = &*read;
  }
  FormulaValue cell;
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
    auto text = read_text(argv[0]);
    if (!text) return fail_argument(ctx, 0, argv[0]);
    cell = Multiple ? FormulaValue::json(std::string(*text)) : FormulaValue::text(std::string(*text));
  }
  set_result(ctx, formula::select_cell_value(*choices, Multiple, cell));
  // SQLite may drop the choices at once, so they are handed over last.
  if (read) {
    sqlite3_set_auxdata(ctx, 1, new Choices(std::move(*read)), [](void* p) { delete static_cast<Choices*>(p); });
  }
}

using Callback = void (*)(sqlite3_context*, int, sqlite3_value**);

Result<void> register_function(sqlite3* db, std::string_view name, int argc, void* user_data, Callback callback) {
  if (sqlite3_create_function_v2(db, std::string(name).c_str(), argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, user_data,
                                 callback, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return storage_failed();
  }
  return {};
}

}  // namespace

Result<void> register_formula_rule_functions(sqlite3* db) {
  for (const auto& [name, callback] :
       {std::pair<std::string_view, Callback>{formula::kSqlTextFormFunction, text_form_function},
        std::pair<std::string_view, Callback>{formula::kSqlNonBlankFunction, nonblank_function}}) {
    for (int argc : {1, 2}) {
      if (auto ok = register_function(db, name, argc, nullptr, callback); !ok) return ok;
    }
  }
  for (const auto& function : formula::kSqlRuleFunctions) {
    // The rows of the table live as long as the program, so SQLite owns nothing.
    auto* user_data = const_cast<formula::SqlRuleFunction*>(&function);
    for (int argc : {function.arg_count, 2 * function.arg_count}) {
      if (auto ok = register_function(db, function.sql_name, argc, user_data, rule_function); !ok) return ok;
    }
  }
  if (auto ok = register_function(db, formula::kSqlChoiceNameFunction, 2, nullptr, choice_names_function<false>); !ok) {
    return ok;
  }
  return register_function(db, formula::kSqlChoiceNamesFunction, 2, nullptr, choice_names_function<true>);
}

}  // namespace korvell::storage
