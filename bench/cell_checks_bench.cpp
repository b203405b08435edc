// Cell value checks run for every typed, pasted and imported cell; select
// choice checks for every field save. Both should stay linear in their input.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/field_type.hpp"
#include "model/validation/cell_checks.hpp"

namespace {

using namespace korvell::model;

void BM_CheckCellValue(benchmark::State& state, FieldType type, std::string text) {
  for (auto _ : state) benchmark::DoNotOptimize(check_cell_value(text, type));
}

BENCHMARK_CAPTURE(BM_CheckCellValue, text, FieldType(FieldType::Text{}), std::string("  Acme Corporation  "));
BENCHMARK_CAPTURE(BM_CheckCellValue, formatted_number,
                  FieldType(FieldType::Number{NumberFormat{.currency = "EUR", .thousands = true}}),
                  std::string("EUR 1,234,567.89"));
BENCHMARK_CAPTURE(BM_CheckCellValue, url, FieldType(FieldType::Url{UrlOptions{.strip_www = true}}),
                  std::string("https://www.example.co.uk/path/to?q=1"));
BENCHMARK_CAPTURE(BM_CheckCellValue, email, FieldType(FieldType::Email{}), std::string("Jane.Doe@Example.COM"));
BENCHMARK_CAPTURE(BM_CheckCellValue, date, FieldType(FieldType::Date{}), std::string("2024-06-15T10:00:00Z"));
BENCHMARK_CAPTURE(BM_CheckCellValue, long_text, FieldType(FieldType::Text{}), std::string(100'000, 'x'));

void BM_ValidateSelectChoices(benchmark::State& state) {
  std::vector<SelectChoice> choices;
  for (int i = 0; i < state.range(0); ++i) {
    choices.push_back({ChoiceColor::Blue, "choice_" + std::to_string(i), "Option number " + std::to_string(i)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(validate_select_choices(choices));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateSelectChoices)->Range(8, 500)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
