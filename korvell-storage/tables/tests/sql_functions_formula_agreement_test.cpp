// The evaluator and the SQL form of a formula must give the same answer for
// the same record: filters, sorts and charts over a formula field run its SQL
// form, so any difference shows the wrong records. Formulas are generated from
// templates over the fields of a table, records from pools of numbers, texts
// (letters outside ASCII, white space other than spaces, LIKE wildcards),
// blanks, booleans, dates, JSON documents (blank ones, lists, enrichment error
// cells) and select cells (choice ids, one without a choice). Each formula is
// computed per record under a table plan and, compiled by the query compiler,
// run by SQLite on a connection with the workspace connection's SQL functions
// over the same records stored as JSON; once without a formula clock and once
// with a clock whose zone is not UTC. Add templates for every function with a
// SQL form.
//
// Known, intended differences, which the formulas here avoid: comparisons
// other than those with a text literal follow SQL's NULL rules, so {n} != 3
// or {a} == {b} keep no blank record in SQL while the evaluator reads blank as
// unequal to 3 and equal to blank; and an empty text reads as NULL in SQL.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formula/compute/formula_plan.hpp"
#include "formula/functions/formula_clock.hpp"
#include "model/json_document.hpp"
#include "platform/json/write.hpp"
#include "query/formula_field_sql.hpp"
#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaRow;
using formula::FormulaValue;
using model::FieldDef;

enum class Compare {
  Value,   // the SQL value equals the computed value on every record
  Filter,  // the records the SQL keeps in WHERE are those computing to true
};

struct Template {
  std::string formula;  // $N and $M stand for number fields, $T and $U for text fields
  Compare compare = Compare::Value;
};

