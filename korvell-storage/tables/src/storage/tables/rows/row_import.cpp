#include "storage/tables/rows/row_import.hpp"

#include <algorithm>
#include <set>

#include "model/identifier.hpp"
#include "model/labels.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/rows/dedupe/dedupe_index.hpp"
#include "storage/tables/rows/dedupe/incoming_match.hpp"
#include "storage/tables/rows/import_writes.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

Result<void> check_new_fields(const std::vector<FieldDef>& fields) {
  std::set<std::string_view> ids, keys;
  std::set<std::string> labels;
  for (const auto& field : fields) {
    if (!model::is_valid_identifier(field.id)) return invalid_value("field");
    if (!model::is_valid_identifier(field.key)) return invalid_value("field key");
    if (auto ok = check_field_label(field.label); !ok) return ok;
    if (!ids.insert(field.id).second) return invalid_value("field");
    if (!keys.insert(field.key).second) return invalid_value("field key");
    if (!labels.insert(std::string(model::trim_unicode(field.label))).second) return invalid_value("field label");
  }
  return {};
}

Result<void> check_rows(const RowImport& request) {
  std::set<std::string_view> ids;
  for (const auto& row : request.rows) {
    if (!model::is_valid_identifier(row.id)) return invalid_value("record");
    if (row.table_id != request.table_id) return invalid_value("record table");
    if (!ids.insert(row.id).second) return invalid_value("record");
    if (row.fields.size() > kMaxImportColumns) return invalid_value("import columns");
  }
  return {};
}

Result<void> check_import_commit(const CommitRecord& commit, const RowImport& request) {
  if (commit.kind != CommitKind::ImportApplied) return invalid_value("commit kind");
  const auto& tables = commit.scope.table_ids;
  if (!commit.scope.job_id || std::find(tables.begin(), tables.end(), request.table_id) == tables.end()) {
    return invalid_value("commit scope");
  }
  if (commit.summary.rows_added != request.rows.size() || commit.summary.fields_added != request.fields.size()) {
    return invalid_value("commit summary");
  }
  return {};
}

std::string json_text_array(const std::vector<RecordRow>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    json::write_string(out, rows[i].id);
  }
  out += ']';
  return out;
}

// The records of an import that queues no grant events, written set-based:
// what appending each record on its own gives (new ids only, positions from
// the table's next position on, empty data rows, raised counters) in three
// statements instead of five per record.
Result<void> append_new_records(Connection& c, std::string_view table_id, const std::string& record_ids_json,
                                std::size_t count, std::int64_t first_position, std::int64_t now) {
  auto taken = query_optional_int(
      c, "SELECT 1 FROM local_records WHERE id IN (SELECT value FROM json_each(?1)) LIMIT 1", record_ids_json);
  if (!taken) return std::unexpected(taken.error());
  if (*taken) return invalid_value("record position");
  if (auto ok = run_sql(c,
                        "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                        "SELECT value, ?2, ?3 + key, ?4, ?4 FROM json_each(?1)",
                        record_ids_json, table_id, first_position, now);
      !ok) {
    return ok;
  }
  if (auto ok = run_sql(c,
                        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                        "SELECT value, ?2, jsonb('{}'), ?3 FROM json_each(?1)",
                        record_ids_json, table_id, now);
      !ok) {
    return ok;
  }
  auto n = static_cast<std::int64_t>(count);
  if (auto ok = run_sql(c,
                        "UPDATE local_table_stats SET record_count = record_count + ?2, "
                        "next_position = next_position + ?2, updated_at_utc_ms = ?3 WHERE table_id = ?1",
                        table_id, n, now);
      !ok) {
    return ok;
  }
  if (changed_rows(c) != 1) return storage_failed();
  return {};
}

}  // namespace

bool check_run_after_import_fields(const std::vector<std::string>& field_ids, const std::vector<FieldDef>& fields) {
  return std::all_of(field_ids.begin(), field_ids.end(), [&](const std::string& id) {
    const FieldDef* field = find_table_field(fields, id);
    return field != nullptr && field->type.is<model::FieldType::Enrichment>();
  });
}

Result<std::int64_t> read_next_record_position(Connection& connection, std::string_view table_id) {
  return query_int(connection, "SELECT next_position FROM local_table_stats WHERE table_id = ?1", table_id);
}

