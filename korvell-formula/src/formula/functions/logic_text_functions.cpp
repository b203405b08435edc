// Logic and text functions: evaluators and SQL compilers attached to their
// catalogue rows.
#include <cmath>
#include <string>
#include <string_view>

#include "formula/functions/argument_text.hpp"
#include "formula/sql_rule_functions.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

// ---- Logic ----

std::expected<bool, FormulaEvalError> condition_truth(std::string_view function, const FormulaValue& value) {
  switch (value.kind()) {
    case model::CellKind::Null:
      return false;
    case model::CellKind::Number:
      return value.as_number() != 0.0;
    case model::CellKind::Boolean:
      return value.as_boolean();
    default:
      return std::unexpected(type_mismatch(function, "true or false", value));
  }
}

FormulaEvalResult eval_and(FormulaArgs args) {
  bool all = true;
  for (const auto& arg : args) {
    auto truth = condition_truth("AND", arg);
    if (!truth) return std::unexpected(truth.error());
    all = all && *truth;
  }
  return FormulaValue::boolean(all);
}

FormulaEvalResult eval_or(FormulaArgs args) {
  bool any = false;
  for (const auto& arg : args) {
    auto truth = condition_truth("OR", arg);
    if (!truth) return std::unexpected(truth.error());
    any = any || *truth;
  }
  return FormulaValue::boolean(any);
}

FormulaEvalResult eval_not(FormulaArgs args) {
  auto truth = condition_truth("NOT", args[0]);
  if (!truth) return std::unexpected(truth.error());
  return FormulaValue::boolean(!*truth);
}

FormulaEvalResult eval_isblank(FormulaArgs args) { return FormulaValue::boolean(is_formula_blank(args[0])); }

// COALESCE and FIRST_NONBLANK: the evaluator has already stopped evaluating
// FIRST_NONBLANK's steps after the first non-blank one.
FormulaEvalResult eval_first_nonblank_value(FormulaArgs args) {
  for (auto& arg : args) {
    if (!is_formula_blank(arg)) return std::move(arg);
  }
  return blank();
}

FormulaEvalResult eval_empty_if(FormulaArgs args) {
  std::string key_scratch;
  std::string_view key = model::trim_unicode(text_form_view(args[0], key_scratch));
  std::string scratch;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view listed = model::trim_unicode(text_form_view(args[i], scratch));
    if (platform::unicode::ascii_iequal(key, listed)) return blank();
  }
  if (is_formula_blank(args[0])) return blank();
  return std::move(args[0]);
}

bool switch_match(const FormulaValue& value, const FormulaValue& candidate) {
  if (value.is_number() && candidate.is_number()) {
    return std::fabs(value.as_number() - candidate.as_number()) < 2.220446049250313e-16;
  }
  if (is_formula_blank(value) && is_formula_blank(candidate)) return true;
  if (value.kind() != candidate.kind()) return false;
  switch (value.kind()) {
    case model::CellKind::Null:
      return true;
    case model::CellKind::Text:
      return value.as_text() == candidate.as_text();
    case model::CellKind::Json:
      return value.as_json() == candidate.as_json();
    case model::CellKind::Boolean:
      return value.as_boolean() == candidate.as_boolean();
    case model::CellKind::Date:
      return value.as_date() == candidate.as_date();
    case model::CellKind::Number:
      return false;
  }
  return false;
}

FormulaEvalResult eval_switch(FormulaArgs args) {
  const std::size_t rest = args.size() - 1;
  const std::size_t pairs = rest / 2;
  for (std::size_t p = 0; p < pairs; ++p) {
    if (switch_match(args[0], args[1 + 2 * p])) return std::move(args[2 + 2 * p]);
  }
  if (rest % 2 == 1) return std::move(args.back());
  return blank();
}

FormulaEvalResult eval_blank(FormulaArgs) { return blank(); }

// ---- Text ----

FormulaEvalResult eval_concat(FormulaArgs args) {
  std::string out;
  std::string scratch;
  for (auto& arg : args) {
    std::string_view piece = text_form_view(arg, scratch);
    const std::size_t length = out.size() + piece.size();
    if (auto error = check_cell_limit(length)) return std::unexpected(*error);
    if (out.empty() && arg.is_text()) {
      out = take_text_form(arg);
    } else {
      out.append(piece);
    }
  }
  return FormulaValue::text(std::move(out));
}

