#include "storage/tables/search/find_replace.hpp"

#include <re2/re2.h>

#include "model/attribution/attribution.hpp"
#include "model/select_choices.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "query/filter/filter_compiler.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/search/replacement_expansion.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;

inline constexpr std::string_view kFindReplaceMessage = "Find and replace";
inline constexpr std::string_view kFindReplaceRequestPrefix = "ui_find_replace_";
inline constexpr std::size_t kMaxRecordSample = 32;
inline constexpr std::size_t kMaxAuditRecords = 63;

bool is_searchable(const FieldType& type) {
  return type.is<FieldType::Text>() || type.is<FieldType::Url>() || type.is<FieldType::Email>() ||
         type.is<FieldType::Phone>() || type.is<FieldType::SingleSelect>();
}

// The stored JSON read as a cell; every searchable type stores strings, so
// the plain form is the typed form too.
CellValue stored_cell(const std::optional<std::string>& json_text) {
  if (!json_text) return CellValue();
  auto value = platform::json::parse(*json_text);
  if (!value) return CellValue();
  return model::json_to_cell_value(*value).value_or(CellValue());
}

std::string searched_text(const FieldDef& field, const CellValue& value) {
  if (const auto* select = field.type.get_if<FieldType::SingleSelect>()) {
    return model::choice_names_text(select->config.choices, value).value_or("");
  }
  if (const auto* text = value.if_text()) return *text;
  return "";
}

}  // namespace

Result<std::vector<FieldDef>> load_find_replace_fields(WorkspaceStore& store, std::string_view table_id,
                                                       std::string_view field_id) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  if (auto ok = require_identifier(field_id, "field"); !ok) return std::unexpected(ok.error());
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* field = find_table_field(*fields, field_id);
  if (!field) return invalid_value("field");
  if (!is_searchable(field->type)) return invalid_value("field type");
  return fields;
}

Result<FindReplaceScan> scan_find_replace(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                                          const FindPattern& pattern) {
  auto path = field_json_path(field.id);
  if (!path) return std::unexpected(path.error());
  auto stmt = store.connection().prepare("SELECT r.id, d.fields -> ?1 FROM local_records r " +
                                         std::string(query::kRecordDataJoin) +
                                         " WHERE r.table_id = ?2 ORDER BY r.position, r.id");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, std::string_view(*path)) || !stmt->bind(2, table_id)) return storage_failed();
  FindReplaceScan scan;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::string record_id = stmt->column_text(0);
    CellValue old_value = stored_cell(stmt->column_optional_text(1));
    std::string before = searched_text(field, old_value);
    std::string after;
    if (pattern.pattern) {
      auto replaced = replace_all_matches(*pattern.pattern, before, pattern.replacement, pattern.regex);
      if (!replaced || *replaced == before) continue;
      after = std::move(*replaced);
    } else {
      if (!is_blank(before)) continue;
      after = pattern.replacement;
    }
    auto checked = model::check_cell_value(after, field.type);
    if (!checked) {
      ++scan.refused;
      continue;
    }
    if (*checked == old_value) continue;
    scan.changes.emplace_back(record_id, std::move(*checked));
    if (scan.samples.size() < kMaxFindReplaceSamples) {
      scan.samples.push_back({std::move(record_id), std::move(before), std::move(after)});
    }
  }
  return scan;
}

Result<FindReplacePreview> preview_find_replace(WorkspaceStore& store, std::string_view table_id,
                                                std::string_view field_id, const FindReplaceOptions& options) {
  auto fields = load_find_replace_fields(store, table_id, field_id);
  if (!fields) return std::unexpected(fields.error());
  auto pattern = model::compile_find_pattern(options);
  if (!pattern) return std::unexpected(pattern.error());
  auto scan = scan_find_replace(store, table_id, *find_table_field(*fields, field_id), *pattern);
  if (!scan) return std::unexpected(scan.error());
  return FindReplacePreview{std::move(scan->samples), scan->changes.size(), scan->refused};
}

