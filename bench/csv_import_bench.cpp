// CSV import end to end through the command layer (scan, check mark, apply)
// against the storage import of the same rows already in memory, measured
// in the same run, and CSV export through the command layer in MB/s.
//
// Counters: rows_per_s, peak_rss_mb (the process's peak so far) and, for the
// storage import, ratio_to_storage (command time / storage time).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "desktop_runtime/export/csv_export.hpp"
#include "desktop_runtime/import/import_job.hpp"
#include "model/new_id.hpp"
#include "storage/tables/rows/row_import.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/database/workspace_opener.hpp"

namespace {

using namespace korvell;
using desktop_runtime::ImportColumnMapping;

// KORVELL_BENCH_ROWS shrinks the import for a quick look.
const std::size_t kRows = [] {
  const char* rows = std::getenv("KORVELL_BENCH_ROWS");
  return rows != nullptr ? static_cast<std::size_t>(std::strtoull(rows, nullptr, 10)) : std::size_t{1'000'000};
}();
constexpr std::size_t kColumns = 20;

double peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::filesystem::path bench_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvell-csv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    ::chmod(pattern.c_str(), 0700);
    return std::filesystem::path(pattern);
  }();
  return folder;
}

std::string cell_text(std::size_t row, std::size_t column) {
  return "v" + std::to_string(row % 9973) + "_" + std::to_string(column);
}

// About 150 MB: twenty short text values a row.
const std::filesystem::path& csv_file() {
  static const std::filesystem::path path = [] {
    auto p = bench_folder() / "rows.csv";
    std::ofstream out(p, std::ios::binary);
    for (std::size_t c = 0; c < kColumns; ++c) out << (c ? "," : "") << "Column " << c;
    out << "\n";
    std::string line;
    for (std::size_t r = 0; r < kRows; ++r) {
      line.clear();
      for (std::size_t c = 0; c < kColumns; ++c) {
        if (c) line += ',';
        line += cell_text(r, c);
      }
      line += '\n';
      out << line;
    }
    return p;
  }();
  return path;
}

struct Workspace {
  desktop_runtime::WorkspaceHandle handle;
  std::string table_id;
};

Workspace open_workspace(const std::string& name) {
  std::array<std::uint8_t, storage::DatabaseKey::kSize> bytes{};
  bytes.fill(7);
  storage::DatabaseKey key(bytes);
  std::filesystem::remove(bench_folder() / name);
  auto store = storage::open_workspace_database(bench_folder() / name, key).value();
  Workspace ws;
  ws.table_id = storage::create_table_command(store, std::string("Rows")).value();
  ws.handle.store = std::make_shared<storage::WorkspaceStoreLock>(std::move(store));
  ws.handle.fence = std::make_shared<desktop_runtime::AuthFence>();
  return ws;
}

std::vector<ImportColumnMapping> new_text_columns() {
  std::vector<ImportColumnMapping> mappings;
  for (std::size_t c = 0; c < kColumns; ++c) {
    mappings.push_back(ImportColumnMapping{ImportColumnMapping::NewField{
        "column_" + std::to_string(c), "Column " + std::to_string(c), model::FieldType::Text{}}});
  }
  return mappings;
}

double g_command_seconds = 0;

