#include "formula/catalogue.hpp"

#include <array>
#include <mutex>

#include <fmt/format.h>

#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

constexpr std::uint32_t kUnbounded = kUnboundedArgs;

constexpr std::array<FormulaFunctionSpec, kFormulaFunctionCount> kCatalogue{{
    {FormulaFunctionImpl::Special, "IF", "IF(condition, then, else)", 3, 3, FormulaKind::Any,
     FormulaResultKind::SameAsArguments},
    {FormulaFunctionImpl::WithSql, "AND", "AND(condition, condition, ...)", 1, kUnbounded, FormulaKind::Boolean,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::WithSql, "OR", "OR(condition, condition, ...)", 1, kUnbounded, FormulaKind::Boolean,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::WithSql, "NOT", "NOT(condition)", 1, 1, FormulaKind::Boolean, FormulaResultKind::Boolean},
    {FormulaFunctionImpl::WithSql, "CONCAT", "CONCAT(value, value, ...)", 1, kUnbounded, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::WithSql, "CONTAINS", "CONTAINS(text, search)", 2, 2, FormulaKind::Text,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::WithSql, "STARTS_WITH", "STARTS_WITH(text, prefix)", 2, 2, FormulaKind::Text,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::WithSql, "LOWER", "LOWER(text)", 1, 1, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::WithSql, "UPPER", "UPPER(text)", 1, 1, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::WithSql, "TRIM", "TRIM(text)", 1, 1, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::WithSql, "LEN", "LEN(text)", 1, 1, FormulaKind::Text, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "ISBLANK", "ISBLANK(value)", 1, 1, FormulaKind::Any, FormulaResultKind::Boolean},
    {FormulaFunctionImpl::WithSql, "COALESCE", "COALESCE(value, fallback, ...)", 2, kUnbounded, FormulaKind::Any,
     FormulaResultKind::SameAsArguments},
    {FormulaFunctionImpl::WithSql, "FIRST_NONBLANK", "FIRST_NONBLANK(step, step, ...)", 1, 8, FormulaKind::Any,
     FormulaResultKind::SameAsArguments},
    {FormulaFunctionImpl::DesktopOnly, "EMPTY_IF", "EMPTY_IF(value, text, ...)", 2, kUnbounded, FormulaKind::Any,
     FormulaResultKind::SameAsArguments},
    {FormulaFunctionImpl::WithSql, "ROUND", "ROUND(number, digits?)", 1, 2, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::Special, "JSON_LOOKUP", "JSON_LOOKUP({json_field_id}, \"/json/pointer\")", 2, 2,
     FormulaKind::Any, FormulaResultKind::OutputType},
    {FormulaFunctionImpl::WithSql, "ABS", "ABS(number)", 1, 1, FormulaKind::Number, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "CEILING", "CEILING(number)", 1, 1, FormulaKind::Number, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "FLOOR", "FLOOR(number)", 1, 1, FormulaKind::Number, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "INT", "INT(number)", 1, 1, FormulaKind::Number, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "MIN", "MIN(number, number, ...)", 1, kUnbounded, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "MAX", "MAX(number, number, ...)", 1, kUnbounded, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "SUM", "SUM(number, number, ...)", 1, kUnbounded, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::WithSql, "AVERAGE", "AVERAGE(number, number, ...)", 1, kUnbounded, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "JSON_JOIN", "JSON_JOIN({json_field_id}, \"/items/*/path\", separator)", 3, 3,
     FormulaKind::Any, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "JSON_COUNT", "JSON_COUNT({json_field_id}, \"/items/*/path\")", 2, 2,
     FormulaKind::Any, FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "MOD", "MOD(number, divisor)", 2, 2, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "POWER", "POWER(number, exponent)", 2, 2, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "SQRT", "SQRT(number)", 1, 1, FormulaKind::Number, FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "LOG", "LOG(number, base?)", 1, 2, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "ROUNDUP", "ROUNDUP(number, digits?)", 1, 2, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "ROUNDDOWN", "ROUNDDOWN(number, digits?)", 1, 2, FormulaKind::Number,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "SWITCH", "SWITCH(value, match, result, ..., default?)", 3, kUnbounded,
     FormulaKind::Any, FormulaResultKind::SameAsArguments},
    {FormulaFunctionImpl::DesktopOnly, "BLANK", "BLANK()", 0, 0, FormulaKind::Any, FormulaResultKind::SameAsArguments},
    {FormulaFunctionImpl::DesktopOnly, "RUN_STATE", "RUN_STATE({enrichment_field_id})", 1, 1, FormulaKind::Any,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "HAS_RUN", "HAS_RUN({enrichment_field_id})", 1, 1, FormulaKind::Any,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::Special, "ISERROR", "ISERROR(expression)", 1, 1, FormulaKind::Any,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::DesktopOnly, "SUBSTITUTE", "SUBSTITUTE(text, old, new)", 3, 3, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "FIND", "FIND(needle, text, start?)", 2, 3, FormulaKind::Text,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "SEARCH", "SEARCH(needle, text, start?)", 2, 3, FormulaKind::Text,
     FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "LEFT", "LEFT(text, count)", 2, 2, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "RIGHT", "RIGHT(text, count)", 2, 2, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "MID", "MID(text, start, count)", 3, 3, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "REGEX_MATCH", "REGEX_MATCH(text, \"pattern\")", 2, 2, FormulaKind::Text,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::DesktopOnly, "REGEX_EXTRACT", "REGEX_EXTRACT(text, \"pattern\")", 2, 2, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "REGEX_REPLACE", "REGEX_REPLACE(text, \"pattern\", replacement)", 3, 3,
     FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "TODAY", "TODAY()", 0, 0, FormulaKind::Any, FormulaResultKind::Date},
    {FormulaFunctionImpl::DesktopOnly, "NOW", "NOW()", 0, 0, FormulaKind::Any, FormulaResultKind::Date},
    {FormulaFunctionImpl::DesktopOnly, "DATEADD", "DATEADD(date, count, \"unit\")", 3, 3, FormulaKind::Any,
     FormulaResultKind::Date},
    {FormulaFunctionImpl::DesktopOnly, "DATETIME_DIFF", "DATETIME_DIFF(later, earlier, \"unit\")", 3, 3,
     FormulaKind::Any, FormulaResultKind::Number},
    {FormulaFunctionImpl::DesktopOnly, "DATETIME_FORMAT",
     "DATETIME_FORMAT(date, \"iso\"|\"us\"|\"european\"|\"friendly\")", 2, 2, FormulaKind::Any,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::WithDateSql, "YEAR", "YEAR(date)", 1, 1, FormulaKind::Date, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithDateSql, "MONTH", "MONTH(date)", 1, 1, FormulaKind::Date, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithDateSql, "DAY", "DAY(date)", 1, 1, FormulaKind::Date, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithDateSql, "QUARTER", "QUARTER(date)", 1, 1, FormulaKind::Date, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithDateSql, "WEEK", "WEEK(date)", 1, 1, FormulaKind::Date, FormulaResultKind::Number},
    {FormulaFunctionImpl::WithDateSql, "DATETRUNC", "DATETRUNC(date, \"year\"|\"quarter\"|\"month\"|\"week\"|\"day\")",
     2, 2, FormulaKind::Any, FormulaResultKind::Date},
    {FormulaFunctionImpl::WithDateSql, "PERIOD", "PERIOD(date, \"year\"|\"quarter\"|\"month\"|\"week\"|\"day\")", 2, 2,
     FormulaKind::Any, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "IS_BEFORE", "IS_BEFORE(date, other)", 2, 2, FormulaKind::Any,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::DesktopOnly, "IS_AFTER", "IS_AFTER(date, other)", 2, 2, FormulaKind::Any,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::DesktopOnly, "CLEAN_TEXT", "CLEAN_TEXT(text, remove_emoji?)", 1, 2, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "COMPANY_NAME", "COMPANY_NAME(text)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "PERSON_NAME", "PERSON_NAME(text)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "FIRST_NAME", "FIRST_NAME(text)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "LAST_NAME", "LAST_NAME(text)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "DOMAIN", "DOMAIN(url_or_email)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "LINKEDIN_URL", "LINKEDIN_URL(url)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "IS_FREE_EMAIL", "IS_FREE_EMAIL(email)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::DesktopOnly, "IS_ROLE_EMAIL", "IS_ROLE_EMAIL(email)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Boolean},
    {FormulaFunctionImpl::DesktopOnly, "COUNTRY", "COUNTRY(text)", 1, 1, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "US_STATE", "US_STATE(text)", 1, 1, FormulaKind::Text, FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "TITLE_SENIORITY", "TITLE_SENIORITY(title)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
    {FormulaFunctionImpl::DesktopOnly, "TITLE_DEPARTMENT", "TITLE_DEPARTMENT(title)", 1, 1, FormulaKind::Text,
     FormulaResultKind::Text},
}};

using platform::unicode::ascii_iequal;

struct RowAttachments {
  FormulaEvalFn evaluator = nullptr;
  FormulaSqlFn sql_compiler = nullptr;
  const FunctionTexts* texts = nullptr;
};

class Attachments final : public FunctionRegistrar {
 public:
  Attachments() {
    register_logic_text_functions(*this);
    register_json_run_state_functions(*this);
    register_text_search_functions(*this);
    register_number_functions(*this);
    register_date_time_functions(*this);
    register_date_arithmetic_functions(*this);
    register_cleanup_functions(*this);
    for (const auto& texts : catalogue_texts()) {
      if (auto index = row_index(texts.name)) rows_[*index].texts = &texts;
    }
  }

  void add(std::string_view name, FormulaEvalFn evaluator, FormulaSqlFn sql_compiler) override {
    if (auto index = row_index(name)) {
      if (evaluator != nullptr) rows_[*index].evaluator = evaluator;
      if (sql_compiler != nullptr) rows_[*index].sql_compiler = sql_compiler;
    }
  }

  const RowAttachments& row(std::size_t index) const { return rows_[index]; }

 private:
  static std::optional<std::size_t> row_index(std::string_view name) {
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
      if (kCatalogue[i].name == name) return i;
    }
    return std::nullopt;
  }

  std::array<RowAttachments, kFormulaFunctionCount> rows_{};
};

