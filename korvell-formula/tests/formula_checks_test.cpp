#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/catalogue.hpp"
#include "formula/formula_checks.hpp"

namespace korvell::formula {
namespace {

model::FieldDef field(std::string id, model::FieldType type) { return {id, id, id, std::move(type)}; }

model::FieldType date_type(bool with_time) {
  model::FieldType::Date d;
  d.options.include_time = with_time;
  return d;
}

model::FieldType formula_type(std::string expression, std::optional<model::FormulaResultType> result = std::nullopt) {
  model::FieldType::Formula f;
  f.definition.expression = std::move(expression);
  f.definition.result_type = result;
  return f;
}

std::vector<model::FieldDef> fixture_fields() {
  std::vector<model::FieldDef> fields = {
      field("name", model::FieldType::Text{}),
      field("n", model::FieldType::Number{}),
      field("d", date_type(false)),
      field("dt", date_type(true)),
      field("flag", model::FieldType::Boolean{}),
      field("st", model::FieldType::SingleSelect{}),
      field("j", model::FieldType::Json{}),
      field("mail", model::FieldType::Email{}),
      field("lookup_n", formula_type("JSON_LOOKUP({j}, \"/a\")", model::FormulaResultType::Number)),
      field("lookup_t", formula_type("JSON_LOOKUP({j}, \"/a\")")),
      field("lookup_bad", formula_type("JSON_LOOKUP({name}, \"/a\")")),
      field("twice", formula_type("{n} * 2")),
      field("declared_text", formula_type("{n} * 2", model::FormulaResultType::Text)),
      field("loop_a", formula_type("{loop_b}")),
      field("loop_b", formula_type("{loop_a}")),
  };
  // chain_1 = {n}, chain_k = {chain_(k-1)}: chain_k reaches n through k formula fields.
  fields.push_back(field("chain_1", formula_type("{n}")));
  for (int k = 2; k <= 13; ++k) {
    fields.push_back(field("chain_" + std::to_string(k), formula_type("{chain_" + std::to_string(k - 1) + "}")));
  }
  return fields;
}

std::string kind_name(ExprKind k) {
  switch (k) {
    case ExprKind::Number:
      return "Number";
    case ExprKind::Boolean:
      return "Boolean";
    case ExprKind::Text:
      return "Text";
    case ExprKind::Date:
      return "Date";
    case ExprKind::DateTime:
      return "DateTime";
    case ExprKind::Blank:
      return "Blank";
  }
  return "?";
}

std::string infer(const std::string& text, InferMode mode, const std::vector<model::FieldDef>& fields) {
  auto kind = infer_formula_kind(text, fields, 0, mode);
  return kind ? kind_name(*kind) : kind.error().message();
}

TEST(FormulaInferenceTest, KindsInBothModes) {
  struct Case {
    std::string formula;
    std::string query;
    std::string grid;
  };
  const std::vector<Case> cases = {
      {"{n} + 1", "Number", "Number"},
      {"{name} == \"\"", "invalid formula literal", "Boolean"},
      {"{name} & \"\"", "Text", "Text"},
      {"1 & 2", "Text", "Text"},
      {"{name} > \"a\"", "invalid formula operand types", "invalid formula operand types"},
      {"{d} + 1", "invalid formula operand types", "invalid formula operand types"},
      {"{d} < {dt}", "Boolean", "Boolean"},
      {"{flag} == true", "Boolean", "Boolean"},
      {"{n} == {name}", "invalid formula operand types", "invalid formula operand types"},
      {"IF({n}, 1, 2)", "invalid formula condition", "Number"},
      {"IF({n} > 1, 1, \"x\")", "invalid formula branches", "invalid formula branches"},
      {"IF({n} > 1, BLANK(), 3)", "invalid formula function", "Number"},
      {"IF({n} > 1, {d}, NOW())", "invalid formula function", "DateTime"},
      {"IF({n} > 1, {d}, {dt})", "DateTime", "DateTime"},
      {"YEAR({dt})", "invalid formula argument types", "Number"},
      {"YEAR({d})", "Number", "Number"},
      {"PERIOD({d}, \"Month\")", "Text", "Text"},
      {"PERIOD({d}, \"fortnight\")", "invalid formula period", "Text"},
      {"PERIOD({dt}, \"month\")", "invalid formula period", "Text"},
      {"DATETRUNC({d}, \"year\")", "Date", "Date"},
      {"DATEADD({d}, 1, \"Hours\")", "invalid formula function", "DateTime"},
      {"DATEADD({d}, 1, \"days\")", "invalid formula function", "Date"},
      {"DATEADD({dt}, 1, \"days\")", "invalid formula function", "DateTime"},
      {"COALESCE({name}, \"x\")", "invalid formula argument types", "Text"},
      {"COALESCE({n}, 1)", "Number", "Number"},
      {"COALESCE({n}, \"x\")", "invalid formula argument types", "invalid formula argument types"},
      {"SWITCH({n}, 1, \"a\", 2, \"b\", \"c\")", "invalid formula function", "Text"},
      {"SWITCH({n}, 1, \"a\", 2, 3)", "invalid formula function", "invalid formula argument types"},
      {"EMPTY_IF({name}, \"n/a\")", "invalid formula function", "Text"},
      {"LEN({name})", "Number", "Number"},
      {"AND({flag}, {n} > 1)", "Boolean", "Boolean"},
      {"AND({n}, true)", "invalid formula argument types", "Boolean"},
      {"ISERROR({n})", "invalid formula function", "Boolean"},
      {"JSON_LOOKUP({j}, \"/a\")", "invalid formula function", "Text"},
      {"REGEX_MATCH({name}, \"a\")", "invalid formula function", "Boolean"},
      {"{mail} & \"x\"", "Text", "Text"},
      {"{st} == \"Won\"", "invalid formula ref", "invalid formula ref"},
      {"{j}", "invalid formula ref", "invalid formula ref"},
      {"{nope}", "invalid field", "invalid field"},
      {"{lookup_n} + 1", "Number", "Number"},
      {"{lookup_t} & \"x\"", "Text", "Text"},
      {"{lookup_bad}", "invalid filter field", "invalid filter field"},
      {"{twice} + 1", "Number", "Number"},
      {"{declared_text}", "invalid formula result type", "invalid formula result type"},
      {"{loop_a}", "invalid formula depth", "invalid formula depth"},
      {"{chain_12}", "Number", "Number"},
      {"{chain_13}", "invalid formula depth", "invalid formula depth"},
      {"1 +", "invalid formula expression", "invalid formula expression"},
  };
  const auto fields = fixture_fields();
  for (const auto& c : cases) {
    EXPECT_EQ(infer(c.formula, InferMode::Query, fields), c.query) << c.formula;
    EXPECT_EQ(infer(c.formula, InferMode::Grid, fields), c.grid) << c.formula;
  }
}

TEST(FormulaDefinitionCheckTest, VersionFormatExpressionAndReferences) {
  auto definition = [](std::string expr, std::vector<std::string> refs) {
    model::FormulaDefinition d;
    d.expression = std::move(expr);
    d.referenced_field_ids = std::move(refs);
    return d;
  };
  auto with_currency = [&](std::string currency) {
    auto d = definition("{a}", {"a"});
    model::NumberFormat n;
    n.currency = std::move(currency);
    d.format = n;
    return d;
  };
  auto with_decimals = [&](std::uint8_t decimals) {
    auto d = definition("{a}", {"a"});
    model::NumberFormat n;
    n.decimals = decimals;
    d.format = n;
    return d;
  };
  auto with_zone = [&](std::string zone) {
    auto d = definition("{a}", {"a"});
    model::DateOptions o;
    o.time_zone = std::move(zone);
    d.format = o;
    return d;
  };
  auto version_two = definition("1 +", {});
  version_two.language_version = 2;

  struct Case {
    std::string name;
    model::FormulaDefinition definition;
    std::string error;  // empty: valid
  };
  const std::vector<Case> cases = {
      {"plain", definition("{a} + {b}", {"b", "a"}), ""},
      {"id listed twice", definition("{a} + {b}", {"a", "b", "a"}), ""},
      {"extra id", definition("{a}", {"a", "b"}), "invalid formula references"},
      {"missing id", definition("{a} + {b}", {"a"}), "invalid formula references"},
      {"version 2 before the expression", version_two, "invalid formula language_version"},
      {"currency of 8 bytes", with_currency("ABCDEFGH"), ""},
      {"currency of 9 bytes", with_currency("ABCDEFGHI"), "invalid number format"},
      {"currency with a digit", with_currency("U5"), "invalid number format"},
      {"currency with a C1 control", with_currency("\u0085"), "invalid number format"},
      {"decimals 8", with_decimals(8), ""},
      {"decimals 9", with_decimals(9), "invalid number format"},
      {"known zone", with_zone("Europe/Berlin"), ""},
      {"unknown zone", with_zone("Mars/Base"), "invalid time zone"},
  };
  for (const auto& c : cases) {
    auto result = validate_formula_definition(c.definition);
    EXPECT_EQ(result ? std::string() : result.error().message(), c.error) << c.name;
  }
  auto parse_error = validate_formula_definition(definition("x = 1", {}));
  ASSERT_FALSE(parse_error.has_value());
  EXPECT_EQ(parse_error.error().message(),
            "invalid formula expression: syntax error at position 2: expected '==' for equality, found '='. Compare "
            "with ==, for example {status} == \"won\". " +
                formula_syntax_summary());
}

TEST(FormulaOutputTypeTest, ChoosesResultTypeAndFormat) {
  const auto fields = fixture_fields();
  auto definition = [](std::string expr) {
    model::FormulaDefinition d;
    d.expression = std::move(expr);
    return d;
  };
  // Currency from the workspace code.
  struct Currency {
    std::string code;
    std::string text;
  };
  for (const auto& c : std::vector<Currency>{{"JPY", "¥"}, {"CHF", "CHF "}, {"jpy", "$"}, {"USDX", "$"}}) {
    auto out =
        check_formula_value_type(definition("{n} * 2"), FormulaOutputType::Currency, std::nullopt, fields, c.code);
    ASSERT_TRUE(out.has_value()) << c.code;
    EXPECT_EQ(out->result_type, model::FormulaResultType::Number);
    const auto& number = std::get<model::NumberFormat>(*out->format);
    EXPECT_EQ(number.currency, c.text) << c.code;
    EXPECT_EQ(number.decimals, 0);
    EXPECT_TRUE(number.thousands);
  }

  auto len =
      check_formula_value_type(definition("LEN({name})"), FormulaOutputType::Currency, std::nullopt, fields, "USD");
  EXPECT_TRUE(len.has_value());
  auto upper =
      check_formula_value_type(definition("UPPER({name})"), FormulaOutputType::Currency, std::nullopt, fields, "USD");
  ASSERT_FALSE(upper.has_value());
  const auto* argument = upper.error().get_if<model::ModelError::InvalidArgument>();
  ASSERT_NE(argument, nullptr);
  EXPECT_EQ(argument->argument, "output_type");
  EXPECT_EQ(argument->reason, "the formula's values are text, not currency");

  // Derived when nothing is asked: a date-time formula gets include_time.
  auto derived =
      check_formula_value_type(definition("IF({n} > 1, {d}, {dt})"), std::nullopt, std::nullopt, fields, "USD");
  ASSERT_TRUE(derived.has_value());
  EXPECT_EQ(derived->result_type, model::FormulaResultType::Date);
  EXPECT_TRUE(std::get<model::DateOptions>(*derived->format).include_time);

  // A percent definition asked to stay percent is unchanged.
  auto percent =
      check_formula_value_type(definition("{n} / 100"), FormulaOutputType::Percent, std::nullopt, fields, "USD");
  ASSERT_TRUE(percent.has_value());
  EXPECT_TRUE(std::get<model::NumberFormat>(*percent->format).percent);
  auto again = check_formula_value_type(*percent, FormulaOutputType::Percent, std::nullopt, fields, "USD");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *percent);

