// The contract between the catalogue and the function bodies.
//
// An evaluator receives its arguments already evaluated, left to right, with
// enrichment error cells already read as blank (except for ISBLANK, HAS_RUN,
// RUN_STATE, JSON_JOIN and JSON_COUNT), and a count within its row's range. It
// may move texts out of its arguments. It reads nothing but its arguments (the
// date functions also read the per-thread formula clock) and has no side
// effects.
//
// A SQL compiler receives one self-contained SQL expression per argument, with
// the kind of its value, and returns a self-contained SQL expression (a call,
// a parenthesised expression or an argument unchanged), or nothing when the
// call cannot be written in SQL for these arguments.
//
// Bodies are attached by name from the function files through the register_*
// functions below, which the catalogue calls once, on first use. A row without
// an attached evaluator fails at evaluation with the unknown-function error; a
// row without a SQL compiler cannot be translated.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formula/eval_error.hpp"
#include "formula/sql_value_kind.hpp"
#include "formula/value.hpp"

namespace korvell::formula {

using FormulaEvalResult = std::expected<FormulaValue, FormulaEvalError>;
using FormulaArgs = std::span<FormulaValue>;
using FormulaEvalFn = FormulaEvalResult (*)(FormulaArgs args);

using FormulaSqlArgs = std::span<const TypedSql>;
using FormulaSqlFn = std::optional<std::string> (*)(FormulaSqlArgs args);

class FunctionRegistrar {
 public:
  virtual ~FunctionRegistrar() = default;
  // Attaches bodies to the row with this catalogue name (exact upper case).
  // An unknown name is a programming error and is ignored.
  virtual void add(std::string_view name, FormulaEvalFn evaluator, FormulaSqlFn sql_compiler = nullptr) = 0;
};

// One function file each.
void register_logic_text_functions(FunctionRegistrar& registrar);
void register_json_run_state_functions(FunctionRegistrar& registrar);
void register_text_search_functions(FunctionRegistrar& registrar);
void register_number_functions(FunctionRegistrar& registrar);
void register_date_time_functions(FunctionRegistrar& registrar);
void register_date_arithmetic_functions(FunctionRegistrar& registrar);
void register_cleanup_functions(FunctionRegistrar& registrar);

// The user-facing texts of the rows.
struct FunctionExample {
  std::string_view formula;
  std::string_view result;
};
struct FunctionTexts {
  std::string_view name;  // the row's catalogue name
  std::string_view description;
  std::string_view blank_note;
  std::span<const FunctionExample> examples;  // 0 to 2
  std::span<const std::string_view> aliases;  // 0 to 6
};
// Entries matched to rows by name; rows without an entry have empty texts.
std::span<const FunctionTexts> catalogue_texts();

// ---- Rules shared by every function ----

// Blank: null; a text empty or only Unicode white space; a JSON text that
// parses as null, an empty array, an empty object or a skip marker.
bool is_formula_blank(const FormulaValue& value);

// The text form inside formulas: "" for blank (Null), the text itself, and
// value_to_text for every other kind.
std::string formula_text_form(const FormulaValue& value);

// "{} expects {}, got {}" with the catalogue name, the expected-value text and
// the offending value.
inline FormulaEvalError type_mismatch(std::string_view function, std::string_view expected, const FormulaValue& value) {
  return FormulaEvalError::type_mismatch(std::string(function), std::string(expected), value);
}

// The cell limit for texts a function builds: fails with the result-size
// error when `bytes` exceeds 100,000.
inline std::optional<FormulaEvalError> check_cell_limit(std::size_t bytes) {
  if (bytes > kCellLimitBytes) return FormulaEvalError::result_too_large(bytes);
  return std::nullopt;
}

}  // namespace korvell::formula