const Attachments& attachments() {
  static const Attachments instance;
  return instance;
}

}  // namespace

std::string_view formula_kind_text(FormulaKind kind) {
  switch (kind) {
    case FormulaKind::Boolean:
      return "boolean";
    case FormulaKind::Number:
      return "number";
    case FormulaKind::Text:
      return "text";
    case FormulaKind::Date:
      return "date";
    case FormulaKind::Any:
      return "any";
  }
  return "any";
}

std::string_view formula_result_kind_text(FormulaResultKind kind) {
  switch (kind) {
    case FormulaResultKind::Boolean:
      return "boolean";
    case FormulaResultKind::Number:
      return "number";
    case FormulaResultKind::Text:
      return "text";
    case FormulaResultKind::Date:
      return "date";
    case FormulaResultKind::Any:
      return "any";
    case FormulaResultKind::SameAsArguments:
      return "the arguments' type";
    case FormulaResultKind::OutputType:
      return "the formula's output type";
  }
  return "any";
}

std::string FormulaFunctionSpec::expected_args_text() const {
  if (min_args == max_args) return fmt::format("{}", min_args);
  if (max_unbounded()) return fmt::format("{} or more", min_args);
  return fmt::format("{} to {}", min_args, max_args);
}

std::size_t FormulaFunctionSpec::index() const { return static_cast<std::size_t>(this - kCatalogue.data()); }