void BM_CsvImportCommand(benchmark::State& state) {
  const auto& path = csv_file();
  for (auto _ : state) {
    auto ws = open_workspace("import.sqlite3");
    desktop_runtime::ImportRuntime runtime;
    const auto start = std::chrono::steady_clock::now();
    auto scan = desktop_runtime::scan_import_file(std::nullopt, ws.table_id, path, runtime, ws.handle).value();
    (void)desktop_runtime::mark_import_checked(runtime.registry, *scan.job_id, std::nullopt, kRows);
    desktop_runtime::ApplyImportRequest request{std::nullopt, *scan.job_id, ws.table_id, new_text_columns(),
                                                desktop_runtime::ImportRunMode::Hold};
    auto commit = desktop_runtime::apply_import_command(request, runtime, *ws.handle.store);
    if (!commit) state.SkipWithError(commit.error().code.c_str());
    g_command_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rows_per_s"] = static_cast<double>(kRows) / g_command_seconds;
  state.counters["peak_rss_mb"] = peak_rss_mb();
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_CsvImportCommand)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StorageImportSameRows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto ws = open_workspace("storage.sqlite3");
    storage::RowImport request;
    request.table_id = ws.table_id;
    for (std::size_t c = 0; c < kColumns; ++c) {
      request.fields.push_back(storage::FieldDef{model::new_prefixed_id("field").value(), "column_" + std::to_string(c),
                                                 "Column " + std::to_string(c), model::FieldType::Text{}});
    }
    request.rows.reserve(kRows);
    for (std::size_t r = 0; r < kRows; ++r) {
      storage::RecordRow row;
      row.id = model::new_prefixed_id("record").value();
      row.table_id = ws.table_id;
      for (std::size_t c = 0; c < kColumns; ++c) {
        row.fields.emplace(request.fields[c].id, model::CellValue::text(cell_text(r, c)));
      }
      request.rows.push_back(std::move(row));
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto done = ws.handle.store->with([&](storage::WorkspaceStore& store) -> storage::Result<storage::ImportOutcome> {
      storage::CommitScope scope = storage::commit_scope_for_table(ws.table_id);
      scope.job_id = "import_job_bench";
      for (std::size_t c = 0; c < kColumns; ++c) scope.field_ids.push_back(request.fields[c].id);
      for (std::size_t r = 0; r < 32; ++r) scope.record_sample_ids.push_back(request.rows[r].id);
      storage::CommitSummaryRecord summary;
      summary.rows_added = kRows;
      summary.fields_added = kColumns;
      auto commit = storage::prepare_change(store, {.message = "Import CSV",
                                                    .kind = storage::CommitKind::ImportApplied,
                                                    .scope = scope,
                                                    .summary = summary,
                                                    .restore_point = storage::RestorePoint::Take});
      if (!commit) return std::unexpected(commit.error());
      storage::AuditEvent audit;
      audit.actor_id = "local";
      audit.workspace_id = store.workspace_id();
      audit.capability = storage::AuditCapability::Import;
      audit.action = storage::AuditAction::ImportApplied;
      audit.object_ids = {ws.table_id};
      audit.request_id = "import_apply_1";
      audit.commit_id = commit->id;
      audit.created_at_utc_ms = 1700000000000;
      audit.redacted_metadata = "{}";
      return storage::import_rows(store, store.workspace_id(), request, *commit, audit, {}, true);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done || !*done) {
      state.SkipWithError(done ? ("storage import failed: " + done->error().message()).c_str() : "store lock poisoned");
    }
    state.counters["rows_per_s"] = static_cast<double>(kRows) / seconds;
    if (g_command_seconds > 0) state.counters["ratio_to_storage"] = g_command_seconds / seconds;
  }
  state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(BM_StorageImportSameRows)->Iterations(1)->Unit(benchmark::kSecond);

// Export of 100,000 rows x 20 columns (the export's row limit).
void BM_CsvExportCommand(benchmark::State& state) {
  constexpr std::size_t kExportRows = 100'000;
  auto ws = open_workspace("export.sqlite3");
  {
    const auto path = bench_folder() / "export_rows.csv";
    std::ofstream out(path, std::ios::binary);
    for (std::size_t c = 0; c < kColumns; ++c) out << (c ? "," : "") << "Column " << c;
    out << "\n";
    for (std::size_t r = 0; r < kExportRows; ++r) {
      for (std::size_t c = 0; c < kColumns; ++c) out << (c ? "," : "") << cell_text(r, c);
      out << "\n";
    }
    out.close();
    desktop_runtime::ImportRuntime runtime;
    auto scan = desktop_runtime::scan_import_file(std::nullopt, ws.table_id, path, runtime, ws.handle).value();
    (void)desktop_runtime::mark_import_checked(runtime.registry, *scan.job_id, std::nullopt, kExportRows);
    desktop_runtime::ApplyImportRequest request{std::nullopt, *scan.job_id, ws.table_id, new_text_columns(),
                                                desktop_runtime::ImportRunMode::Hold};
    if (!desktop_runtime::apply_import_command(request, runtime, *ws.handle.store)) {
      state.SkipWithError("import failed");
      return;
    }
  }
  storage::ExportRequest request;
  request.scope.scope = storage::ExportScope::AllRows{};
  request.table_id = ws.table_id;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto preview = desktop_runtime::preview_export(ws.handle, request);
    if (!preview) {
      state.SkipWithError(preview.error().code.c_str());
      break;
    }
    auto saved = desktop_runtime::save_export(ws.handle, request, *preview, bench_folder() / "export.csv");
    if (!saved) {
      state.SkipWithError(saved.error().code.c_str());
      break;
    }
    bytes += std::get<desktop_runtime::ExportWritten>(*saved).bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(BM_CsvExportCommand)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