  // A formula nothing can type keeps its definition.
  auto untyped = check_formula_value_type(definition("{nope}"), std::nullopt, std::nullopt, fields, "USD");
  ASSERT_TRUE(untyped.has_value());
  EXPECT_EQ(untyped->result_type, std::nullopt);
}

TEST(FormulaQueryViewTest, ResultKindsAndNumericSorting) {
  const auto fields = fixture_fields();
  EXPECT_TRUE(field_sorts_numerically(fields, "n"));
  EXPECT_TRUE(field_sorts_numerically(fields, "d"));
  EXPECT_TRUE(field_sorts_numerically(fields, "twice"));
  EXPECT_TRUE(field_sorts_numerically(fields, "lookup_n"));
  EXPECT_FALSE(field_sorts_numerically(fields, "lookup_t"));
  EXPECT_FALSE(field_sorts_numerically(fields, "name"));
  EXPECT_FALSE(field_sorts_numerically(fields, "loop_a"));
  EXPECT_FALSE(field_sorts_numerically(fields, "nope"));

  EXPECT_EQ(formula_result_kind(*model::find_field(fields, "name"), fields).error().message(), "invalid formula field");
  auto dt_type = formula_query_field_type(model::FieldDef{"x", "x", "x", formula_type("{dt}")}, fields);
  ASSERT_TRUE(dt_type.has_value());
  EXPECT_TRUE(dt_type->get_if<model::FieldType::Date>()->options.include_time);
  auto blank = formula_query_result_type(model::FieldDef{"x", "x", "x", formula_type("BLANK()")}, fields);
  ASSERT_FALSE(blank.has_value());

  auto lookup = json_lookup_filter_field(*model::find_field(fields, "lookup_n"), fields);
  ASSERT_TRUE(lookup.has_value());
  EXPECT_EQ(lookup->path, "/a");
  EXPECT_EQ(lookup->source->id, "j");
  EXPECT_EQ(lookup->value_type.kind(), model::FieldTypeKind::Number);
  EXPECT_EQ(json_lookup_filter_field(*model::find_field(fields, "twice"), fields).error().message(),
            "invalid filter field");

  EXPECT_EQ(formula_text_field_refs("{a} + {b} + {a}"), (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(formula_text_field_refs("{a} +").empty());
}

}  // namespace
}  // namespace korvell::formula
