// Reading and writing a JSON document of about 1 MB: rows of records with
// text, numbers kept as written, flags, nested lists and escaped strings.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace {

using namespace korvell::platform::json;

std::string make_document(std::size_t target_bytes) {
  Array rows;
  std::string text;
  for (std::size_t i = 0; text.size() < target_bytes; ++i) {
    Object row{
        {"id", "rec_" + std::to_string(i)},
        {"name", "Caf\xc3\xa9 \"Nord\" #" + std::to_string(i) + "\tline\nbreak"},
        {"score", Number::from_text(std::to_string(i % 997) + ".25")},
        {"count", static_cast<std::int64_t>(i * 7919)},
        {"active", i % 3 == 0},
        {"tags", Array{"alpha", "beta", Value(nullptr), Number::from_text("1e-3")}},
        {"owner", Object{{"email", "user" + std::to_string(i) + "@example.com"},
                         {"since", 1700000000 + static_cast<std::int64_t>(i)}}},
    };
    rows.push_back(std::move(row));
    if (i % 256 == 0) text = write(Value(rows));
  }
  return write(Value(std::move(rows)));
}

const std::string& document() {
  static const std::string text = make_document(1 << 20);
  return text;
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = parse(text);
    if (!value) state.SkipWithError(value.error().to_string().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_ParseRefusingDuplicates(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = parse(text, {.duplicates = DuplicateMembers::Refuse});
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRefusingDuplicates)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
  const std::string& text = document();
  const Value value = *parse(text);
  for (auto _ : state) {
    std::string out = write(value);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
