// Building a table's formula plan: parsing every formula field, resolving its
// references and marking cycles, for chains of formula fields (each field
// reads the one before it) of 1,000 to 5,000 fields and for a wide table in
// which every formula reads the same 20 fields. Computing the end of a chain
// shows the cost of one record's computation through every link.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formula/compute/formula_plan.hpp"

namespace {

using korvell::model::FieldDef;
namespace model = korvell::model;

FieldDef formula(std::string id, std::string expression) {
  model::FieldType::Formula f;
  f.definition.expression = std::move(expression);
  return {id, id, id, model::FieldType(std::move(f))};
}

std::vector<FieldDef> chain(std::size_t length) {
  std::vector<FieldDef> fields;
  fields.push_back(formula("k0", "1"));
  for (std::size_t i = 1; i < length; ++i) {
    fields.push_back(formula("k" + std::to_string(i), "{k" + std::to_string(i - 1) + "} + 1"));
  }
  return fields;
}

void BM_CompileChain(benchmark::State& state) {
  const auto fields = chain(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto plan = korvell::formula::compile_table_formulas(fields);
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_CompileChain)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CompileWideTable(benchmark::State& state) {
  std::vector<FieldDef> fields;
  for (int i = 0; i < 20; ++i) {
    fields.push_back({"s" + std::to_string(i), "s", "s", model::FieldType(model::FieldType::Number{})});
  }
  std::string sum = "{s0}";
  for (int i = 1; i < 20; ++i) sum += " + {s" + std::to_string(i) + "}";
  for (int i = 0; i < state.range(0); ++i) fields.push_back(formula("f" + std::to_string(i), sum));
  for (auto _ : state) {
    auto plan = korvell::formula::compile_table_formulas(fields);
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_CompileWideTable)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ComputeChainEnd(benchmark::State& state) {
  const auto fields = chain(static_cast<std::size_t>(state.range(0)));
  const auto plan = korvell::formula::compile_table_formulas(fields);
  const std::string last = fields.back().id;
  for (auto _ : state) {
    auto value = korvell::formula::compute_field_with_fresh_state(plan, {}, last);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ComputeChainEnd)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