const std::vector<Template> kTemplates = {
    // Numbers join and count by their text form.
    {"$N & $M"},
    {"$N & $T"},
    {"$T & \"-\" & $N"},
    {"CONCAT($N, \"/\", $M)"},
    {"LEN($N & \"\")"},
    {"LEN($T)"},
    {"$N & $M == \"2821785\"", Compare::Filter},
    {"CONTAINS($N, \".\")", Compare::Filter},
    {"CONTAINS($N & \"\", \"e\")", Compare::Filter},
    // Rounding on the decimal text.
    {"ROUND($N, 2)"},
    {"ROUND($N)"},
    {"ROUND($N / 3, 1)"},
    {"ROUND($N * 1.5, 3)"},
    {"ROUND($N, 2) == 1.01", Compare::Filter},
    // Case, blank and search rules on text outside ASCII.
    {"UPPER($T)"},
    {"LOWER($T)"},
    {"UPPER($N)"},
    {"LOWER($T & $U)"},
    {"TRIM($T)"},
    {"TRIM($N)"},
    {"ISBLANK($T)", Compare::Filter},
    {"ISBLANK($N)", Compare::Filter},
    {"NOT(ISBLANK($T))", Compare::Filter},
    {"CONTAINS($T, $U)", Compare::Filter},
    {"CONTAINS($T, \"ß\")", Compare::Filter},
    {"CONTAINS($T, \"SS\")", Compare::Filter},
    {"CONTAINS($T, \"É\")", Compare::Filter},
    {"CONTAINS($T, \"%\")", Compare::Filter},
    {"CONTAINS($T, \"_o\")", Compare::Filter},
    {"CONTAINS($T, \"\")", Compare::Filter},
    {"STARTS_WITH($T, $U)", Compare::Filter},
    {"STARTS_WITH($T, \"i\")", Compare::Filter},
    {"STARTS_WITH($T, \"σ\")", Compare::Filter},
    {"UPPER($T) == \"STRASSE\"", Compare::Filter},
    {"LOWER($T) == \"élan\"", Compare::Filter},
    {"$T == \"abc\"", Compare::Filter},
    {"$T != \"abc\"", Compare::Filter},
    {"COALESCE($T, $U)"},
    {"COALESCE($T, $U, \"none\")"},
    {"FIRST_NONBLANK($T, $U)"},
    {"FIRST_NONBLANK($T)"},
    {"COALESCE($N, $M, 0)"},
    // Arithmetic, logic and the number functions.
    {"$N + $M"},
    {"$N - 1"},
    {"$N * $M"},
    {"$N / $M"},
    {"-$N"},
    {"$N * 2 + $M / 4"},
    {"$N > 2", Compare::Filter},
    {"$N <= $M", Compare::Filter},
    {"$N == 3", Compare::Filter},
    {"AND($N > 0, $M > 0)", Compare::Filter},
    {"OR($N > 5, $M > 3)", Compare::Filter},
    {"NOT($N > 2)", Compare::Filter},
    {"IF($N > 5, \"big\", \"small\")"},
    {"IF($N > 5, $N, 0)"},
    {"IF($N > 1, $T, $U)"},
    {"IF($N > 1, $M > 1, false)", Compare::Filter},
    {"ABS($N)"},
    {"CEILING($N)"},
    {"FLOOR($N)"},
    {"INT($N / 4)"},
    {"MIN($N, $M, 1)"},
    {"MAX($N, $M)"},
    {"SUM($N, $M)"},
    {"AVERAGE($N, $M, 2)"},
    // Dates.
    {"YEAR({day})"},
    {"MONTH({day})"},
    {"DAY({day})"},
    {"QUARTER({day})"},
    {"WEEK({day})"},
    {"PERIOD({day}, \"month\")"},
    {"PERIOD({day}, \"week\")"},
    {"DATETRUNC({day}, \"quarter\")"},
    {"YEAR({day}) >= 2025", Compare::Filter},
    {"{day} > {day2}", Compare::Filter},
    // Booleans and dates join, count and search by their formula text.
    {"{flag} & \"\""},
    {"{flag} & $T"},
    {"CONCAT({flag}, \"/\", $N)"},
    {"LEN({flag})"},
    {"UPPER({flag})"},
    {"TRIM({flag})"},
    {"CONTAINS({flag}, \"ru\")", Compare::Filter},
    {"STARTS_WITH({flag}, \"F\")", Compare::Filter},
    {"ISBLANK({flag})", Compare::Filter},
    {"{flag} == true", Compare::Filter},
    {"COALESCE({flag}, false)"},
    {"IF({flag}, $T, $U)"},
    {"($N > 2) & \"\""},
    {"AND($N > 0, {flag}) & \"\""},
    {"ISBLANK($T) & \"\""},
    {"CONTAINS($T, \"a\") & \"!\""},
    {"{day} & \"\""},
    {"{day} & \" \" & $T"},
    {"CONCAT(\"on \", {day2})"},
    {"LEN({day})"},
    {"LOWER({day})"},
    {"CONTAINS({day}, \"T15\")", Compare::Filter},
    {"STARTS_WITH({day}, \"2026\")", Compare::Filter},
    {"DATETRUNC({day}, \"month\") & \"\""},
    {"IF($N > 1, {day}, {day2}) & \"\""},
    {"IF($N > 1, {day}, \"\") & \"|\""},
    {"COALESCE({day}, {day2}) & \"\""},
    // JSON documents and multi-select cells: blank JSON, lists searched item by
    // item, enrichment error cells read as blank but by ISBLANK.
    {"ISBLANK({j})", Compare::Filter},
    {"NOT(ISBLANK({j}))", Compare::Filter},
    {"CONTAINS({j}, \"red\")", Compare::Filter},
    {"CONTAINS({j}, \"2\")", Compare::Filter},
    {"CONTAINS({j}, \"true\")", Compare::Filter},
    {"CONTAINS({j}, \"skipped\")", Compare::Filter},
    {"CONTAINS({j}, $T)", Compare::Filter},
    {"{j} & \"\""},
    {"LEN({j})"},
    {"UPPER({j})"},
    {"COALESCE({j}, $T)"},
    {"FIRST_NONBLANK({j}, \"none\")"},
    {"ISBLANK({tags})", Compare::Filter},
    {"CONTAINS({tags}, \"red\")", Compare::Filter},
    {"CONTAINS({tags}, \"élan\")", Compare::Filter},
    {"{tags} & \"\""},
    {"COALESCE({tags}, \"none\")"},
    // Select cells read as their choices' names.
    {"{pick} & \"\""},
    {"{pick} == \"Red\"", Compare::Filter},
    {"LOWER({pick})"},
    {"ISBLANK({pick})", Compare::Filter},
    // JSON look-ups.
    {"JSON_LOOKUP({d}, \"/a/b\") + 1"},
    {"JSON_LOOKUP({d}, \"/s\") & \"!\""},
    {"JSON_LOOKUP({d}, \"/s\") == \"x\"", Compare::Filter},
};

