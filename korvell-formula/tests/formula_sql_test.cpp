#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/formula_sql.hpp"
#include "formula/parser.hpp"

namespace korvell::formula {
namespace {

// Resolves {x} to F(x) or N(x) (numeric) and P(x, path), with a kind by the
// id: flag a boolean, day a date, list a JSON document, n... a number, any
// other a text. Records bound literals in order.
struct Recorder {
  std::vector<std::string> params;
  FormulaSqlContext context() {
    FormulaSqlContext c;
    c.resolve_field = [](std::string_view id, std::optional<std::string_view> path,
                         bool numeric) -> model::ModelResult<TypedSql> {
      if (id == "nope") return std::unexpected(model::ModelError::invalid_value("field"));
      std::string out = std::string(numeric ? "N(" : "F(") + std::string(id);
      if (path) return TypedSql{out + ", " + std::string(*path) + ")", SqlValueKind::Mixed};
      SqlValueKind kind = id.starts_with("n") ? SqlValueKind::Number : SqlValueKind::Text;
      if (id == "flag") kind = SqlValueKind::Boolean;
      if (id == "day") kind = SqlValueKind::Date;
      if (id == "list") kind = SqlValueKind::Json;
      return TypedSql{out + ")", kind};
    };
    c.bind_literal = [this](const FormulaValue& v) -> model::ModelResult<std::string> {
      params.push_back(value_debug(v));
      return std::string("?");
    };
    c.is_numeric_field = [](std::string_view id) { return id.starts_with("n"); };
    return c;
  }
};

std::string nest(std::string_view fn, int times, std::string_view inner) {
  std::string out(inner);
  for (int i = 0; i < times; ++i) out = std::string(fn) + "(" + out + ")";
  return out;
}

TEST(FormulaSqlTest, TranslatesNodesAndBindsLiteralsInOrder) {
  struct Case {
    std::string formula;
    std::string sql;
    std::string params;
  };
  const std::vector<Case> cases = {
      {"{a} == \"x\"", "COALESCE((F(a) = ?), FALSE)", "Text(\"x\")"},
      {"{a} != \"x\"", "COALESCE((F(a) <> ?), TRUE)", "Text(\"x\")"},
      {"{a} == {b}", "(F(a) = F(b))", ""},
      {"{n1} == {b}", "(N(n1) = N(b))", ""},
      {"{a} / {b}", "(N(a) / NULLIF(N(b), 0))", ""},
      {"{a} & {b}", "(korvell_text(F(a)) || korvell_text(F(b)))", ""},
      {"{a} & \"\"", "(korvell_text(F(a)) || korvell_text(CAST(NULL AS TEXT)))", ""},
      {"1 + 2 * {a}", "(? + (? * N(a)))", "Number(1.0) Number(2.0)"},
      {"-{a}", "(? - N(a))", "Number(0.0)"},
      {"{a} > 1 == true", "((N(a) > ?) = ?)", "Number(1.0) Boolean(true)"},
      {"IF({a} > 1, \"x\", \"y\")", "(CASE WHEN (N(a) > ?) THEN ? ELSE ? END)", "Number(1.0) Text(\"x\") Text(\"y\")"},
      {"IF({a}, 1, \"\")", "(CASE WHEN F(a) THEN ? ELSE CAST(NULL AS DOUBLE PRECISION) END)", "Number(1.0)"},
      {"JSON_LOOKUP({d}, \"/a/b\")", "NULLIF(F(d, /a/b), '')", ""},
      {"JSON_LOOKUP({d}, \"/a/b\") + 1", "(N(d, /a/b) + ?)", "Number(1.0)"},
      // Booleans, dates and JSON documents reach the rule functions with their kinds.
      {"{flag} & {day}", "(korvell_text(F(flag), 'boolean') || korvell_text(F(day), 'date'))", ""},
      {"({a} > 1) & \"\"", "(korvell_text((N(a) > ?), 'boolean') || korvell_text(CAST(NULL AS TEXT)))", "Number(1.0)"},
      {"CONCAT({day}, {a})", "(korvell_text(F(day), 'date') || korvell_text(F(a)))", ""},
      {"LEN({flag})", "LENGTH(korvell_text(F(flag), 'boolean'))", ""},
      {"CONTAINS({list}, {a})", "korvell_contains(F(list), F(a), 'json', '')", ""},
      {"ISBLANK({list})", "korvell_is_blank(F(list), 'json')", ""},
      {"ISBLANK({a}) & \"\"", "(korvell_text(korvell_is_blank(F(a)), 'boolean') || korvell_text(CAST(NULL AS TEXT)))",
       ""},
      {"UPPER(DATETRUNC({day}, \"month\"))", "korvell_upper(korvell_date_trunc(F(day), ?), 'date')", "Text(\"month\")"},
      {"COALESCE({day}, {day}) & \"\"",
       "(korvell_text(COALESCE(korvell_nonblank(F(day), 'date'), korvell_nonblank(F(day), 'date')), 'date') || "
       "korvell_text(CAST(NULL AS TEXT)))",
       ""},
      // A blank branch takes the other's kind; branches of two kinds read by SQL type.
      {"IF({a} > 1, {day}, \"\") & \"x\"",
       "(korvell_text((CASE WHEN (N(a) > ?) THEN F(day) ELSE CAST(NULL AS TEXT) END), 'date') || korvell_text(?))",
       "Number(1.0) Text(\"x\")"},
      {"IF({a} > 1, {flag}, {day}) & \"x\"",
       "(korvell_text((CASE WHEN (N(a) > ?) THEN F(flag) ELSE F(day) END)) || korvell_text(?))",
       "Number(1.0) Text(\"x\")"},
  };
  for (const auto& c : cases) {
    auto expr = parse_formula(c.formula);
    ASSERT_TRUE(expr.has_value()) << c.formula;
    Recorder recorder;
    auto sql = compile_formula_sql(*expr, recorder.context(), 0, false);
    ASSERT_TRUE(sql.has_value()) << c.formula << ": " << sql.error().message();
    EXPECT_EQ(sql->sql, c.sql) << c.formula;
    std::string params;
    for (const auto& p : recorder.params) params += (params.empty() ? "" : " ") + p;
    EXPECT_EQ(params, c.params) << c.formula;
  }
}

TEST(FormulaSqlTest, RefusesWhatSqlCannotExpress) {
  struct Case {
    std::string formula;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{a} == \"\"", "invalid formula literal"},        {"\"\" != {a}", "invalid formula literal"},
      {"{a} + \"x\"", "invalid formula literal"},        {"{a} < \"x\"", "invalid formula literal"},
      {"{a} + 1e400", "invalid formula literal"},        {"REGEX_MATCH({a}, \"x\")", "invalid formula function"},
      {"ISERROR({a})", "invalid formula function"},      {"{nope} + 1", "invalid field"},
      {nest("ABS", 13, "{a}"), "invalid formula depth"},
  };
  for (const auto& c : cases) {
    auto expr = parse_formula(c.formula);
    ASSERT_TRUE(expr.has_value()) << c.formula;
    Recorder recorder;
    auto sql = compile_formula_sql(*expr, recorder.context(), 0, false);
    ASSERT_FALSE(sql.has_value()) << c.formula << " gave " << sql->sql;
    EXPECT_EQ(sql.error().message(), c.error) << c.formula;
  }
}

TEST(FormulaSqlTest, DepthCountsFromTheStartingDepth) {
  // ABS nested 11 times around a field: the field sits at depth 12.
  const auto deep = FormulaExpr::binary(BinOp::Add, FormulaExpr::field_ref("a"), FormulaExpr::field_ref("b"));
  FormulaExpr expr = deep;
  for (int i = 0; i < 11; ++i) expr = FormulaExpr::binary(BinOp::Add, expr, FormulaExpr::field_ref("c"));
  Recorder recorder;
  EXPECT_TRUE(compile_formula_sql(expr, recorder.context(), 0, false).has_value());
  auto deeper = compile_formula_sql(expr, recorder.context(), 1, false);
  ASSERT_FALSE(deeper.has_value());
  EXPECT_EQ(deeper.error().message(), "invalid formula depth");
}

TEST(FormulaSqlTest, JsonLookupPathIsChecked) {
  auto expr = FormulaExpr::call(
      "JSON_LOOKUP", {FormulaExpr::field_ref("d"), FormulaExpr::make_literal(FormulaValue::text("/a/../b"))});
  Recorder recorder;
  auto sql = compile_formula_sql(expr, recorder.context(), 0, false);
  ASSERT_FALSE(sql.has_value());
  EXPECT_EQ(sql.error().message(), "invalid json path");
}

TEST(FormulaSqlTest, NumericShape) {
  auto numeric = [](std::string_view id) { return id == "n"; };
  struct Case {
    std::string formula;
    bool numeric;
  };
  const std::vector<Case> cases = {
      {"{n}", true},
      {"{t}", false},
      {"1", true},
      {"\"1\"", false},
      {"{t} + {t}", true},
      {"{n} > 1", false},
      {"{n} & 1", false},
      {"IF(true, \"a\", 1)", true},
      {"LEN({t})", true},
      {"UPPER({n})", false},
      {"COALESCE({t}, {n})", true},
      {"COALESCE({t}, \"x\")", false},
  };
  for (const auto& c : cases) {
    auto expr = parse_formula(c.formula);
    ASSERT_TRUE(expr.has_value()) << c.formula;
    EXPECT_EQ(expr_is_numeric(*expr, numeric), c.numeric) << c.formula;
  }
}

}  // namespace
}  // namespace korvell::formula
