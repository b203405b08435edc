#include "storage/tables/fields/promoted_fields.hpp"

#include <algorithm>

#include "formula/parser.hpp"
#include "model/attribution/attribution.hpp"
#include "model/json_path.hpp"
#include "model/labels.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/lookup_fields.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/search/search_upkeep.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;

inline constexpr std::string_view kPromoteRequestPrefix = "promote_";

constexpr std::string_view kBackfillHead = "UPDATE local_record_data SET fields = jsonb_set(fields, ?1, ";
constexpr std::string_view kBackfillTail =
    "), updated_at_utc_ms = ?2 WHERE table_id = ?3 AND json_extract(fields, ?4) IS NOT NULL "
    "AND json_valid(json_extract(fields, ?4)) AND json_type(json(json_extract(fields, ?4)), ?5) IN (";
constexpr std::string_view kQuotedValue = "json_quote(('' || json_extract(json(json_extract(fields, ?4)), ?5)))";

std::string backfill(std::string_view value, std::string_view types) {
  return std::string(kBackfillHead) + std::string(value) + std::string(kBackfillTail) + std::string(types) + ")";
}

Result<void> check_lookup(const PromotedField& promoted, std::string_view source_field_id) {
  const auto& definition = promoted.field.type.get_if<FieldType::Formula>()->definition;
  auto expr = formula::parse_formula(definition.expression);
  if (!expr) return invalid_value("lookup definition");
  if (expr->kind != formula::ExprNodeKind::Call || expr->children.size() != 2 ||
      expr->children[0].kind != formula::ExprNodeKind::FieldRef || !expr->children[1].is_text_literal()) {
    return invalid_value("lookup definition");
  }
  // The parser folds call names to the catalogue's case; the name as written
  // leads the expression text, since the whole expression is this call.
  std::string written = trim_text(definition.expression);
  bool upper_case_name = written.starts_with(kJsonLookupFunction) &&
                         (written.size() == kJsonLookupFunction.size() || written[kJsonLookupFunction.size()] == '(' ||
                          written[kJsonLookupFunction.size()] == ' ');
  if (!upper_case_name || expr->name != kJsonLookupFunction || expr->children[0].name != source_field_id) {
    return invalid_value("lookup source");
  }
  auto path = model::pointer_to_json_path(expr->children[1].literal.as_text());
  if (!path) return std::unexpected(path.error());
  if (*path != promoted.path) return invalid_value("lookup source");
  return {};
}

bool scope_lists(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Fills one stored field from the source values, keeping the search index of
// that column in step.
Result<std::int64_t> run_with_search_upkeep(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                            const std::string& statement, const std::string& new_path, std::int64_t now,
                                            const std::string& source_path, const std::string& promoted_path) {
  search::SearchScope scope{search::SearchScope::Column{std::string(table_id), std::string(field_id)}};
  return search::write_with_search_upkeep(store, scope, [&]() -> Result<std::int64_t> {
    auto stmt = store.connection().prepare(statement);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = bind_all(*stmt, new_path, now, table_id, source_path, promoted_path); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = stmt->run(); !ok) return std::unexpected(ok.error());
    return changed_rows(store.connection());
  });
}

}  // namespace

Result<std::optional<std::string>> backfill_statement(const PromotedField& field, std::string_view source_field_id) {
  switch (field.field.type.kind()) {
    case model::FieldTypeKind::Text:
    case model::FieldTypeKind::Url:
    case model::FieldTypeKind::Email:
    case model::FieldTypeKind::Phone:
      return backfill(kQuotedValue, "'text', 'integer', 'real', 'true', 'false'");
    case model::FieldTypeKind::Number:
      return backfill("json_extract(json(json_extract(fields, ?4)), ?5)", "'integer', 'real'");
    case model::FieldTypeKind::Boolean:
      return backfill(
          "json(CASE json_type(json(json_extract(fields, ?4)), ?5) WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' END)",
          "'true', 'false'");
    case model::FieldTypeKind::Json:
      return backfill(kQuotedValue, "'object', 'array'");
    case model::FieldTypeKind::Formula:
      if (auto ok = check_lookup(field, source_field_id); !ok) return std::unexpected(ok.error());
      return std::optional<std::string>();
    default:
      return invalid_value("promote field type");
  }
}

Result<AuditEvent> promotion_audit_event(std::string_view workspace_id, const std::vector<std::string>& field_ids,
                                         std::string_view source_reference, const std::vector<std::string>& paths) {
  if (field_ids.empty()) return invalid_value("fields");
  using platform::json::Array;
  using platform::json::Object;
  Object metadata{{"attempt_id", std::string(source_reference)}};
  if (field_ids.size() == 1 && paths.size() == 1) {
    metadata.set("json_path", paths[0]);
    metadata.set("field_id", field_ids[0]);
  } else {
    metadata.set("json_paths", Array(paths.begin(), paths.end()));
    metadata.set("field_ids", Array(field_ids.begin(), field_ids.end()));
  }
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  AuditEvent audit;
  audit.actor_id = model::current_attribution().actor;
  audit.workspace_id = std::string(workspace_id);
  audit.capability = AuditCapability::TableTransform;
  audit.action = AuditAction::ProviderResultApplied;
  audit.object_ids = field_ids;
  audit.object_ids.emplace_back(source_reference);
  audit.request_id = std::string(kPromoteRequestPrefix) + field_ids[0];
  audit.created_at_utc_ms = *now;
  audit.redacted_metadata = platform::json::write(metadata);
  return audit;
}

