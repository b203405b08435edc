#include "storage/tables/reads/table_export.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "formula/compute/formula_plan.hpp"
#include "model/date_time.hpp"
#include "model/number_text.hpp"
#include "model/select_choices.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "query/filter/field_value_sql.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/record_window.hpp"
#include "storage/tables/views/active_view.hpp"

namespace korvell::storage {

namespace json = platform::json;
using query::ExportColumn;
using query::ExportColumnKind;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint32_t kExportPage = 200;

std::string_view delimiter_of(ExportDelimiter d) {
  switch (d) {
    case ExportDelimiter::Semicolon:
      return ";";
    case ExportDelimiter::Tab:
      return "\t";
    default:
      return ",";
  }
}

Result<void> emit(ExportSink& sink, ExportCounters& counters, std::string_view block) {
  if (counters.bytes + block.size() > kMaxExportBytes) return invalid_value(std::string(model::kExportSizeSubject));
  if (!sink.write(block)) return storage_failed();
  counters.bytes += block.size();
  return {};
}

std::string csv_line(const std::vector<std::string>& texts, const ExportOptions& options) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) line += delimiter_of(options.delimiter);
    query::write_csv_field(line, query::guard_spreadsheet_text(texts[i], options.raw_text));
  }
  return line + "\r\n";
}

bool is_enrichment(const ExportPlan& plan, const ExportColumn& column) {
  const FieldDef* f = find_table_field(plan.table.fields, column.field_id);
  return f != nullptr && f->type.kind() == model::FieldTypeKind::Enrichment;
}

}  // namespace

Result<ExportPlan> plan_table_export(WorkspaceStore& store, const ExportRequest& request) {
  if (!query::is_plain_identifier(request.table_id)) return invalid_value("table");
  auto table = load_table_with_fields(store, request.table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  ExportPlan plan{std::move(**table), {}, {}};
  if (const auto* chart = std::get_if<ExportScope::Chart>(&request.scope.scope)) {
    if (request.options.format == ExportFormat::Json) return invalid_value("export format");
    auto planned = plan_chart_export(store, plan.table, chart->spec, chart->page_filter);
    if (!planned) return std::unexpected(planned.error());
    plan.columns = std::move(planned->columns);
    plan.rows = std::move(planned->rows);
  } else {
    if (const auto* block = std::get_if<ExportScope::InterfaceTable>(&request.scope.scope)) {
      if (block->source.field_ids.empty()) {
        for (const auto& f : plan.table.fields) plan.columns.push_back(query::export_column_of_field(f));
      } else {
        auto columns = export_listed_columns(block->source.field_ids, plan.table.fields);
        if (!columns) return std::unexpected(columns.error());
        plan.columns = std::move(*columns);
      }
    } else {
      auto layout = active_view_columns(store, plan.table.id);
      if (!layout) return std::unexpected(layout.error());
      plan.columns = export_view_columns(plan.table.fields, *layout);
    }
    auto rows = plan_export_rows(store, plan.table, request.scope);
    if (!rows) return std::unexpected(rows.error());
    plan.rows = std::move(*rows);
  }
  if (plan.rows.count > kMaxExportRows) return invalid_value(std::string(model::kExportRowsSubject));
  return plan;
}

Result<void> render_export_record(const ExportPlan& plan, const formula::FormulaPlan* formulas,
                                  const ExportOptions& options, RecordRow record, ExportCounters& counters,
                                  ExportSink& sink) {
  formula::FormulaRow row(record.fields.begin(), record.fields.end());
  if (formulas != nullptr) formula::fill_formula_cells(*formulas, row);
  for (const auto& f : plan.table.fields) {
    const auto* config = f.type.select_config();
    auto cell = row.find(f.id);
    if (config == nullptr || cell == row.end()) continue;
    auto labels = model::choice_names_text(config->choices, cell->second);
    if (labels)
      cell->second = model::CellValue::text(*labels);
    else
      row.erase(cell);
  }

  std::string line;
  if (options.format == ExportFormat::Csv) {
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
      if (i > 0) line += delimiter_of(options.delimiter);
      const auto found = row.find(plan.columns[i].field_id);
      std::string text;
      if (found != row.end()) {
        const model::CellValue& v = found->second;
        switch (v.kind()) {
          case model::CellKind::Text:
            text = query::guard_spreadsheet_text(v.as_text(), options.raw_text);
            break;
          case model::CellKind::Number:
            text = model::number_to_shortest_text(v.as_number());
            break;
          case model::CellKind::Boolean:
            text = v.as_boolean() ? "true" : "false";
            break;
          case model::CellKind::Date:
            text = model::format_utc_ms_iso8601(v.as_date());
            break;
          case model::CellKind::Json: {
            const bool display = is_enrichment(plan, plan.columns[i]) && !options.raw_enrichment_values;
            text = query::guard_spreadsheet_text(display ? query::result_cell_export_text(v.as_json()) : v.as_json(),
                                                 options.raw_text);
            break;
          }
          case model::CellKind::Null:
            break;
        }
      }
      query::write_csv_field(line, text);
    }
    line += "\r\n";
  } else {
    json::Object object;
    for (const auto& column : plan.columns) {
      const auto found = row.find(column.field_id);
      json::Value value;
      if (found != row.end()) {
        const model::CellValue& v = found->second;
        switch (v.kind()) {
          case model::CellKind::Text:
            value = v.as_text();
            break;
          case model::CellKind::Number:
            if (auto n = json::Number::from_double(v.as_number())) value = *n;
            break;
          case model::CellKind::Boolean:
            value = v.as_boolean();
            break;
          case model::CellKind::Date:
            value = model::format_utc_ms_iso8601(v.as_date());
            break;
          case model::CellKind::Json:
            if (is_enrichment(plan, column) && !options.raw_enrichment_values) {
              std::string shown = query::result_cell_export_text(v.as_json());
              if (!shown.empty()) value = std::move(shown);
            } else if (auto parsed = json::parse(v.as_json())) {
              value = std::move(*parsed);
            } else {
              value = v.as_json();
            }
            break;
          case model::CellKind::Null:
            break;
        }
      }
      // A repeated label keeps its first place and the later value.
      if (json::Value* existing = object.find(column.label))
        *existing = std::move(value);
      else
        object.append(column.label, std::move(value));
    }
    line = (counters.rows > 0 ? "," : "") + json::write(json::Value(std::move(object))) + "\n";
  }
  if (auto ok = emit(sink, counters, line); !ok) return ok;
  ++counters.rows;
  return {};
}

