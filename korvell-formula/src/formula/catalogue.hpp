// The catalogue of the 74 formula functions: one static, ordered, read-only
// table that the parser, the evaluator, type inference, the SQL translation,
// the hints and the colouring all consult by name. Rows carry arity, kinds and
// how the function is carried out; evaluators, SQL compilers and user texts are
// attached to the rows by the function files (see function_api.hpp). The table
// is immutable and safe to read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formula/function_api.hpp"

namespace korvell::formula {

enum class FormulaKind : std::uint8_t { Boolean = 0, Number = 1, Text = 2, Date = 3, Any = 4 };
std::string_view formula_kind_text(FormulaKind kind);

enum class FormulaResultKind : std::uint8_t {
  Boolean = 0,
  Number = 1,
  Text = 2,
  Date = 3,
  Any = 4,
  SameAsArguments = 5,  // returns one of its arguments
  OutputType = 6,       // the output type declared on the formula field
};
std::string_view formula_result_kind_text(FormulaResultKind kind);

enum class FormulaFunctionImpl : std::uint8_t {
  Special = 0,  // IF, JSON_LOOKUP, ISERROR: handled by name
  WithSql = 1,
  WithDateSql = 2,  // SQL built on korvell_date_part / korvell_date_trunc / korvell_period
  DesktopOnly = 3,
};

inline constexpr std::uint32_t kUnboundedArgs = std::numeric_limits<std::uint32_t>::max();

struct FormulaFunctionSpec {
  FormulaFunctionImpl implementation;
  std::string_view name;
  std::string_view signature;
  std::uint32_t min_args;
  std::uint32_t max_args;  // kUnboundedArgs when unbounded
  FormulaKind arg_kind;
  FormulaResultKind result_kind;

  bool max_unbounded() const { return max_args == kUnboundedArgs; }
  bool accepts_arg_count(std::size_t count) const {
    return count >= min_args && (max_unbounded() || count <= max_args);
  }
  // "3", "1 or more", "1 to 8": how argument-count errors state the range.
  std::string expected_args_text() const;
  // Position of the row in the catalogue (0-based).
  std::size_t index() const;

  // Bodies attached by the function files; null while none is attached.
  FormulaEvalFn evaluator() const;
  FormulaSqlFn sql_compiler() const;

  // User-facing texts; empty while none are attached.
  std::string_view description() const;
  std::string_view blank_note() const;
  std::span<const FunctionExample> examples() const;
  std::span<const std::string_view> aliases() const;
};

inline constexpr std::size_t kFormulaFunctionCount = 74;

// The 74 rows in their fixed order.
std::span<const FormulaFunctionSpec> formula_function_catalogue();

// The row for a name as written: ASCII letter case ignored, ISEMPTY and ISNULL
// find ISBLANK. Allocates nothing.
const FormulaFunctionSpec* find_formula_function(std::string_view name);

// The one-paragraph syntax summary that error messages and agent tools embed.
const std::string& formula_syntax_summary();

// The evaluation of a call through the row's evaluator, once its arguments
// are values. A row without an attached evaluator, a Special row or a count
// outside the row's range gives the unknown-function error naming `written`.
FormulaEvalResult call_formula_function(const FormulaFunctionSpec& row, std::string_view written, FormulaArgs args);

}  // namespace korvell::formula