Result<PromotionResult> promote_fields(WorkspaceStore& store, const TableSchema& table,
                                       std::string_view source_field_id, std::vector<PromotedField> fields,
                                       std::string_view source_reference, const std::vector<std::string>& paths) {
  auto position = insert_position(store, table, source_field_id, ColumnSide::Right);
  if (!position) return std::unexpected(position.error());
  if (fields.empty()) return invalid_value("fields");
  std::vector<std::string> ids;
  for (const auto& f : fields) ids.push_back(f.field.id);
  CommitScope scope;
  scope.table_ids = {table.id};
  scope.field_ids = ids;
  CommitSummaryRecord summary;
  if (fields.size() == 1) summary.note = commit_scope_field_entry(fields[0].field.label, fields[0].field.type);
  summary.fields_added = fields.size();
  auto commit = prepare_change(store, ChangeSpec{fields.size() == 1 ? "Add column" : "Add columns",
                                                 CommitKind::FieldAdded, std::move(scope), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  auto audit = promotion_audit_event(store.workspace_id(), ids, source_reference, paths);
  if (!audit) return std::unexpected(audit.error());
  audit->commit_id = commit->id;
  auto rows =
      write_promoted_fields(store, store.workspace_id(), table.id, source_field_id, fields, *position, *commit, *audit);
  if (!rows) return std::unexpected(rows.error());
  return PromotionResult{std::move(ids), commit->id};
}

Result<std::int64_t> write_promoted_fields(WorkspaceStore& store, std::string_view workspace_id,
                                           std::string_view table_id, std::string_view source_field_id,
                                           const std::vector<PromotedField>& fields, std::int64_t position,
                                           const CommitRecord& commit, const AuditEvent& audit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(source_field_id)) return fail(ModelError::EmptyValue{"source field"});
  if (fields.empty()) return invalid_value("fields");
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  auto existing = load_table_fields(store, table_id);
  if (!existing) return std::unexpected(existing.error());
  const FieldDef* source = find_table_field(*existing, source_field_id);
  bool source_is_new = !source && fields[0].field.id == source_field_id;
  if (source_is_new) source = &fields[0].field;
  if (!source) return invalid_value("source field");
  if (!source->type.is<FieldType::Json>() && !source->type.is<FieldType::Enrichment>()) {
    return invalid_value("source field type");
  }
  auto count = table_field_count(store, table_id);
  if (!count) return std::unexpected(count.error());
  if (position < 0 || position > *count) return invalid_value("field position");

  std::vector<std::optional<std::string>> statements;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const auto& promoted = fields[k];
    bool exempt = source_is_new && k == 0;
    if (!exempt && is_blank(promoted.path)) return fail(ModelError::EmptyValue{"json path"});
    if (auto ok = check_short_label(promoted.field.label, "field label"); !ok) return std::unexpected(ok.error());
    if (auto ok = validate_field_def(promoted.field); !ok) return std::unexpected(ok.error());
    if (commit.kind != CommitKind::FieldAdded) return invalid_value("commit kind");
    if (!scope_lists(commit.scope.table_ids, table_id) || !scope_lists(commit.scope.field_ids, promoted.field.id)) {
      return invalid_value("commit scope");
    }
    auto clashes = [&](const FieldDef& other) {
      return other.id == promoted.field.id || other.key == promoted.field.key;
    };
    if (std::any_of(existing->begin(), existing->end(), clashes) ||
        std::any_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(k),
                    [&](const PromotedField& f) { return clashes(f.field); })) {
      return invalid_value("field");
    }
    if (exempt) {
      statements.emplace_back();
      continue;
    }
    auto statement = backfill_statement(promoted, source_field_id);
    if (!statement) return std::unexpected(statement.error());
    statements.push_back(std::move(*statement));
  }
  auto source_path = field_json_path(source_field_id);
  if (!source_path) return std::unexpected(source_path.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  std::int64_t rows = 0;
  auto written = write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    auto added = static_cast<std::int64_t>(fields.size());
    if (auto ok = shift_field_positions(store, table_id, position, added, *now); !ok)
      return std::unexpected(ok.error());
    if (auto ok = shift_view_column_positions(store, table_id, position, added, *now); !ok) {
      return std::unexpected(ok.error());
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const auto& promoted = fields[k];
      if (auto ok = insert_field(store, table_id, promoted.field, position + static_cast<std::int64_t>(k), *now); !ok) {
        return std::unexpected(ok.error());
      }
      if (!statements[k]) continue;
      auto new_path = field_json_path(promoted.field.id);
      if (!new_path) return std::unexpected(new_path.error());
      auto changed = run_with_search_upkeep(store, table_id, promoted.field.id, *statements[k], *new_path, *now,
                                            *source_path, promoted.path);
      if (!changed) return std::unexpected(changed.error());
      rows += *changed;
    }
    change.queue_sync([&] { return queue_promoted_field_sync_ops(store, commit, table_id, fields, position); });
    change.record_audit(audit);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return rows;
}

Result<void> queue_promoted_field_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                           const std::vector<PromotedField>& fields, std::int64_t position) {
  return queue_sync_batch(store, commit, [&](const std::string& workspace_id) -> Result<std::vector<SyncOperation>> {
    std::vector<SyncOperation> operations;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      operations.push_back(sync_operation_for_commit(workspace_id, commit, table_id, fields[k].field,
                                                     position + static_cast<std::int64_t>(k)));
    }
    return operations;
  });
}

}  // namespace korvell::storage
