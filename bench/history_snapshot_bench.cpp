// Kept table versions: capturing a 100,000-row by 20-field table into the
// encrypted chunk store and loading it back, against one zstd (level 3) plus
// AES-256-GCM pass over the same payload bytes; and the chunk bytes on disk
// of ten versions of a table that changed in 1% of its rows between each,
// against one version.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/compression/zstd_codec.hpp"
#include "platform/crypto/aes_gcm.hpp"
#include "platform/json/write.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"
#include "storage/history/snapshots/snapshot_capture.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/tables/table_creation.hpp"

namespace {

namespace st = korvell::storage;
namespace json = korvell::platform::json;

constexpr int kRows = 100'000;
constexpr int kFields = 20;

st::DatabaseKey bench_key() {
  st::DatabaseKey key;
  for (std::size_t i = 0; i < key.bytes().size(); ++i) key.bytes()[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return key;
}

std::string row_json(int row, int generation) {
  json::Object o;
  for (int f = 0; f < kFields; ++f) {
    o.set("f" + std::to_string(f),
          "value " + std::to_string(row) + "/" + std::to_string(f) + "/" + std::to_string(f == 0 ? generation : 0));
  }
  return json::write(json::Value(std::move(o)));
}

struct BenchTable {
  std::filesystem::path dir;
  std::optional<st::WorkspaceStore> store;
  std::string table_id;
  std::size_t payload_bytes = 0;  // row fields texts

  BenchTable() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvell-history-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    auto key = bench_key();
    auto opened = st::open_workspace_database(dir / "ws.sqlite3", key);
    if (!opened) throw std::runtime_error("open failed");
    store.emplace(std::move(*opened));
    auto plan = st::plan_new_table(*store, "Bench");
    if (!plan) throw std::runtime_error("plan failed");
    for (int f = 0; f < kFields - 1; ++f) {
      std::string id = "f" + std::to_string(f);
      plan->fields.push_back(st::FieldDef{id, id, "Field " + std::to_string(f), korvell::model::FieldType::Text{}});
    }
    st::CommitScope scope;
    scope.table_ids = {plan->id};
    auto commit = st::record_desktop_commit(
        *store,
        st::ChangeSpec{
            "Create table", st::CommitKind::TableCreated, scope, {}, st::ChangeOrigin::User, st::RestorePoint::Skip});
    if (!commit || !st::create_table(*store, store->workspace_id(), *plan, *commit)) {
      throw std::runtime_error("create failed");
    }
    table_id = plan->id;
    auto& c = store->connection();
    auto tx = st::WriteTransaction::begin(c);
    (void)st::run_sql(c, "INSERT INTO local_search_write_owner (id) VALUES (1)");
    for (int r = 0; r < kRows; ++r) {
      std::string id = "rec" + std::to_string(r);
      std::string fields = row_json(r, 0);
      payload_bytes += fields.size();
      (void)st::run_sql(c,
                        "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                        "VALUES (?1, ?2, ?3, 1, 1)",
                        id, table_id, static_cast<std::int64_t>(r));
      (void)st::run_sql(c,
                        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                        "VALUES (?1, ?2, jsonb(?3), 1)",
                        id, table_id, fields);
    }
    (void)st::run_sql(c, "DELETE FROM local_search_write_owner");
    (void)st::run_sql(c, "UPDATE local_table_stats SET record_count = ?2, next_position = ?2 WHERE table_id = ?1",
                      table_id, static_cast<std::int64_t>(kRows));
    if (!tx || !tx->commit()) throw std::runtime_error("rows failed");
  }
  ~BenchTable() {
    store.reset();
    std::filesystem::remove_all(dir);
  }
  void clear_versions() {
    (void)store->connection().exec("DELETE FROM vc_snapshot_manifests; DELETE FROM vc_snapshot_chunks;");
  }
  bool capture(const std::string& commit) {
    auto tx = st::WriteTransaction::begin(store->connection());
    auto id = st::capture_table_snapshot(*store, store->workspace_id(), table_id, commit, "snap_" + commit);
    return tx && id && *id && tx->commit();
  }
  std::int64_t chunk_bytes() {
    auto n = st::query_int(store->connection(), "SELECT COALESCE(SUM(length(ciphertext)), 0) FROM vc_snapshot_chunks");
    return n ? *n : -1;
  }
};

BenchTable& table() {
  static BenchTable t;
  return t;
}

void BM_CaptureSnapshot(benchmark::State& state) {
  auto& t = table();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    t.clear_versions();
    state.ResumeTiming();
    if (!t.capture("cap" + std::to_string(n++))) state.SkipWithError("capture failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.payload_bytes));
}
BENCHMARK(BM_CaptureSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreSnapshot(benchmark::State& state) {
  auto& t = table();
  t.clear_versions();
  if (!t.capture("restore")) state.SkipWithError("capture failed");
  for (auto _ : state) {
    auto version = st::load_table_version(*t.store, "snap_restore");
    if (!version || !*version) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(version);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.payload_bytes));
}
BENCHMARK(BM_RestoreSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same row bytes through one zstd frame and one AES-256-GCM seal, and
// back.
void BM_ZstdAesGcmSameBytes(benchmark::State& state) {
  auto& t = table();
  std::string all;
  all.reserve(t.payload_bytes);
  for (int r = 0; r < kRows; ++r) all += row_json(r, 0);
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 12> nonce{};
  for (auto _ : state) {
    auto packed = korvell::platform::compression::zstd_compress(korvell::platform::as_bytes(all), 3);
    auto sealed = korvell::platform::crypto::aes256_gcm_seal(key, nonce, *packed);
    auto opened = korvell::platform::crypto::aes256_gcm_open(key, nonce, *sealed);
    auto plain = korvell::platform::compression::zstd_decompress(*opened, all.size());
    if (!plain || plain->size() != all.size()) state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_ZstdAesGcmSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten versions, 1% of the rows edited before each: one block of adjacent
// rows (argument 0), or every hundredth row (argument 1), which touches
// every page of 256 rows.
void BM_TenVersionsOnePercentChanged(benchmark::State& state) {
  const bool spread = state.range(0) == 1;
  auto& t = table();
  auto& c = t.store->connection();
  for (auto _ : state) {
    t.clear_versions();
    if (!t.capture("one")) state.SkipWithError("capture failed");
    std::int64_t one = t.chunk_bytes();
    t.clear_versions();
    for (int v = 0; v < 10; ++v) {
      (void)st::run_sql(c, "INSERT INTO local_search_write_owner (id) VALUES (1)");
      for (int k = 0; k < kRows / 100; ++k) {
        int r = spread ? k * 100 + v : v * 7'919 % (kRows - kRows / 100) + k;
        (void)st::run_sql(c, "UPDATE local_record_data SET fields = jsonb(?2) WHERE record_id = ?1",
                          "rec" + std::to_string(r), row_json(r, v + 1));
      }
      (void)st::run_sql(c, "DELETE FROM local_search_write_owner");
      if (!t.capture("ten" + std::to_string(v))) state.SkipWithError("capture failed");
    }
    std::int64_t ten = t.chunk_bytes();
    state.counters["one_version_bytes"] = static_cast<double>(one);
    state.counters["ten_versions_bytes"] = static_cast<double>(ten);
    state.counters["ten_over_one"] = one > 0 ? static_cast<double>(ten) / static_cast<double>(one) : 0;
  }
}
BENCHMARK(BM_TenVersionsOnePercentChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
