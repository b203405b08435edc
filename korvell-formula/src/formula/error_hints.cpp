#include "formula/error_hints.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "formula/char_class.hpp"
#include "model/field_semantics/matcher.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

constexpr std::string_view kFieldByIdSuggestion = "Reference a field by id in braces, for example {field_email}.";
constexpr std::string_view kGridOnlySentence = "Grid only: a formula using it cannot be filtered, sorted or charted.";

using platform::unicode::ascii_upper;

// The three rows nearest to the name, catalogue order breaking ties.
std::string closest_three_names(std::string_view name) {
  const std::string upper = ascii_upper(name);
  const auto catalogue = formula_function_catalogue();
  std::vector<std::pair<std::size_t, std::size_t>> ranked;  // distance, row
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    ranked.emplace_back(model::edit_distance(upper, catalogue[i].name), i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (std::size_t i = 0; i < 3 && i < ranked.size(); ++i) {
    if (i > 0) out += ", ";
    out += catalogue[ranked[i].second].name;
  }
  return out;
}

}  // namespace

const FormulaFunctionSpec* closest_formula_function(std::string_view name) {
  const std::string upper = ascii_upper(name);
  const auto catalogue = formula_function_catalogue();
  for (const auto& row : catalogue) {
    for (const auto& alias : row.aliases()) {
      if (alias == upper) return &row;
    }
  }
  const FormulaFunctionSpec* best = nullptr;
  std::size_t best_distance = 3;
  for (const auto& row : catalogue) {
    const std::size_t d = model::edit_distance(upper, row.name);
    if (d < best_distance) {
      best = &row;
      best_distance = d;
    }
  }
  return best;
}

std::optional<std::string> formula_error_suggestion(const FormulaError& error) {
  switch (error.kind) {
    case FormulaErrorKind::UnexpectedChar:
      switch (error.ch) {
        case '$':
        case '[':
        case ']':
          return std::string(kFieldByIdSuggestion);
        case '&':
          return "Combine conditions with AND(a, b); a single & joins text.";
        case '\'':
          return "Quote text with double quotes, for example \"won\".";
        case '|':
          return "Combine conditions with OR(a, b).";
        default:
          return std::nullopt;
      }
    case FormulaErrorKind::UnterminatedString:
      return "Close the text with a double quote.";
    case FormulaErrorKind::UnterminatedFieldRef:
      return "Close the field reference with }.";
    case FormulaErrorKind::UnknownFunction: {
      if (ascii_upper(error.text) == "FIELD") {
        return "Reference a field by id in braces, for example {field_email}, not field(\"x\").";
      }
      if (const auto* row = closest_formula_function(error.text))
        return fmt::format("Did you mean {}?", row->signature);
      return fmt::format("Closest functions: {}.", closest_three_names(error.text));
    }
    case FormulaErrorKind::UnexpectedIdentifier:
      return fmt::format("Reference a field by id in braces, for example {{{}}}, and quote text as \"{}\".", error.text,
                         error.text);
    case FormulaErrorKind::LoneEquals:
      return "Compare with ==, for example {status} == \"won\".";
    case FormulaErrorKind::ArgCount: {
      if (const auto* row = find_formula_function(error.function)) return fmt::format("Use {}.", row->signature);
      return std::nullopt;
    }
    case FormulaErrorKind::MissingCloseParen:
      return fmt::format("Add ')' to close the '(' at position {}.", error.open_position);
    case FormulaErrorKind::UnmatchedCloseParen:
      return "Remove this ')' or add the '(' it should close.";
    default:
      return std::nullopt;
  }
}

std::string formula_error_hint(const FormulaError& error) {
  switch (error.kind) {
    case FormulaErrorKind::UnexpectedChar: {
      std::string c;
      append_utf8(c, error.ch);
      return fmt::format("Check the character '{}'.", c);
    }
    case FormulaErrorKind::UnexpectedEnd:
      return "Add a value after the operator.";
    case FormulaErrorKind::UnknownFunction:
      return fmt::format("Check the function name {}.", error.text);
    case FormulaErrorKind::UnexpectedIdentifier:
      return fmt::format("Use {{{}}} for a field or \"{}\" for text.", error.text, error.text);
    case FormulaErrorKind::LoneEquals:
      return "Use == to compare two values.";
    case FormulaErrorKind::ArgCount:
      if (error.function == "FIRST_NONBLANK" && error.count == 0) return "Give FIRST_NONBLANK at least one value.";
      return fmt::format("Give {} {} values.", error.function, error.text);
    case FormulaErrorKind::MissingCloseParen:
      return "Add a closing parenthesis.";
    case FormulaErrorKind::UnmatchedCloseParen:
      return "Remove the extra closing parenthesis.";
    default:
      break;
  }
  if (auto suggestion = formula_error_suggestion(error)) return std::move(*suggestion);
  return error.to_string();
}

std::string formula_error_message(FormulaError error) {
  std::string out = error.to_string() + ". ";
  if (auto suggestion = formula_error_suggestion(error)) out += *suggestion + " ";
  out += formula_syntax_summary();
  return out;
}

std::string formula_function_line(const FormulaFunctionSpec& row) {
  std::string out =
      fmt::format("{} -> {}. {}", row.signature, formula_result_kind_text(row.result_kind), row.description());
  if (!row.examples().empty()) {
    const auto& example = row.examples().front();
    out += fmt::format("\n Example: {} = {}.", example.formula, example.result);
  }
  if ((row.implementation == FormulaFunctionImpl::Special || row.implementation == FormulaFunctionImpl::DesktopOnly) &&
      row.name != "IF") {
    out += " ";
    out += kGridOnlySentence;
  }
  return out;
}

}  // namespace korvell::formula