// A JSON array cell (a choice list): the items as lower-case texts, or none
// when the value is not a JSON array.
std::optional<platform::json::Array> json_list(const FormulaValue& value) {
  const std::string* text = value.if_json();
  if (text == nullptr) return std::nullopt;
  std::size_t start = text->find_first_not_of(" \t\n\r");
  if (start == std::string::npos || (*text)[start] != '[') return std::nullopt;
  auto parsed = platform::json::parse(*text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return std::move(parsed->as_array());
}

FormulaEvalResult eval_contains(FormulaArgs args) {
  std::string scratch;
  const std::string needle = lower_text(text_form_view(args[1], scratch));
  if (auto items = json_list(args[0])) {
    for (const auto& item : *items) {
      std::string text = item.is_string() ? lower_text(item.as_string()) : lower_text(platform::json::write(item));
      if (text == needle) return FormulaValue::boolean(true);
    }
    return FormulaValue::boolean(false);
  }
  const std::string haystack = lower_text(text_form_view(args[0], scratch));
  return FormulaValue::boolean(haystack.find(needle) != std::string::npos);
}

FormulaEvalResult eval_starts_with(FormulaArgs args) {
  std::string scratch;
  const std::string text = lower_text(text_form_view(args[0], scratch));
  const std::string prefix = lower_text(text_form_view(args[1], scratch));
  return FormulaValue::boolean(std::string_view(text).starts_with(prefix));
}

FormulaEvalResult eval_lower(FormulaArgs args) {
  if (args[0].is_null()) return blank();
  std::string scratch;
  return FormulaValue::text(lower_text(text_form_view(args[0], scratch)));
}

FormulaEvalResult eval_upper(FormulaArgs args) {
  if (args[0].is_null()) return blank();
  std::string scratch;
  return FormulaValue::text(upper_text(text_form_view(args[0], scratch)));
}

FormulaEvalResult eval_trim(FormulaArgs args) {
  if (args[0].is_null()) return blank();
  std::string text = take_text_form(args[0]);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return FormulaValue::text({});
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last + 1);
  text.erase(0, first);
  return FormulaValue::text(std::move(text));
}

FormulaEvalResult eval_len(FormulaArgs args) {
  std::string scratch;
  return FormulaValue::number(static_cast<double>(platform::unicode::char_count(text_form_view(args[0], scratch))));
}

std::size_t saturating_add(std::size_t a, std::size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }
std::size_t saturating_mul(std::size_t a, std::size_t b) {
  if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
  return a * b;
}

FormulaEvalResult eval_substitute(FormulaArgs args) {
  if (args[0].is_null()) return blank();
  std::string text = take_text_form(args[0]);
  std::string old_scratch;
  std::string new_scratch;
  std::string_view old_text = text_form_view(args[1], old_scratch);
  std::string_view new_text = text_form_view(args[2], new_scratch);
  if (old_text.empty()) {
    if (auto error = check_cell_limit(text.size())) return std::unexpected(*error);
    return FormulaValue::text(std::move(text));
  }
  std::size_t occurrences = 0;
  for (std::size_t at = text.find(old_text); at != std::string::npos; at = text.find(old_text, at + old_text.size())) {
    ++occurrences;
  }
  const std::size_t length = saturating_add(text.size() - saturating_mul(occurrences, old_text.size()),
                                            saturating_mul(occurrences, new_text.size()));
  if (auto error = check_cell_limit(length)) return std::unexpected(*error);
  if (occurrences == 0) return FormulaValue::text(std::move(text));
  std::string out;
  out.reserve(length);
  std::size_t copied = 0;
  for (std::size_t at = text.find(old_text); at != std::string::npos; at = text.find(old_text, at + old_text.size())) {
    out.append(text, copied, at - copied);
    out.append(new_text);
    copied = at + old_text.size();
  }
  out.append(text, copied);
  return FormulaValue::text(std::move(out));
}

FormulaEvalResult eval_left(FormulaArgs args) {
  auto count = character_count_argument("LEFT", args[1]);
  if (!count) return std::unexpected(count.error());
  std::string text = take_text_form(args[0]);
  text.erase(byte_offset_of_char(text, *count));
  return FormulaValue::text(std::move(text));
}

FormulaEvalResult eval_right(FormulaArgs args) {
  auto count = character_count_argument("RIGHT", args[1]);
  if (!count) return std::unexpected(count.error());
  std::string text = take_text_form(args[0]);
  const std::size_t total = platform::unicode::char_count(text);
  if (*count < total) text.erase(0, byte_offset_of_char(text, total - *count));
  return FormulaValue::text(std::move(text));
}

FormulaEvalResult eval_mid(FormulaArgs args) {
  auto start = character_count_argument("MID", args[1]);
  if (!start) return std::unexpected(start.error());
  auto count = character_count_argument("MID", args[2]);
  if (!count) return std::unexpected(count.error());
  std::string text = take_text_form(args[0]);
  const std::size_t skip = *start == 0 ? 0 : *start - 1;
  const std::size_t from = byte_offset_of_char(text, skip);
  const std::string_view rest = std::string_view(text).substr(from);
  const std::size_t to = from + byte_offset_of_char(rest, *count);
  text.erase(to);
  text.erase(0, from);
  return FormulaValue::text(std::move(text));
}

