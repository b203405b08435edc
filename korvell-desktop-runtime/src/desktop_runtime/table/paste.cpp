#include "desktop_runtime/table/paste.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "model/display_format.hpp"
#include "model/import/aliases.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/unicode/trim.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/reads/id_window.hpp"
#include "storage/database/regional_settings.hpp"
#include "storage/tables/rows/cell_writer.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::desktop_runtime {

namespace {

using model::ModelError;

bool is_identifier(std::string_view s) {
  if (s.empty() || s.size() > 128) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

}  // namespace

PastedGrid split_pasted_text(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  PastedGrid grid;
  if (text.empty()) return grid;
  std::vector<std::string> row;
  std::string cell;
  bool cell_start = true;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell.push_back(c);
      }
      continue;
    }
    if (c == '\t') {
      row.push_back(std::move(cell));
      cell.clear();
      cell_start = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      grid.push_back(std::move(row));
      row.clear();
      cell_start = true;
    } else if (c == '"' && cell_start) {
      quoted = true;
      cell_start = false;
    } else {
      cell.push_back(c);
      cell_start = false;
    }
  }
  row.push_back(std::move(cell));
  grid.push_back(std::move(row));
  return grid;
}

model::ModelResult<PasteOutcome> paste_cells(storage::WorkspaceStore& store, const PasteRequest& request) {
  const PastedGrid grid = split_pasted_text(request.text);
  auto window = storage::query_window_at_offset(store, request.table_id, request.filter, request.sort,
                                                static_cast<std::uint32_t>(std::min(grid.size(), kMaxPasteRecords)),
                                                request.anchor_row);
  if (!window) return std::unexpected(window.error());
  if (!is_identifier(request.table_id)) return std::unexpected(ModelError::invalid_value("table"));
  auto fields = storage::load_table_fields(store, request.table_id);
  if (!fields) return std::unexpected(fields.error());
  auto regional = storage::load_regional_settings(store);
  if (!regional) return std::unexpected(regional.error());

  PasteOutcome outcome;
  std::vector<storage::CellWrite> writes;
  std::map<std::string, std::vector<std::string>> texts_by_field;
  const std::size_t rows = std::min(grid.size(), window->record_ids.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const auto& cells = grid[i];
    const std::size_t columns = std::min(cells.size(), request.target_field_ids.size());
    for (std::size_t j = 0; j < columns; ++j) {
      const auto& field_id = request.target_field_ids[j];
      auto field = std::find_if(fields->begin(), fields->end(), [&](const auto& f) { return f.id == field_id; });
      if (field == fields->end()) return std::unexpected(ModelError::invalid_value("field"));
      if (field->type.is_computed()) continue;
      texts_by_field[field_id].push_back(cells[j]);
      const model::FieldType type = model::apply_regional_defaults(field->type, *regional);
      auto parsed = model::parse_cell_text(cells[j], type, field->key);
      if (!parsed) return std::unexpected(parsed.error());
      if (!*parsed) {
        ++outcome.unfit_values;
        continue;
      }
      writes.push_back(storage::CellWrite{window->record_ids[i], field_id, std::move(**parsed)});
    }
  }
  if (writes.empty() || writes.size() > kMaxPasteCells) return std::unexpected(ModelError::invalid_value("paste"));

  std::set<std::string> records;
  for (const auto& w : writes) records.insert(w.record_id);
  storage::CommitScope scope = storage::commit_scope_for_table(request.table_id);
  for (std::size_t j = 0; j < request.target_field_ids.size() && j < 64; ++j) {
    scope.field_ids.push_back(request.target_field_ids[j]);
  }
  for (const auto& id : records) {
    if (scope.record_sample_ids.size() >= 32) break;
    scope.record_sample_ids.push_back(id);
  }
  storage::CommitSummaryRecord summary;
  summary.rows_updated = records.size();
  summary.cells_updated = writes.size();
  summary.outcomes_skipped = outcome.unfit_values;
  auto commit = storage::record_desktop_commit(store, {.message = "Paste",
                                                      .kind = storage::CommitKind::ManualEditBatch,
                                                      .scope = scope,
                                                      .summary = summary,
                                                      .restore_point = storage::RestorePoint::Skip});
  if (!commit) return std::unexpected(commit.error());
  if (auto written =
          storage::write_cells(store, store.workspace_id(), request.table_id, writes, *commit, std::nullopt,
                               storage::ComputedCells::Refuse);
      !written) {
    return std::unexpected(written.error());
  }
  outcome.commit = std::move(*commit);

  for (const auto& [field_id, texts] : texts_by_field) {
    auto field = std::find_if(fields->begin(), fields->end(), [&](const auto& f) { return f.id == field_id; });
    if (!field->type.is<model::FieldType::Text>()) continue;
    std::size_t considered = 0;
    std::size_t json = 0;
    for (const auto& t : texts) {
      auto trimmed = platform::unicode::trim(t);
      if (trimmed.empty()) continue;
      if (++considered > 50) {
        considered = 50;
        break;
      }
      if (model::looks_like_json_document(trimmed)) ++json;
    }
    if (considered > 0 && json * 10 >= considered * 9) outcome.json_fields.push_back(field_id);
  }
  return outcome;
}

CommandResult<PasteOutcome> paste_command(const WorkspaceHandle& handle, const PasteRequest& request) {
  return run_local_command(handle, kCapabilityEdit,
                           [&](storage::WorkspaceStore& store) { return paste_cells(store, request); });
}

}  // namespace korvell::desktop_runtime
