// Opening workspace databases: an encrypted file already at the latest
// schema (the everyday open: no backup, no migration step), and a new
// in-memory store that runs every migration step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "storage/database/workspace_opener.hpp"

namespace {

using korvell::storage::DatabaseKey;

DatabaseKey bench_key() {
  DatabaseKey key;
  for (std::size_t i = 0; i < key.bytes().size(); ++i) key.bytes()[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return key;
}

void BM_OpenUpToDateEncryptedDatabase(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvell-open-bench-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(pattern.data());
  auto path = dir / "projects" / "ws_bench.sqlite3";
  {
    DatabaseKey key = bench_key();
    if (!korvell::storage::open_workspace_database(path, key)) state.SkipWithError("first open failed");
  }
  for (auto _ : state) {
    DatabaseKey key = bench_key();
    auto store = korvell::storage::open_workspace_database(path, key);
    if (!store) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(store);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenUpToDateEncryptedDatabase)->Unit(benchmark::kMillisecond);

void BM_MigrateNewInMemoryStore(benchmark::State& state) {
  for (auto _ : state) {
    auto store = korvell::storage::open_in_memory_workspace_store();
    if (!store) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_MigrateNewInMemoryStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
