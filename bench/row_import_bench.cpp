// Row import into an encrypted workspace: 1,000,000 rows of 20 fields (10
// text, 10 number) appended through the import command (records, cells,
// full-text index, commit, audit row), beside the same rows inserted with one
// bare prepared statement in one transaction into a database opened the same
// way. Prints both rates and their ratio.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/rows/row_import.hpp"
#include "storage/tables/table_creation.hpp"

namespace {

using namespace korvell;
using namespace korvell::storage;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 1'000'000;
constexpr int kFields = 20;

std::filesystem::path temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvell-import-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  return pattern;
}

DatabaseKey bench_key(std::uint8_t seed) {
  DatabaseKey key;
  for (std::size_t i = 0; i < key.bytes().size(); ++i) key.bytes()[i] = static_cast<std::uint8_t>(seed + i * 13);
  return key;
}

template <typename T>
T must(Result<T> r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error().message());
  return std::move(*r);
}
void must(Result<void> r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error().message());
}

// The encrypted file keyed on its connection, the store holding no data key,
// so that no restore point of the table is taken before the import.
WorkspaceStore open_store(const std::filesystem::path& file, std::uint8_t seed) {
  {
    auto key = bench_key(seed);
    must(open_workspace_database(file, key), "open");
  }
  auto connection = must(Connection::open(file, OpenOptions{.create = false}), "open");
  must(apply_database_key(connection, bench_key(seed)), "key");
  WorkspaceStore store(file, std::move(connection), std::nullopt);
  store.set_workspace_id(must(ensure_workspace_row(store), "workspace"));
  return store;
}

std::string field_id(int f) { return fmt::format("f_{:02}", f); }

RowImport make_request(const std::string& table_id) {
  RowImport request{table_id, {}, {}};
  for (int f = 0; f < kFields; ++f) {
    model::FieldType type =
        (f % 2 == 0) ? model::FieldType(model::FieldType::Text{}) : model::FieldType(model::FieldType::Number{});
    request.fields.push_back(FieldDef{field_id(f), field_id(f), fmt::format("Column {}", f), type});
  }
  request.rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    RecordRow row;
    row.id = fmt::format("rec_{:07}", i);
    row.table_id = table_id;
    for (int f = 0; f < kFields; ++f) {
      row.fields.emplace(field_id(f), f % 2 == 0 ? model::CellValue::text(fmt::format("v{}_{}", f, i % 50'000))
                                                 : model::CellValue::number(i * 0.5 + f));
    }
    request.rows.push_back(std::move(row));
  }
  return request;
}

void BM_RowImportAgainstBareStatement(benchmark::State& state) {
  for (auto _ : state) {
    auto folder = temp_folder();
    auto store = open_store(folder / "import.db", 1);
    auto plan = must(plan_new_table(store, std::string("Import")), "plan");
    CommitScope scope;
    scope.table_ids = {plan.id};
    must(create_table(
             store, store.workspace_id(), plan,
             must(prepare_change(
                      store,
                      ChangeSpec{
                          "Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip}),
                  "commit")),
         "create table");
    RowImport request = make_request(plan.id);
    scope.job_id = "job_bench";
    CommitSummaryRecord summary;
    summary.rows_added = kRows;
    summary.fields_added = kFields;
    auto commit = must(prepare_change(store, ChangeSpec{"Import rows", CommitKind::ImportApplied, scope, summary,
                                                        ChangeOrigin::User, RestorePoint::Skip}),
                       "commit");
    AuditEvent audit;
    audit.actor_id = "local";
    audit.workspace_id = store.workspace_id();
    audit.capability = AuditCapability::Import;
    audit.request_id = "import_bench";
    audit.created_at_utc_ms = 1700000000000;
    audit.redacted_metadata = "{}";

    auto start = Clock::now();
    must(import_rows(store, store.workspace_id(), request, commit, audit, {}, true), "import");
    double import_s = std::chrono::duration<double>(Clock::now() - start).count();

    auto bare = open_store(folder / "bare.db", 2);
    must(bare.connection().exec("CREATE TABLE bare_rows (id TEXT PRIMARY KEY, position INTEGER NOT NULL, fields BLOB)"),
         "bare table");
    start = Clock::now();
    must(bare.connection().exec("BEGIN IMMEDIATE"), "begin");
    auto insert = must(bare.connection().prepare("INSERT INTO bare_rows VALUES (?1, ?2, jsonb(?3))"), "prepare");
    for (int i = 0; i < kRows; ++i) {
      insert.reset();
      const RecordRow& row = request.rows[static_cast<std::size_t>(i)];
      std::string fields = must(record_fields_json(row.fields), "fields");
      must(bind_all(insert, row.id, static_cast<std::int64_t>(i), fields), "bind");
      must(insert.run(), "insert");
    }
    must(bare.connection().exec("COMMIT"), "commit");
    double bare_s = std::chrono::duration<double>(Clock::now() - start).count();

    double import_rate = kRows / import_s;
    double bare_rate = kRows / bare_s;
    state.counters["import_rows_per_s"] = import_rate;
    state.counters["bare_rows_per_s"] = bare_rate;
    state.counters["ratio"] = import_rate / bare_rate;
    fmt::print("row import: {:.0f} rows/s ({:.1f} s), bare statement: {:.0f} rows/s ({:.1f} s), ratio {:.2f}\n",
               import_rate, import_s, bare_rate, bare_s, import_rate / bare_rate);
    std::filesystem::remove_all(folder);
  }
}
BENCHMARK(BM_RowImportAgainstBareStatement)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
