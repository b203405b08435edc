// The command palette's ranking per keystroke over 10,000 rows (tables,
// fields and commands), beside a plain case-insensitive substring filter of
// the same rows. Goal: under 2 ms per keystroke.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "gpui/core/palette/palette.hpp"
#include "gpui/core/palette/palette_score.hpp"

namespace {

using namespace korvell::gpui;

std::vector<PaletteEntry> sample_entries() {
  PaletteSources src;
  src.now_ms = 1'700'000'000'000;
  src.table_open = true;
  static const char* words[] = {"Orders", "Customers", "Leads", "Invoices", "Contacts", "Deals", "Vendors", "Tickets"};
  for (int i = 0; i < 6000; ++i) {
    src.tables.push_back(
        {"tbl_" + std::to_string(i),
         std::string(words[i % 8]) + " " + std::to_string(2020 + i % 7) + " region " + std::to_string(i),
         src.now_ms - i * 60'000LL});
  }
  std::vector<PaletteSources::Column> columns;
  static const char* fields[] = {"Email", "Company domain", "First name", "Last name", "LinkedIn URL", "Phone"};
  for (int i = 0; i < 3950; ++i) {
    columns.push_back({"fld_" + std::to_string(i), std::string(fields[i % 6]) + " " + std::to_string(i), i % 10 == 0});
  }
  src.grid_columns = std::move(columns);
  auto entries = build_palette_entries(src);
  entries.resize(std::min<std::size_t>(entries.size(), 10'000));
  return entries;
}

const std::vector<PaletteEntry>& entries() {
  static const auto all = sample_entries();
  return all;
}

// Typing "comp dom" one keystroke at a time.
const std::vector<std::string>& keystrokes() {
  static const std::vector<std::string> typed{"c", "co", "com", "comp", "comp ", "comp d", "comp do", "comp dom"};
  return typed;
}

void BM_PaletteRankPerKeystroke(benchmark::State& state) {
  Palette palette(entries());
  std::size_t k = 0;
  for (auto _ : state) {
    palette.sync_query(keystrokes()[k++ % keystrokes().size()]);
    benchmark::DoNotOptimize(palette.row_count());
  }
  state.counters["rows"] = static_cast<double>(entries().size());
}
BENCHMARK(BM_PaletteRankPerKeystroke)->Unit(benchmark::kMillisecond);

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void BM_PlainSubstringFilter(benchmark::State& state) {
  std::vector<std::string> titles;
  for (const auto& e : entries()) titles.push_back(lower(e.title));
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string query = lower(keystrokes()[k++ % keystrokes().size()]);
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (titles[i].find(query) != std::string::npos) hits.push_back(i);
    }
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_PlainSubstringFilter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
