#include "formula/sql_rule_functions.hpp"

#include <algorithm>

namespace korvell::formula {

namespace {

std::string call(std::string_view function, std::string_view sql) {
  std::string out(function);
  out += '(';
  out += sql;
  out += ')';
  return out;
}

}  // namespace

std::string text_form_sql(std::string_view sql) { return call(kSqlTextFormFunction, sql); }

std::string nonblank_sql(std::string_view sql) { return call(kSqlNonBlankFunction, sql); }

std::string sql_rule_call(std::string_view catalogue_name, std::span<const std::string> args) {
  const auto* function = std::find_if(kSqlRuleFunctions.begin(), kSqlRuleFunctions.end(),
                                      [&](const SqlRuleFunction& f) { return f.catalogue_name == catalogue_name; });
  std::string out(function != kSqlRuleFunctions.end() ? function->sql_name : std::string_view{});
  out += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += args[i];
  }
  out += ')';
  return out;
}

}  // namespace korvell::formula