// Field pairs each template is written with.
const std::vector<std::pair<std::string, std::string>> kNumberPairs = {{"{n1}", "{n2}"}, {"{n2}", "{n1}"}};
const std::vector<std::pair<std::string, std::string>> kTextPairs = {{"{t1}", "{t2}"}, {"{t2}", "{t1}"}};

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Formula {
  std::string text;
  Compare compare;
};

std::vector<Formula> generated_formulas() {
  std::vector<Formula> out;
  std::set<std::string> seen;
  for (const auto& t : kTemplates) {
    for (const auto& [n, m] : kNumberPairs) {
      for (const auto& [a, b] : kTextPairs) {
        std::string text = replace_all(replace_all(t.formula, "$N", n), "$M", m);
        text = replace_all(replace_all(text, "$T", a), "$U", b);
        if (seen.insert(text).second) out.push_back({text, t.compare});
      }
    }
  }
  return out;
}

// ---- Records ----

constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t kJuly6th2026 = 1783296000000;

const std::vector<std::optional<double>> kNumbers = {
    821785, 2, 1e15, 1.005, 2.675, -2.5, 0, 3, 0.1, -1.75, 1e-7, 123456.789, 1e21, std::nullopt,
};
const std::vector<std::optional<std::string>> kTexts = {
    "abc",  "ÉLAN",       "élan",  "ß",       "straße", "STRASSE", "İstanbul", "ΣΑΣ",        "\t",
    " \t ", "  padded  ", "naïve", "50%_off", "a\\b",   "\u00a0",  "ǅemal",    "MiXeD case", std::nullopt,
};
const std::vector<std::optional<std::int64_t>> kDates = {
    kJuly6th2026, 1709164800000, 0, kJuly6th2026 + (15 * 60 + 5) * 60 * 1000, -kDay, std::nullopt,
};
const std::vector<std::optional<bool>> kFlags = {true, false, std::nullopt};
const std::vector<std::optional<std::string>> kJsonCells = {
    R"(["Red","Blue"])",
    "[]",
    "{}",
    "null",
    R"([1,"2",true])",
    R"({"a":[]})",
    R"(["ÉLAN"," "])",
    R"({"_korvell_error":{"class":"rate_limited"}})",
    R"({"skipped":"condition_false"})",
    std::nullopt,
};
// Choice ids; "gone" names no choice.
const std::vector<std::optional<std::string>> kMultiSelectCells = {
    R"(["c1","c2"])", R"(["c3"])", R"(["gone"])", "[]", R"(["c2","gone","c1"])", std::nullopt,
};
const std::vector<std::optional<std::string>> kSingleSelectCells = {"c1", "c3", "gone", std::nullopt};
const std::vector<std::optional<std::string>> kDocuments = {
    R"({"a":{"b":5},"s":"x"})", R"({"a":{"b":7}})", R"({"s":""})", R"({"s":"É"})", std::nullopt,
};

FieldDef stored(const std::string& id, model::FieldType type) { return {id, id, id, std::move(type)}; }

FieldDef formula_field(const std::string& expression) {
  model::FormulaDefinition definition;
  definition.expression = expression;
  return {"f", "f", "f", model::FieldType(model::FieldType::Formula{definition})};
}

