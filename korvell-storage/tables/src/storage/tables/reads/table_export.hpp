// Table exports as CSV or JSON, streamed through a caller's sink: the planner
// (also the preview's reader), the writer and the rendering of one record.
// Limits: 100,000 rows in a plan, 52,428,800 bytes written.
//
// CSV: UTF-8 byte order mark, header of column labels, one line per record;
// every field quoted, lines ended by CR LF, texts guarded against formulas
// unless raw. JSON: "[", then one object per line (members named by column
// labels, "," before every object but the first, LF after each), LF "]" LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formula/compute/formula_plan.hpp"
#include "storage/database/files/export_file.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/reads/export_plan.hpp"

namespace korvell::storage {

enum class ExportFormat : std::uint8_t { Csv = 0, Json = 1 };
enum class ExportDelimiter : std::uint8_t { Comma = 0, Semicolon = 1, Tab = 2 };

struct ExportOptions {
  ExportFormat format = ExportFormat::Csv;
  bool raw_enrichment_values = false;
  bool raw_text = false;
  ExportDelimiter delimiter = ExportDelimiter::Comma;
};

struct ExportRequest {
  ExportScope scope;
  std::string table_id;
  ExportOptions options;
};

struct ExportPlan {
  TableSchema table;
  std::vector<query::ExportColumn> columns;
  ExportRowPlan rows;
};

struct ExportSink {
  std::function<bool(std::string_view bytes)> write;  // false: the bytes could not be written
  std::function<bool()> is_cancelled;
  std::function<void(std::int64_t rows, std::uint64_t bytes)> on_progress;
};

struct ExportCompleted {
  std::string table_id;
  std::string table_name;
  std::string file_name;
  std::int64_t rows = 0;
  std::size_t columns = 0;
  std::uint64_t bytes = 0;
  ExportFormat format = ExportFormat::Csv;
};
struct ExportCancelled {
  std::int64_t rows = 0;
};
using ExportOutcome = std::variant<ExportCompleted, ExportCancelled>;

Result<ExportPlan> plan_table_export(WorkspaceStore& store, const ExportRequest& request);
Result<ExportOutcome> write_table_export(WorkspaceStore& store, const ExportRequest& request, ExportSink& sink);

struct ExportCounters {
  std::int64_t rows = 0;
  std::uint64_t bytes = 0;
};
// `formulas`: the table's formulas compiled once for the whole export; null
// when the table has none.
Result<void> render_export_record(const ExportPlan& plan, const formula::FormulaPlan* formulas,
                                  const ExportOptions& options, RecordRow record, ExportCounters& counters,
                                  ExportSink& sink);

}  // namespace korvell::storage
