// Help texts for formula errors: the editor's one-line hint, the suggestion
// that agents and tool results get, the full message with the syntax summary,
// the closest catalogue function to a misspelt name, and the one-line
// description of a catalogue function that agents see.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formula/catalogue.hpp"
#include "formula/parser.hpp"

namespace korvell::formula {

std::optional<std::string> formula_error_suggestion(const FormulaError& error);
std::string formula_error_hint(const FormulaError& error);
// "{error}. {suggestion} {summary}", or "{error}. {summary}" without one.
std::string formula_error_message(FormulaError error);

// By alias first, then the nearest name within 2 edits (earliest row wins ties).
const FormulaFunctionSpec* closest_formula_function(std::string_view name);

std::string formula_function_line(const FormulaFunctionSpec& row);

}  // namespace korvell::formula