Result<ExportOutcome> write_table_export(WorkspaceStore& store, const ExportRequest& request, ExportSink& sink) {
  auto plan = plan_table_export(store, request);
  if (!plan) return std::unexpected(plan.error());
  const ExportOptions& options = request.options;
  const auto& fields = plan->table.fields;
  std::optional<formula::FormulaPlan> compiled;
  if (std::any_of(fields.begin(), fields.end(),
                  [](const FieldDef& f) { return f.type.kind() == model::FieldTypeKind::Formula; })) {
    compiled = formula::compile_table_formulas(fields);
  }
  const formula::FormulaPlan* formulas = compiled ? &*compiled : nullptr;
  ExportCounters counters;
  std::string start;
  if (options.format == ExportFormat::Csv) {
    std::vector<std::string> labels;
    for (const auto& c : plan->columns) labels.push_back(c.label);
    start = std::string(kByteOrderMark) + csv_line(labels, options);
  } else {
    start = "[";
  }
  if (auto ok = emit(sink, counters, start); !ok) return std::unexpected(ok.error());

  const auto cancelled = [&] { return sink.is_cancelled && sink.is_cancelled(); };
  const auto progress = [&] {
    if (sink.on_progress) sink.on_progress(counters.rows, counters.bytes);
  };
  const auto& source = plan->rows.source.source;
  if (std::holds_alternative<ExportRowSource::WholeTable>(source) ||
      std::holds_alternative<ExportRowSource::Query>(source)) {
    const auto* query = std::get_if<ExportRowSource::Query>(&source);
    RecordPage page{RecordPage::First{}};
    while (true) {
      auto result =
          query ? query_table_records(store, plan->table.id, query->filter, query->sort, kExportPage, page,
                                      std::nullopt, plan->table.fields)
                : read_records_window(store, plan->table.id, kExportPage, page, std::nullopt, plan->table.fields);
      if (!result) return std::unexpected(result.error());
      for (auto& r : result->records) {
        if (cancelled()) return ExportOutcome{ExportCancelled{counters.rows}};
        if (auto ok = render_export_record(*plan, formulas, options, std::move(r.record), counters, sink); !ok) {
          return std::unexpected(ok.error());
        }
      }
      progress();
      if (!result->has_next || !result->next_cursor) break;
      page = RecordPage{RecordPage::After{*result->next_cursor}};
    }
  } else if (const auto* ids = std::get_if<ExportRowSource::RecordIds>(&source)) {
    for (const auto& id : ids->ids) {
      if (cancelled()) return ExportOutcome{ExportCancelled{counters.rows}};
      auto record = load_record(store, id);
      if (!record) return std::unexpected(record.error());
      if (!*record || (*record)->table_id != plan->table.id) continue;
      if (auto ok = render_export_record(*plan, formulas, options, std::move(**record), counters, sink); !ok) {
        return std::unexpected(ok.error());
      }
    }
    progress();
  } else {
    for (const auto& texts : std::get<ExportRowSource::TextRows>(source).rows) {
      if (cancelled()) return ExportOutcome{ExportCancelled{counters.rows}};
      if (auto ok = emit(sink, counters, csv_line(texts, options)); !ok) return std::unexpected(ok.error());
      ++counters.rows;
    }
    progress();
  }
  if (options.format == ExportFormat::Json) {
    if (auto ok = emit(sink, counters, "\n]\n"); !ok) return std::unexpected(ok.error());
  }
  return ExportOutcome{ExportCompleted{plan->table.id, plan->table.name,
                                       query::export_file_name(plan->table.name, options.format == ExportFormat::Json),
                                       counters.rows, plan->columns.size(), counters.bytes, options.format}};
}

}  // namespace korvell::storage
