// Stacked formulas (one FIRST_NONBLANK call whose arguments are steps tried
// in turn) split into and joined from their step texts, and the structured
// problem shown when a formula names a field the table lacks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::formula {

// A problem found in a formula preview. Codes: "unknown_field",
// "syntax_error", "type_error", "unknown_function", "invalid_lookup",
// "too_complex", "too_large".
struct FormulaProblem {
  std::optional<std::uint64_t> position;  // byte offset into the formula text
  std::string message;
  std::string hint;
  std::string code;
  bool operator==(const FormulaProblem&) const = default;
};

// The step texts (trimmed) of a text that is exactly one FIRST_NONBLANK call
// (trailing white space allowed), or none.
std::optional<std::vector<std::string>> first_nonblank_steps(std::string_view text);

// "FIRST_NONBLANK(" + steps joined with ", " + ")".
std::string first_nonblank_text(std::span<const std::string> steps);

FormulaProblem unknown_field_problem(std::string_view formula, std::string_view name,
                                     std::span<const std::string> field_names);

}  // namespace korvell::formula
