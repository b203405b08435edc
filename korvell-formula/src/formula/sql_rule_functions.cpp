#include "formula/sql_rule_functions.hpp"

#include <algorithm>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::formula {

namespace json = platform::json;

namespace {

bool any_kind_named(std::span<const TypedSql> args) {
  return std::any_of(args.begin(), args.end(), [](const TypedSql& a) { return sql_kind_word(a.kind).has_value(); });
}

// "{function}({args})", followed by a kind word per argument when SQL cannot
// tell the kind of one of them.
std::string call(std::string_view function, std::span<const TypedSql> args) {
  std::string out(function);
  out += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += args[i].sql;
  }
  if (any_kind_named(args)) {
    for (const auto& arg : args) {
      out += ", '";
      out += sql_kind_word(arg.kind).value_or("");
      out += '\'';
    }
  }
  out += ')';
  return out;
}

}  // namespace

std::string text_form_sql(const TypedSql& value) { return call(kSqlTextFormFunction, std::span(&value, 1)); }

std::string nonblank_sql(const TypedSql& value) { return call(kSqlNonBlankFunction, std::span(&value, 1)); }

std::string sql_rule_call(std::string_view catalogue_name, std::span<const TypedSql> args) {
  const auto* function = std::find_if(kSqlRuleFunctions.begin(), kSqlRuleFunctions.end(),
                                      [&](const SqlRuleFunction& f) { return f.catalogue_name == catalogue_name; });
  return call(function != kSqlRuleFunctions.end() ? function->sql_name : std::string_view{}, args);
}

std::string choice_names_sql(std::string_view cell_sql, bool multiple, std::string_view choices_sql) {
  std::string out(multiple ? kSqlChoiceNamesFunction : kSqlChoiceNameFunction);
  out += '(';
  out += cell_sql;
  out += ", ";
  out += choices_sql;
  out += ')';
  return out;
}

std::string select_choices_argument(std::span<const model::SelectChoice> choices) {
  json::Array pairs;
  pairs.reserve(choices.size());
  for (const auto& choice : choices) pairs.emplace_back(json::Array{json::Value(choice.id), json::Value(choice.name)});
  return json::write(json::Value(std::move(pairs)));
}

std::optional<std::vector<model::SelectChoice>> read_select_choices_argument(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<model::SelectChoice> choices;
  for (const auto& pair : parsed->as_array()) {
    const json::Array* items = pair.if_array();
    if (items == nullptr || items->size() != 2 || !(*items)[0].is_string() || !(*items)[1].is_string()) {
      return std::nullopt;
    }
    model::SelectChoice choice;
    choice.id = (*items)[0].as_string();
    choice.name = (*items)[1].as_string();
    choices.push_back(std::move(choice));
  }
  return choices;
}

}  // namespace korvell::formula