Result<ImportOutcome> import_rows(WorkspaceStore& store, std::string_view workspace_id, const RowImport& request,
                                  const CommitRecord& commit, const AuditEvent& audit,
                                  const std::vector<std::string>& run_after_field_ids, bool skip_grant_events) {
  const std::string& table_id = request.table_id;
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (!model::is_valid_identifier(table_id)) return invalid_value("table");
  if (request.rows.empty() || request.rows.size() > kMaxImportRows) return invalid_value("import rows");
  if (request.fields.size() > kMaxImportColumns) return invalid_value("import columns");
  if (auto ok = check_new_fields(request.fields); !ok) return std::unexpected(ok.error());
  if (auto ok = check_rows(request); !ok) return std::unexpected(ok.error());
  if (auto ok = check_import_commit(commit, request); !ok) return std::unexpected(ok.error());
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  auto existing = load_table_fields(store, table_id);
  if (!existing) return std::unexpected(existing.error());
  for (const auto& field : request.fields) {
    for (const auto& current : *existing) {
      if (current.id == field.id || current.key == field.key) return invalid_value("field");
    }
  }
  if (auto ok = check_table_field_limits(store, table_id, request.fields); !ok) return std::unexpected(ok.error());
  if (!run_after_field_ids.empty() && !check_run_after_import_fields(run_after_field_ids, *existing)) {
    return invalid_value("run after import fields");
  }
  std::vector<FieldDef> all_fields = *existing;
  all_fields.insert(all_fields.end(), request.fields.begin(), request.fields.end());
  for (const auto& row : request.rows) {
    if (auto ok = check_record_values(row, all_fields); !ok) return std::unexpected(ok.error());
  }

  // Without a de-duplication setting the plan is empty; the copy of every
  // row's cells that matching needs is made only when there is one.
  auto dedupe = read_table_dedupe(store, table_id);
  if (!dedupe) return std::unexpected(dedupe.error());
  Result<IncomingDedupeOutcome> plan = IncomingDedupeOutcome{};
  if (*dedupe) {
    plan = dedupe_incoming_rows(store, table_id, request.rows);
    if (!plan) return std::unexpected(plan.error());
  }

  std::set<std::size_t> left_out(plan->skipped_rows.begin(), plan->skipped_rows.end());
  std::vector<RecordRow> kept_copies;
  if (!left_out.empty()) {
    for (std::size_t i = 0; i < request.rows.size(); ++i) {
      if (!left_out.contains(i)) kept_copies.push_back(request.rows[i]);
    }
  }
  const std::vector<RecordRow>& rows = left_out.empty() ? request.rows : kept_copies;

  ImportOutcome outcome{commit, {}, plan->deleted_record_ids};
  for (std::size_t index : plan->skipped_rows) {
    if (index < request.rows.size()) outcome.skipped_record_ids.push_back(request.rows[index].id);
  }
  if (!left_out.empty() || !plan->deleted_record_ids.empty()) {
    auto& summary = outcome.commit.summary;
    summary.rows_added = rows.size();
    summary.rows_deleted += plan->deleted_record_ids.size();
    summary.duplicates_removed = left_out.size() + plan->deleted_record_ids.size();
    std::set<std::string_view> inserted;
    for (const auto& row : rows) inserted.insert(row.id);
    std::erase_if(outcome.commit.scope.record_sample_ids,
                  [&](const std::string& id) { return !inserted.contains(id); });
  }
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  ImportedCells cells;
  cells.reserve(rows.size());
  search::FilledFields filled;
  std::set<std::string_view> filled_ids;
  for (const auto& row : rows) {
    auto text = record_fields_json(row.fields);
    if (!text) return std::unexpected(text.error());
    cells.emplace_back(row.id, std::move(*text));
    // Every row's fields are fields of the table: once all are met, no row adds one.
    if (filled.size() == all_fields.size()) continue;
    for (const auto& [field_id, value] : row.fields) {
      if (!value.is_null() && filled_ids.insert(field_id).second) filled.emplace_back(table_id, field_id);
    }
  }

  // Read inside the write step, used by the queued sync step after it.
  std::int64_t field_count = 0;
  std::int64_t first_position = 0;
  auto written = write_change(store, workspace_id, outcome.commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    if (!plan->deleted_record_ids.empty()) {
      auto deleted = delete_records(c, table_id, plan->deleted_record_ids);
      if (!deleted) return std::unexpected(deleted.error());
      if (*deleted != plan->deleted_record_ids.size()) return storage_failed();
    }
    auto counted = table_field_count(store, table_id);
    if (!counted) return std::unexpected(counted.error());
    field_count = *counted;
    for (std::size_t i = 0; i < request.fields.size(); ++i) {
      if (auto ok = insert_field(store, table_id, request.fields[i], field_count + static_cast<std::int64_t>(i), *now);
          !ok) {
        return std::unexpected(ok.error());
      }
    }
    auto next_position = read_next_record_position(c, table_id);
    if (!next_position) return std::unexpected(next_position.error());
    first_position = *next_position;
    std::string record_ids_json = json_text_array(rows);
    if (skip_grant_events) {
      if (auto ok = append_new_records(c, table_id, record_ids_json, rows.size(), first_position, *now); !ok) {
        return std::unexpected(ok.error());
      }
    } else {
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (auto ok = ensure_record_row(store, rows[k].id, table_id, first_position + static_cast<std::int64_t>(k),
                                        *now, skip_grant_events);
            !ok) {
          return std::unexpected(ok.error());
        }
      }
    }
    if (auto ok = write_imported_cells(store, record_ids_json, cells, *now, &filled); !ok) {
      return std::unexpected(ok.error());
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> key_pairs;
    std::size_t keyed = std::min(request.rows.size(), plan->row_keys.size());
    for (std::size_t i = 0; i < keyed; ++i) {
      if (!left_out.contains(i)) key_pairs.emplace_back(request.rows[i].id, plan->row_keys[i]);
    }
    if (!key_pairs.empty()) {
      if (auto ok = write_dedupe_keys(c, table_id, key_pairs); !ok) return std::unexpected(ok.error());
    }
    if (!run_after_field_ids.empty()) {
      if (auto ok = queue_import_auto_run_events(store, table_id, *commit.scope.job_id, run_after_field_ids,
                                                 record_ids_json, *now);
          !ok) {
        return std::unexpected(ok.error());
      }
    }
    change.queue_sync([&] {
      return queue_import_sync_ops(store, outcome.commit, table_id, request.fields, plan->deleted_record_ids,
                                   field_count, rows, first_position);
    });
    change.record_audit(audit);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return outcome;
}

}  // namespace korvell::storage