// ---- SQL forms ----

std::string join_wrapped(FormulaSqlArgs args, std::string_view before, std::string_view after,
                         std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += separator;
    out += before;
    out += args[i].sql;
    out += after;
  }
  return out;
}

std::optional<std::string> sql_and(FormulaSqlArgs args) {
  if (args.empty()) return std::nullopt;
  return "(" + join_wrapped(args, "COALESCE(", ", FALSE)", " AND ") + ")";
}
std::optional<std::string> sql_or(FormulaSqlArgs args) {
  if (args.empty()) return std::nullopt;
  return "(" + join_wrapped(args, "COALESCE(", ", FALSE)", " OR ") + ")";
}
std::optional<std::string> sql_not(FormulaSqlArgs args) {
  if (args.size() != 1) return std::nullopt;
  return "(NOT COALESCE(" + args[0].sql + ", FALSE))";
}
std::optional<std::string> sql_concat(FormulaSqlArgs args) {
  if (args.empty()) return std::nullopt;
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += " || ";
    out += text_form_sql(args[i]);
  }
  return out + ")";
}
// The case, blank and search rules are Unicode-aware, read booleans and
// dates by their text forms and JSON lists item by item; SQLite's LOWER,
// UPPER and TRIM do none of this, so these call the registered functions that
// run the evaluators.
template <std::size_t Count>
std::optional<std::string> sql_rule(std::string_view name, FormulaSqlArgs args) {
  if (args.size() != Count) return std::nullopt;
  return sql_rule_call(name, args);
}
std::optional<std::string> sql_contains(FormulaSqlArgs args) { return sql_rule<2>("CONTAINS", args); }
std::optional<std::string> sql_starts_with(FormulaSqlArgs args) { return sql_rule<2>("STARTS_WITH", args); }
std::optional<std::string> sql_lower(FormulaSqlArgs args) { return sql_rule<1>("LOWER", args); }
std::optional<std::string> sql_upper(FormulaSqlArgs args) { return sql_rule<1>("UPPER", args); }
std::optional<std::string> sql_trim(FormulaSqlArgs args) { return sql_rule<1>("TRIM", args); }
std::optional<std::string> sql_isblank(FormulaSqlArgs args) { return sql_rule<1>("ISBLANK", args); }
std::optional<std::string> sql_len(FormulaSqlArgs args) {
  if (args.size() != 1) return std::nullopt;
  return "LENGTH(" + text_form_sql(args[0]) + ")";
}
// Blank is wider than NULL (a text of white space is blank), so each step
// passes through korvell_nonblank before SQL's COALESCE.
std::string coalesce_nonblank_sql(FormulaSqlArgs args) {
  std::string out = "COALESCE(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += nonblank_sql(args[i]);
  }
  return out + ")";
}
std::optional<std::string> sql_coalesce(FormulaSqlArgs args) {
  if (args.size() < 2) return std::nullopt;
  return coalesce_nonblank_sql(args);
}
std::optional<std::string> sql_first_nonblank(FormulaSqlArgs args) {
  if (args.empty()) return std::nullopt;
  if (args.size() == 1) return nonblank_sql(args[0]);
  return coalesce_nonblank_sql(args);
}

}  // namespace

void register_logic_text_functions(FunctionRegistrar& registrar) {
  registrar.add("AND", eval_and, sql_and);
  registrar.add("OR", eval_or, sql_or);
  registrar.add("NOT", eval_not, sql_not);
  registrar.add("CONCAT", eval_concat, sql_concat);
  registrar.add("CONTAINS", eval_contains, sql_contains);
  registrar.add("STARTS_WITH", eval_starts_with, sql_starts_with);
  registrar.add("LOWER", eval_lower, sql_lower);
  registrar.add("UPPER", eval_upper, sql_upper);
  registrar.add("TRIM", eval_trim, sql_trim);
  registrar.add("LEN", eval_len, sql_len);
  registrar.add("ISBLANK", eval_isblank, sql_isblank);
  registrar.add("COALESCE", eval_first_nonblank_value, sql_coalesce);
  registrar.add("FIRST_NONBLANK", eval_first_nonblank_value, sql_first_nonblank);
  registrar.add("EMPTY_IF", eval_empty_if);
  registrar.add("SWITCH", eval_switch);
  registrar.add("BLANK", eval_blank);
  registrar.add("SUBSTITUTE", eval_substitute);
  registrar.add("LEFT", eval_left);
  registrar.add("RIGHT", eval_right);
  registrar.add("MID", eval_mid);
}

}  // namespace korvell::formula