Result<FindReplaceResult> find_replace(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                       const FindReplaceOptions& options, bool from_agent_tool) {
  auto fields = load_find_replace_fields(store, table_id, field_id);
  if (!fields) return std::unexpected(fields.error());
  auto pattern = model::compile_find_pattern(options);
  if (!pattern) return std::unexpected(pattern.error());
  auto scan = scan_find_replace(store, table_id, *find_table_field(*fields, field_id), *pattern);
  if (!scan) return std::unexpected(scan.error());
  if (scan->changes.empty()) return invalid_value("nothing to replace");
  const auto& changes = scan->changes;

  CommitScope scope = commit_scope_for_field(table_id, field_id);
  for (std::size_t i = 0; i < changes.size() && i < kMaxRecordSample; ++i) {
    scope.record_sample_ids.push_back(changes[i].first);
  }
  CommitSummaryRecord summary;
  summary.rows_updated = changes.size();
  summary.cells_updated = changes.size();
  auto commit = prepare_change(
      store, ChangeSpec{std::string(kFindReplaceMessage), CommitKind::ManualEditBatch, std::move(scope),
                        std::move(summary), from_agent_tool ? ChangeOrigin::AgentTool : ChangeOrigin::User});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  AuditEvent audit;
  audit.actor_id = model::current_attribution().actor;
  audit.workspace_id = store.workspace_id();
  audit.capability = AuditCapability::TableTransform;
  audit.action = AuditAction::CommitWritten;
  audit.object_ids.emplace_back(table_id);
  for (std::size_t i = 0; i < changes.size() && i < kMaxAuditRecords; ++i) audit.object_ids.push_back(changes[i].first);
  audit.request_id = std::string(kFindReplaceRequestPrefix) + std::to_string(*now);
  audit.commit_id = commit->id;
  audit.created_at_utc_ms = *now;
  audit.redacted_metadata = platform::json::write(platform::json::Object{
      {"source", "ui"},
      {"op", "find_replace"},
      {"table_id", std::string(table_id)},
      {"field_id", std::string(field_id)},
      {"changed", static_cast<std::uint64_t>(changes.size())},
      {"refused", scan->refused},
      {"regex", options.regex},
      {"only_empty", options.only_empty},
  });

  auto written_change = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    FieldIdSet field_set = table_field_id_set(table_id, *fields);
    std::vector<RecordCellPatch> patches;
    patches.reserve(changes.size());
    for (const auto& [record_id, value] : changes) {
      if (auto ok = record_ref(table_id, record_id); !ok) return std::unexpected(ok.error());
      auto cell_change = cell_change_for(std::string(field_id), value);
      if (!cell_change) return std::unexpected(cell_change.error());
      patches.push_back(RecordCellPatch{record_id, {std::move(*cell_change)}});
    }
    // One pass for the whole change list, so the index upkeep runs once.
    if (auto ok = apply_cell_patches(store, field_set, table_id, patches, *now); !ok)
      return std::unexpected(ok.error());
    change.record_audit(audit);
    change.queue_sync([&] {
      return queue_sync_batch(store, *commit, [&](const std::string& sync_workspace_id) {
        std::vector<SyncOperation> operations;
        for (const auto& [record_id, value] : changes) {
          auto ops =
              cell_sync_operations(sync_workspace_id, *commit, table_id, record_id, {{std::string(field_id), value}});
          if (!ops) return Result<std::vector<SyncOperation>>(std::unexpected(ops.error()));
          for (auto& op : *ops) operations.push_back(std::move(op));
        }
        return Result<std::vector<SyncOperation>>(std::move(operations));
      });
    });
    return {};
  });
  if (!written_change) return std::unexpected(written_change.error());
  return FindReplaceResult{commit->id, changes.size(), scan->refused};
}

}  // namespace korvell::storage
