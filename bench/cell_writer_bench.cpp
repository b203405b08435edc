// Cell writes into an encrypted workspace: 100,000 cells (10,000 rows x 10
// text and number fields) through the cell writer under one commit, beside
// the same values inserted with one bare prepared statement in one
// transaction into a database opened the same way; and rows appended one by
// one through the "Add row" command. Each run prints its throughput; the
// first also prints the writer-to-bare ratio.
//
// Every "Add row" is its own commit, and each commit waits for a full sync of
// the write-ahead log (synchronous = FULL), so the command runs at the disk's
// sync rate (a few hundred per second here): 100,000 of them would take many
// minutes. The rate is measured over the first 2,000 rows and printed as such.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/rows/cell_writer.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "storage/tables/table_creation.hpp"

namespace {

using namespace korvell;
using namespace korvell::storage;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;
constexpr int kFields = 10;
constexpr int kAppendedRows = 2'000;

std::filesystem::path temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvell-cell-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  return pattern;
}

DatabaseKey bench_key(std::uint8_t seed) {
  DatabaseKey key;
  for (std::size_t i = 0; i < key.bytes().size(); ++i) key.bytes()[i] = static_cast<std::uint8_t>(seed + i * 13);
  return key;
}

WorkspaceStore open_store(const std::filesystem::path& file, std::uint8_t seed) {
  auto key = bench_key(seed);
  auto store = open_workspace_database(file, key);
  if (!store) throw std::runtime_error("workspace did not open: " + store.error().message());
  return std::move(*store);
}

template <typename T>
T must(Result<T> r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error().message());
  return std::move(*r);
}
void must(Result<void> r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error().message());
}

std::string record_id(int i) { return fmt::format("rec_{:06}", i); }
std::string field_id(int f) { return fmt::format("field_{}", f); }
model::CellValue value_for(int row, int f) {
  if (f % 2 == 0) return model::CellValue::text(fmt::format("value {} of row {}", f, row));
  return model::CellValue::number(row * 10.0 + f);
}

// A table of 10 fields (5 text, 5 number) with 10,000 empty records.
NewTablePlan make_table(WorkspaceStore& store) {
  auto plan = must(plan_new_table(store, std::string("Bench")), "plan");
  plan.fields.clear();
  for (int f = 0; f < kFields; ++f) {
    model::FieldType type =
        (f % 2 == 0) ? model::FieldType(model::FieldType::Text{}) : model::FieldType(model::FieldType::Number{});
    plan.fields.push_back(FieldDef{field_id(f), field_id(f), fmt::format("Field {}", f), type});
  }
  CommitScope scope;
  scope.table_ids = {plan.id};
  auto commit =
      must(prepare_change(
               store,
               ChangeSpec{"Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip}),
           "commit");
  must(create_table(store, store.workspace_id(), plan, commit), "create table");
  must(store.write([&]() -> Result<void> {
    for (int i = 0; i < kRows; ++i) {
      if (auto ok = ensure_record_row(store, record_id(i), plan.id, i, 1, true); !ok) return ok;
    }
    return {};
  }),
       "records");
  return plan;
}

void BM_CellWriterAgainstBareStatement(benchmark::State& state) {
  for (auto _ : state) {
    auto folder = temp_folder();
    auto store = open_store(folder / "writer.db", 1);
    auto plan = make_table(store);
    std::vector<CellWrite> cells;
    cells.reserve(kRows * kFields);
    for (int i = 0; i < kRows; ++i) {
      for (int f = 0; f < kFields; ++f) cells.push_back(CellWrite{record_id(i), field_id(f), value_for(i, f)});
    }
    CommitScope scope;
    scope.table_ids = {plan.id};
    auto commit = must(
        prepare_change(
            store, ChangeSpec{"Paste", CommitKind::ManualEditBatch, scope, {}, ChangeOrigin::User, RestorePoint::Skip}),
        "commit");
    auto start = Clock::now();
    must(write_cells(store, store.workspace_id(), plan.id, cells, commit, std::nullopt, ComputedCells::Refuse),
         "write cells");
    double writer_s = std::chrono::duration<double>(Clock::now() - start).count();

    auto bare = open_store(folder / "bare.db", 2);
    must(bare.connection().exec(
             "CREATE TABLE bench_cells (record_id TEXT NOT NULL, field_id TEXT NOT NULL, value_json TEXT NOT NULL, "
             "PRIMARY KEY (record_id, field_id))"),
         "bare table");
    start = Clock::now();
    must(bare.connection().exec("BEGIN IMMEDIATE"), "begin");
    auto insert = must(bare.connection().prepare("INSERT INTO bench_cells VALUES (?1, ?2, ?3)"), "prepare");
    for (const auto& cell : cells) {
      insert.reset();
      std::string value =
          cell.value.is_text() ? "\"" + cell.value.as_text() + "\"" : fmt::format("{}", cell.value.as_number());
      must(bind_all(insert, cell.record_id, cell.field_id, value), "bind");
      must(insert.run(), "insert");
    }
    must(bare.connection().exec("COMMIT"), "commit");
    double bare_s = std::chrono::duration<double>(Clock::now() - start).count();

    double writer_rate = cells.size() / writer_s;
    double bare_rate = cells.size() / bare_s;
    state.counters["writer_cells_per_s"] = writer_rate;
    state.counters["bare_cells_per_s"] = bare_rate;
    state.counters["ratio"] = writer_rate / bare_rate;
    fmt::print("cell writer: {:.0f} cells/s, bare statement: {:.0f} cells/s, ratio {:.2f}\n", writer_rate, bare_rate,
               writer_rate / bare_rate);
    std::filesystem::remove_all(folder);
  }
}
BENCHMARK(BM_CellWriterAgainstBareStatement)->Iterations(1)->Unit(benchmark::kMillisecond);

// The encrypted file keyed on its connection, the store holding no data key:
// restore points (a snapshot of the whole table before every "Add row") are
// taken only by stores that hold it, and would measure the snapshots.
WorkspaceStore open_store_without_data_key(const std::filesystem::path& file, std::uint8_t seed) {
  { auto migrated = open_store(file, seed); }
  auto connection = must(Connection::open(file, OpenOptions{.create = false}), "open");
  must(apply_database_key(connection, bench_key(seed)), "key");
  WorkspaceStore store(file, std::move(connection), std::nullopt);
  store.set_workspace_id(must(ensure_workspace_row(store), "workspace"));
  return store;
}

void BM_AddRows(benchmark::State& state) {
  for (auto _ : state) {
    auto folder = temp_folder();
    auto store = open_store_without_data_key(folder / "rows.db", 3);
    auto plan = must(plan_new_table(store, std::string("Rows")), "plan");
    CommitScope scope;
    scope.table_ids = {plan.id};
    auto commit = must(
        prepare_change(
            store,
            ChangeSpec{"Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip}),
        "commit");
    must(create_table(store, store.workspace_id(), plan, commit), "create table");
    auto start = Clock::now();
    for (int i = 0; i < kAppendedRows; ++i) {
      must(add_row(store, plan.id, {{plan.fields[0].id, model::CellValue::text(fmt::format("row {}", i))}}), "add row");
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["rows_per_s"] = kAppendedRows / seconds;
    fmt::print(
        "add row: {:.0f} rows/s (over {} rows, each its own synced commit; not 100,000: at this rate they "
        "would take {:.0f} s)\n",
        kAppendedRows / seconds, kAppendedRows, 100'000 / (kAppendedRows / seconds));
    std::filesystem::remove_all(folder);
  }
}
BENCHMARK(BM_AddRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