model::SelectConfig choices() {
  model::SelectConfig config;
  config.choices = {{model::ChoiceColor::Red, "c1", "Red"},
                    {model::ChoiceColor::Blue, "c2", "Blue"},
                    {model::ChoiceColor::Gray, "c3", "Élan"}};
  return config;
}

const std::vector<FieldDef> kStoredFields = {
    stored("n1", model::FieldType::Number{}),
    stored("n2", model::FieldType::Number{}),
    stored("t1", model::FieldType::Text{}),
    stored("t2", model::FieldType::Text{}),
    stored("day", model::FieldType::Date{}),
    stored("day2", model::FieldType::Date{}),
    stored("d", model::FieldType::Json{}),
    stored("flag", model::FieldType::Boolean{}),
    stored("j", model::FieldType::Json{}),
    stored("tags", model::FieldType::MultiSelect{choices()}),
    stored("pick", model::FieldType::SingleSelect{choices()}),
};

// Record i takes the pools' values at staggered positions, so that every
// number meets every other number and most texts meet most other texts.
std::vector<FormulaRow> generated_records() {
  std::vector<FormulaRow> out;
  const std::size_t count = kNumbers.size() * kTexts.size();
  for (std::size_t i = 0; i < count; ++i) {
    FormulaRow row;
    const auto put = [&row](const std::string& id, std::optional<FormulaValue> value) {
      if (value) row[id] = std::move(*value);
    };
    const auto number = [](const std::optional<double>& n) {
      return n ? std::optional(FormulaValue::number(*n)) : std::nullopt;
    };
    const auto text = [](const std::optional<std::string>& t) {
      return t ? std::optional(FormulaValue::text(*t)) : std::nullopt;
    };
    const auto date = [](const std::optional<std::int64_t>& d) {
      return d ? std::optional(FormulaValue::date(*d)) : std::nullopt;
    };
    put("n1", number(kNumbers[i % kNumbers.size()]));
    put("n2", number(kNumbers[(i + i / kNumbers.size()) % kNumbers.size()]));
    put("t1", text(kTexts[i % kTexts.size()]));
    put("t2", text(kTexts[(i + i / kTexts.size()) % kTexts.size()]));
    put("day", date(kDates[i % kDates.size()]));
    put("day2", date(kDates[(i / kDates.size()) % kDates.size()]));
    if (const auto& doc = kDocuments[i % kDocuments.size()]) row["d"] = FormulaValue::json(*doc);
    if (const auto& flag = kFlags[(i / kFlags.size()) % kFlags.size()]) row["flag"] = FormulaValue::boolean(*flag);
    if (const auto& cell = kJsonCells[i % kJsonCells.size()]) row["j"] = FormulaValue::json(*cell);
    if (const auto& cell = kMultiSelectCells[i % kMultiSelectCells.size()]) row["tags"] = FormulaValue::json(*cell);
    put("pick", text(kSingleSelectCells[(i / kSingleSelectCells.size()) % kSingleSelectCells.size()]));
    out.push_back(std::move(row));
  }
  return out;
}

// The record's "fields" document as stored.
std::string record_json(const FormulaRow& row) {
  platform::json::Object object;
  for (const auto& [id, value] : row) {
    if (value.is_date()) {
      object.set(id, platform::json::Value(value.as_date()));
    } else if (value.is_json()) {
      object.set(id, platform::json::Value(value.as_json()));
    } else if (auto json = model::cell_to_json_value(value)) {
      object.set(id, std::move(*json));
    }
  }
  return platform::json::write(platform::json::Value(std::move(object)));
}

// ---- Comparable texts ----

std::string number_text(double v) {
  if (v == 0) v = 0;  // -0 and 0 agree
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return std::string("number:") + buf;
}

std::string computed_text(const FormulaValue& v) {
  if (v.is_null()) return "null";
  if (v.is_number()) return number_text(v.as_number());
  if (v.is_boolean()) return number_text(v.as_boolean() ? 1 : 0);
  if (v.is_date()) return number_text(static_cast<double>(v.as_date()));
  if (v.is_text() || v.is_json()) return "text:" + *v.if_text_or_json();
  return "other:" + formula::value_debug(v);
}

