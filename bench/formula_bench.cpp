// Formula evaluation speed: one formula field computed for each of 1,000,000
// in-memory records under a table plan, as the grid and exports compute cells,
// and a formula condition run as a SQL filter over 1,000,000 stored records
// beside the hand-written SQL of the same condition.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "formula/compute/formula_plan.hpp"
#include "formula/formula_sql.hpp"
#include "formula/parser.hpp"

namespace {

using korvell::formula::FormulaRow;
using korvell::formula::FormulaValue;
using korvell::model::FieldDef;
namespace model = korvell::model;

constexpr std::size_t kRows = 1000000;

FieldDef stored(std::string id, model::FieldType type) { return {id, id, id, std::move(type)}; }

FieldDef formula(std::string id, std::string expression) {
  model::FieldType::Formula f;
  f.definition.expression = std::move(expression);
  return {id, id, id, model::FieldType(std::move(f))};
}

void run_formula(benchmark::State& state, const std::vector<FieldDef>& fields, const std::vector<FormulaRow>& rows) {
  const auto plan = korvell::formula::compile_table_formulas(fields);
  auto probe = korvell::formula::compute_field_with_fresh_state(plan, rows.front(), "f");
  if (!probe) {
    state.SkipWithError(probe.error().cell_text().c_str());
    return;
  }
  for (auto _ : state) {
    for (const auto& row : rows) {
      auto value = korvell::formula::compute_field_with_fresh_state(plan, row, "f");
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}

void BM_FormulaArithmetic(benchmark::State& state) {
  const std::vector<FieldDef> fields = {stored("a", model::FieldType::Number{}),
                                        stored("b", model::FieldType::Number{}), formula("f", "{a} * 2 + {b} / 4")};
  std::vector<FormulaRow> rows(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    rows[i] = {{"a", FormulaValue::number(static_cast<double>(i))}, {"b", FormulaValue::number(i % 97)}};
  }
  run_formula(state, fields, rows);
}
BENCHMARK(BM_FormulaArithmetic)->Unit(benchmark::kMillisecond);

void BM_FormulaText(benchmark::State& state) {
  const std::vector<FieldDef> fields = {
      stored("name", model::FieldType::Text{}),
      formula("f", "IF(LEN({name}) > 8, UPPER({name}), {name} & \"!\") & \" (\" & LEN({name}) & \")\"")};
  std::vector<FormulaRow> rows(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    rows[i] = {{"name", FormulaValue::text(i % 3 == 0 ? "Company " + std::to_string(i) : "Acme")}};
  }
  run_formula(state, fields, rows);
}
BENCHMARK(BM_FormulaText)->Unit(benchmark::kMillisecond);

std::vector<FormulaRow> date_rows() {
  std::vector<FormulaRow> rows(kRows);
  constexpr std::int64_t kDay = 86400000;
  for (std::size_t i = 0; i < kRows; ++i) {
    rows[i] = {{"day", FormulaValue::date(1704067200000 + static_cast<std::int64_t>(i % 3650) * kDay)},
               {"cutoff", FormulaValue::date(1735689600000)}};
  }
  return rows;
}

void BM_FormulaDateCompare(benchmark::State& state) {
  const std::vector<FieldDef> fields = {stored("day", model::FieldType::Date{}),
                                        stored("cutoff", model::FieldType::Date{}),
                                        formula("f", "IF({day} >= {cutoff}, {day}, {cutoff})")};
  run_formula(state, fields, date_rows());
}
BENCHMARK(BM_FormulaDateCompare)->Unit(benchmark::kMillisecond);

void BM_FormulaDateFunctions(benchmark::State& state) {
  const std::vector<FieldDef> fields = {
      stored("day", model::FieldType::Date{}), stored("cutoff", model::FieldType::Date{}),
      formula("f", "IF(YEAR({day}) >= 2026, DATEADD({day}, 1, \"months\"), {cutoff})")};
  run_formula(state, fields, date_rows());
}
BENCHMARK(BM_FormulaDateFunctions)->Unit(benchmark::kMillisecond);

// ---- The same condition as SQL: translated from the formula and by hand ----

struct FilterDatabase {
  sqlite3* db = nullptr;
  FilterDatabase() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE r (id INTEGER PRIMARY KEY, fields TEXT NOT NULL)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO r (id, fields) VALUES (?, ?)", -1, &insert, nullptr);
    for (std::size_t i = 0; i < kRows; ++i) {
      const std::string json = "{\"a\":" + std::to_string(i % 1000) + ",\"b\":" + std::to_string(i % 97) + "}";
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_text(insert, 2, json.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~FilterDatabase() { sqlite3_close(db); }

  std::int64_t count(const std::string& where, const std::vector<FormulaValue>& params) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT count(*) FROM r WHERE " + where;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (params[i].is_text()) sqlite3_bind_text(stmt, index, params[i].as_text().c_str(), -1, SQLITE_TRANSIENT);
      if (params[i].is_number()) sqlite3_bind_double(stmt, index, params[i].as_number());
    }
    sqlite3_step(stmt);
    const std::int64_t n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  }
};

FilterDatabase& filter_database() {
  static FilterDatabase database;
  return database;
}

void BM_FilterTranslatedFormula(benchmark::State& state) {
  auto expr = korvell::formula::parse_formula("{a} * 2 + {b} / 4 > 1000");
  std::vector<FormulaValue> params;
  korvell::formula::FormulaSqlContext context;
  context.resolve_field = [&params](std::string_view id, std::optional<std::string_view>,
                                    bool numeric) -> model::ModelResult<korvell::formula::TypedSql> {
    params.push_back(FormulaValue::text("$.\"" + std::string(id) + "\""));
    return korvell::formula::TypedSql{numeric ? "CAST(r.fields ->> ? AS REAL)" : "(r.fields ->> ?)",
                                      korvell::formula::SqlValueKind::Number};
  };
  context.bind_literal = [&params](const FormulaValue& v) -> model::ModelResult<std::string> {
    params.push_back(v);
    return std::string("?");
  };
  context.is_numeric_field = [](std::string_view) { return true; };
  auto where = korvell::formula::compile_formula_sql(*expr, context, 0, false);
  auto& database = filter_database();
  for (auto _ : state) benchmark::DoNotOptimize(database.count(where->sql, params));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_FilterTranslatedFormula)->Unit(benchmark::kMillisecond);

void BM_FilterHandWritten(benchmark::State& state) {
  auto& database = filter_database();
  const std::string where = "(r.fields ->> '$.a') * 2 + (r.fields ->> '$.b') / 4.0 > 1000";
  for (auto _ : state) benchmark::DoNotOptimize(database.count(where, {}));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_FilterHandWritten)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
