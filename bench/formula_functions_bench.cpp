// Speed of single function calls as a formula column makes them once per
// row: text functions that may allocate (LEN, UPPER, CONCAT, SUBSTITUTE), a
// regular expression compiled per call, date parts read in a zone, and the
// clean-up cores.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formula/evaluator.hpp"
#include "formula/functions/formula_clock.hpp"
#include "formula/parser.hpp"

namespace {

using korvell::formula::FormulaRow;
using korvell::formula::FormulaValue;

void run(benchmark::State& state, const std::string& text, FormulaRow row) {
  auto expr = korvell::formula::parse_formula(text);
  if (!expr) {
    state.SkipWithError(expr.error().to_string().c_str());
    return;
  }
  const auto clock = korvell::formula::formula_clock_for_zone("Europe/Paris");
  korvell::formula::with_formula_clock(clock, [&] {
    for (auto _ : state) {
      auto value = korvell::formula::eval_formula_expr(*expr, row, 0);
      benchmark::DoNotOptimize(value);
    }
  });
}

FormulaRow row() {
  return {
      {"name", FormulaValue::text("Dr. JOHN O'BRIEN, MBA")},
      {"company", FormulaValue::text("The Acme Company, LLC")},
      {"title", FormulaValue::text("Senior Vice President of Sales")},
      {"text", FormulaValue::text("Order 4521 shipped to Zoz Rudirudu on time")},
      {"when", FormulaValue::date(1783350300000)},
  };
}

void BM_Len(benchmark::State& s) { run(s, "LEN({text})", row()); }
void BM_Upper(benchmark::State& s) { run(s, "UPPER({text})", row()); }
void BM_Concat(benchmark::State& s) { run(s, "CONCAT({name}, \" at \", {company})", row()); }
void BM_Substitute(benchmark::State& s) { run(s, "SUBSTITUTE({text}, \"o\", \"0\")", row()); }
void BM_RegexExtract(benchmark::State& s) { run(s, "REGEX_EXTRACT({text}, \"[0-9]+\")", row()); }
void BM_Year(benchmark::State& s) { run(s, "YEAR({when})", row()); }
void BM_DateAddMonths(benchmark::State& s) { run(s, "DATEADD({when}, 1, \"months\")", row()); }
void BM_PersonName(benchmark::State& s) { run(s, "PERSON_NAME({name})", row()); }
void BM_CompanyName(benchmark::State& s) { run(s, "COMPANY_NAME({company})", row()); }
void BM_Country(benchmark::State& s) { run(s, "COUNTRY(\"Zimbabwe\")", row()); }
void BM_TitleDepartment(benchmark::State& s) { run(s, "TITLE_DEPARTMENT({title})", row()); }

BENCHMARK(BM_Len);
BENCHMARK(BM_Upper);
BENCHMARK(BM_Concat);
BENCHMARK(BM_Substitute);
BENCHMARK(BM_RegexExtract);
BENCHMARK(BM_Year);
BENCHMARK(BM_DateAddMonths);
BENCHMARK(BM_PersonName);
BENCHMARK(BM_CompanyName);
BENCHMARK(BM_Country);
BENCHMARK(BM_TitleDepartment);

}  // namespace

BENCHMARK_MAIN();
