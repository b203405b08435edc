// The evaluator and the SQL translation must give the same answers. Each case
// is evaluated per row by the evaluator and, translated to SQL, run by SQLite
// over the same rows stored as JSON; the two results are compared row by row.
// Add a case for every function with a SQL form.
//
// Known, intended difference: comparisons other than those with a text
// literal follow SQL's NULL rules, so {n} != 3 or {a} == {b} keep no blank
// row in SQL while the evaluator reads blank as unequal to 3 and equal to
// blank. Cases here avoid blank operands in such comparisons.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "formula/catalogue.hpp"
#include "formula/evaluator.hpp"
#include "formula/formula_sql.hpp"
#include "formula/parser.hpp"
#include "model/json_path.hpp"
#include "platform/json/read.hpp"

namespace korvell::formula {
namespace {

enum class Compare {
  Value,   // the SQL value equals the evaluated value on every row
  Filter,  // the rows the SQL keeps in WHERE are the rows evaluating to true
};

struct AgreementCase {
  std::string formula;
  Compare compare = Compare::Value;
};

// Fields of the fixture table; the n* fields are numbers.
const std::vector<std::string> kFieldIds = {"n1", "n2", "t1", "t2", "d", "day"};

const std::vector<std::string> kRows = {
    R"({"n1":3,"n2":4,"t1":"abc","t2":"abc","d":{"a":{"b":5},"s":"x"}})",
    R"({"n1":0,"n2":-2.5,"t1":"","t2":"xyz","d":{"a":{"b":7}}})",
    R"({})",
    R"({"n1":10,"t1":"Abc","t2":"  padded  ","d":{"s":""}})",
    R"({"n1":7,"n2":0,"t1":" ","t2":"MiXeD case"})",
    R"({"n1":-1.75,"n2":2,"t1":"élan","t2":"ÉLAN"})",
};

const std::vector<AgreementCase> kCases = {
    {"{n1} + {n2}"},
    {"{n1} - 1"},
    {"{n1} * {n2}"},
    {"{n1} / {n2}"},
    {"{n1} / 0"},
    {"-{n1}"},
    {"{n1} * 2 + {n2} / 4"},
    {"{n1} > 2", Compare::Filter},
    {"{n1} <= {n2}", Compare::Filter},
    {"{n1} == 3", Compare::Filter},
    {"{n1} * 2 + {n2} / 4 > 1", Compare::Filter},
    {"{t1} == \"abc\"", Compare::Filter},
    {"{t1} != \"abc\"", Compare::Filter},
    {"\"abc\" == {t1}", Compare::Filter},
    {"{t1} & \"-\" & {n1}"},
    {"{t1} & {t2}"},
    {"IF({n1} > 5, \"big\", \"small\")"},
    {"IF({n1} > 5, {n1}, 0)"},
    {"IF({t1} == \"abc\", {n2}, {n1})"},
    {"IF({n1} > 1, {n2} > 1, false)", Compare::Filter},
    {"JSON_LOOKUP({d}, \"/a/b\") + 1"},
    {"JSON_LOOKUP({d}, \"/s\") & \"!\""},
    {"JSON_LOOKUP({d}, \"/s\") == \"x\"", Compare::Filter},
    // Function bodies with a SQL form (logic, text, number). SQLite's LOWER
    // and UPPER fold ASCII letters only, so cases that change the case of
    // other letters (LOWER of "ÉLAN") would differ from the Unicode-aware
    // evaluator; the rows below avoid them.
    {"AND({n1} > 0, {n2} > 0)", Compare::Filter},
    {"OR({n1} > 5, {n2} > 3)", Compare::Filter},
    {"NOT({n1} > 2)", Compare::Filter},
    {"CONCAT({t1}, \"-\", {t2})"},
    {"CONCAT({n1}, \"/\", {n2})"},
    {"CONTAINS({t2}, \"ed c\")", Compare::Filter},
    {"CONTAINS({t1}, \"B\")", Compare::Filter},
    {"CONTAINS({t1}, \"\")", Compare::Filter},
    {"STARTS_WITH({t1}, \"AB\")", Compare::Filter},
    {"UPPER({t2})"},
    {"LOWER({t1})"},
    {"TRIM({t2})"},
    {"LEN({t1})"},
    {"ISBLANK({t1})", Compare::Filter},
    {"ISBLANK({n2})", Compare::Filter},
    {"COALESCE({n2}, {n1}, 0)"},
    {"FIRST_NONBLANK({n2}, 0)"},
    {"FIRST_NONBLANK({n2})"},
    {"ROUND({n2} / 3, 2)"},
    {"ROUND({n1} / 4)"},
    {"ABS({n2})"},
    {"CEILING({n2})"},
    {"FLOOR({n2})"},
    {"INT({n1} / 4)"},
    {"MIN({n1}, {n2}, 1)"},
    {"MAX({n1}, {n2})"},
    {"SUM({n1}, {n2})"},
    {"AVERAGE({n1}, {n2}, 2)"},
};

// Statement parameters as the binder collects them.
using Params = std::vector<FormulaValue>;

FormulaSqlContext make_context(Params& params) {
  FormulaSqlContext context;
  context.resolve_field = [&params](std::string_view id, std::optional<std::string_view> pointer,
                                    bool numeric) -> model::ModelResult<std::string> {
    std::string path = "$.\"" + std::string(id) + "\"";
    if (pointer) {
      auto rest = model::pointer_to_json_path(*pointer);
      if (!rest) return std::unexpected(rest.error());
      path += rest->substr(1);
    }
    params.push_back(FormulaValue::text(path));
    return numeric ? std::string("CAST(json_extract(r.fields, ?) AS REAL)") : std::string("(r.fields ->> ?)");
  };
  context.bind_literal = [&params](const FormulaValue& v) -> model::ModelResult<std::string> {
    params.push_back(v);
    return std::string("?");
  };
  context.is_numeric_field = [](std::string_view id) { return id.starts_with("n"); };
  return context;
}

struct Database {
  sqlite3* db = nullptr;
  Database() {
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    exec("CREATE TABLE r (id INTEGER PRIMARY KEY, fields TEXT NOT NULL)");
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO r (id, fields) VALUES (?, ?)", -1, &stmt, nullptr);
      sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_text(stmt, 2, kRows[i].c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
      sqlite3_finalize(stmt);
    }
  }
  ~Database() { sqlite3_close(db); }
  void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  // One value per row (Value) or the ids of the kept rows (Filter), rendered
  // as comparable texts.
  std::vector<std::string> run(const std::string& sql, const Params& params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
      return {};
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const FormulaValue& p = params[i];
      if (p.is_text()) sqlite3_bind_text(stmt, index, p.as_text().c_str(), -1, SQLITE_TRANSIENT);
      if (p.is_number()) sqlite3_bind_double(stmt, index, p.as_number());
      if (p.is_boolean()) sqlite3_bind_int(stmt, index, p.as_boolean() ? 1 : 0);
    }
    std::vector<std::string> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_NULL:
          out.push_back("null");
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          out.push_back(number_text(sqlite3_column_double(stmt, 0)));
          break;
        default:
          out.push_back("text:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }

  static std::string number_text(double v) {
    if (v == 0) v = 0;  // -0 and 0 agree
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return std::string("number:") + buf;
  }
};

std::string evaluated_text(const FormulaValue& v) {
  if (v.is_null()) return "null";
  if (v.is_number()) return Database::number_text(v.as_number());
  if (v.is_boolean()) return Database::number_text(v.as_boolean() ? 1 : 0);
  if (v.is_text()) return "text:" + v.as_text();
  return "other:" + value_debug(v);
}

FormulaRow evaluator_row(const std::string& json_text) {
  FormulaRow row;
  for (const auto& id : kFieldIds) row[id] = FormulaValue::null();
  auto parsed = platform::json::parse(json_text);
  EXPECT_TRUE(parsed.has_value());
  for (const auto& [name, value] : parsed->as_object()) {
    if (auto cell = model::json_to_cell_value(value)) row[name] = std::move(*cell);
  }
  return row;
}

// Whether every function the formula calls has both bodies attached.
bool functions_attached(const FormulaExpr& expr) {
  if (expr.kind == ExprNodeKind::Call && expr.name != "JSON_LOOKUP" && expr.function != nullptr &&
      (expr.function->evaluator() == nullptr || expr.function->sql_compiler() == nullptr)) {
    return false;
  }
  for (const auto& child : expr.children) {
    if (!functions_attached(child)) return false;
  }
  return true;
}

TEST(FormulaSqlAgreementTest, EvaluatorAndSqlAgreeOnEveryRow) {
  Database database;
  std::vector<FormulaRow> rows;
  for (const auto& json : kRows) rows.push_back(evaluator_row(json));

  for (const auto& c : kCases) {
    auto expr = parse_formula(c.formula);
    ASSERT_TRUE(expr.has_value()) << c.formula << ": " << expr.error().to_string();
    if (!functions_attached(*expr)) continue;  // bodies not written yet
    Params params;
    auto sql = compile_formula_sql(*expr, make_context(params), 0, false);
    ASSERT_TRUE(sql.has_value()) << c.formula << ": " << sql.error().message();

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto value = eval_formula_expr(*expr, rows[i], 0);
      ASSERT_TRUE(value.has_value()) << c.formula << " row " << i << ": " << value.error().to_string();
      if (c.compare == Compare::Value) {
        expected.push_back(evaluated_text(*value));
      } else if ((value->is_boolean() && value->as_boolean()) || (value->is_number() && value->as_number() != 0)) {
        expected.push_back(Database::number_text(static_cast<double>(i)));
      }
    }
    const std::string statement = c.compare == Compare::Value ? "SELECT " + *sql + " FROM r ORDER BY id"
                                                              : "SELECT id FROM r WHERE " + *sql + " ORDER BY id";
    EXPECT_EQ(database.run(statement, params), expected) << c.formula << "\n" << statement;
  }
}

}  // namespace
}  // namespace korvell::formula