FormulaEvalFn FormulaFunctionSpec::evaluator() const { return attachments().row(index()).evaluator; }
FormulaSqlFn FormulaFunctionSpec::sql_compiler() const { return attachments().row(index()).sql_compiler; }

std::string_view FormulaFunctionSpec::description() const {
  const auto* t = attachments().row(index()).texts;
  return t ? t->description : std::string_view{};
}
std::string_view FormulaFunctionSpec::blank_note() const {
  const auto* t = attachments().row(index()).texts;
  return t ? t->blank_note : std::string_view{};
}
std::span<const FunctionExample> FormulaFunctionSpec::examples() const {
  const auto* t = attachments().row(index()).texts;
  return t ? t->examples : std::span<const FunctionExample>{};
}
std::span<const std::string_view> FormulaFunctionSpec::aliases() const {
  const auto* t = attachments().row(index()).texts;
  return t ? t->aliases : std::span<const std::string_view>{};
}

std::span<const FormulaFunctionSpec> formula_function_catalogue() { return kCatalogue; }

const FormulaFunctionSpec* find_formula_function(std::string_view name) {
  if (ascii_iequal(name, "ISEMPTY") || ascii_iequal(name, "ISNULL")) name = "ISBLANK";
  for (const auto& row : kCatalogue) {
    if (ascii_iequal(row.name, name)) return &row;
  }
  return nullptr;
}

const std::string& formula_syntax_summary() {
  static const std::string summary = [] {
    std::string names;
    for (const auto& row : kCatalogue) {
      names += row.name;
      names += ", ";
    }
    names += "ISEMPTY, ISNULL";
    return fmt::format(
        "Field refs use {{field_id}} or {{Field Name}} in braces (not field(\"id\") or bare names); text in "
        "double quotes; operators + - * / & == != < > <= >= ?? (& joins text; a ?? b is b when a is blank; "
        "no &&, || or =); blank (empty cell, or text that is empty or only spaces) is false in IF; functions {}.",
        names);
  }();
  return summary;
}

FormulaEvalResult call_formula_function(const FormulaFunctionSpec& row, std::string_view written, FormulaArgs args) {
  const FormulaEvalFn evaluator = row.evaluator();
  if (row.implementation == FormulaFunctionImpl::Special || evaluator == nullptr ||
      !row.accepts_arg_count(args.size())) {
    return std::unexpected(FormulaEvalError::unknown_function(std::string(written)));
  }
  return evaluator(args);
}

}  // namespace korvell::formula