bool is_true(const FormulaValue& v) {
  return (v.is_boolean() && v.as_boolean()) || (v.is_number() && v.as_number() != 0);
}

class Records {
 public:
  explicit Records(const std::vector<FormulaRow>& rows) {
    auto c = Connection::open(":memory:");
    EXPECT_TRUE(c);
    connection_.emplace(std::move(*c));
    EXPECT_TRUE(register_formula_sql_functions(*connection_));
    EXPECT_TRUE(connection_->exec("CREATE TABLE d (id INTEGER PRIMARY KEY, fields TEXT NOT NULL)"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto insert = connection_->prepare("INSERT INTO d (id, fields) VALUES (?, ?)");
      EXPECT_TRUE(insert && insert->bind(1, static_cast<std::int64_t>(i)) && insert->bind(2, record_json(rows[i])) &&
                  insert->step());
    }
  }

  // One value per record (Value) or the ids of the kept records (Filter).
  std::vector<std::string> run(const std::string& statement, const query::SqlParams& params) {
    std::vector<std::string> out;
    auto stmt = connection_->prepare(statement);
    if (!stmt) {
      ADD_FAILURE() << "does not prepare: " << statement;
      return out;
    }
    EXPECT_TRUE(bind_sql_params(*stmt, 1, params));
    while (true) {
      auto row = stmt->step();
      if (!row) {
        ADD_FAILURE() << "fails: " << statement;
        return out;
      }
      if (!*row) break;
      switch (stmt->column_type(0)) {
        case SQLITE_NULL:
          out.push_back("null");
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          out.push_back(number_text(stmt->column_double(0)));
          break;
        default:
          out.push_back("text:" + stmt->column_text(0));
      }
    }
    return out;
  }

 private:
  std::optional<Connection> connection_;
};

// Every generated formula against every record, under the thread's current
// formula clock.
void expect_agreement(const std::vector<FormulaRow>& rows, Records& records) {
  const std::vector<Formula> formulas = generated_formulas();
  ASSERT_GT(formulas.size(), 100u);
  for (const auto& f : formulas) {
    std::vector<FieldDef> fields = kStoredFields;
    fields.push_back(formula_field(f.text));
    const formula::FormulaPlan plan = formula::compile_table_formulas(fields);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto value = formula::compute_field_with_fresh_state(plan, rows[i], "f");
      ASSERT_TRUE(value.has_value()) << f.text << " record " << i << ": " << value.error().cell_text();
      if (f.compare == Compare::Value) {
        expected.push_back(computed_text(*value));
      } else if (is_true(*value)) {
        expected.push_back(number_text(static_cast<double>(i)));
      }
    }
    auto sql = query::field_expression_sql(fields.back(), fields);
    ASSERT_TRUE(sql.has_value()) << f.text << ": " << sql.error().message();
    const std::string statement = f.compare == Compare::Value ? "SELECT " + sql->sql + " FROM d ORDER BY id"
                                                              : "SELECT id FROM d WHERE " + sql->sql + " ORDER BY id";
    const std::vector<std::string> actual = records.run(statement, sql->params);
    if (f.compare == Compare::Filter) {
      EXPECT_EQ(actual, expected) << f.text << "\n" << statement;
      continue;
    }
    ASSERT_EQ(actual.size(), expected.size()) << f.text << "\n" << statement;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i], expected[i]) << f.text << " on " << record_json(rows[i]);
    }
  }
}

TEST(SqlFunctionsFormulaAgreement, EvaluatorAndSqlAgreeOnEveryRecord) {
  const std::vector<FormulaRow> rows = generated_records();
  Records records(rows);
  {
    SCOPED_TRACE("without a formula clock");
    expect_agreement(rows, records);
  }
  SCOPED_TRACE("with a clock at UTC+5:45");
  formula::with_formula_clock(formula::formula_clock_for_zone("Asia/Kathmandu"),
                              [&] { expect_agreement(rows, records); });
}

}  // namespace
}  // namespace korvell::storage
