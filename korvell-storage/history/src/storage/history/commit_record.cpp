#include "storage/history/commit_record.hpp"

#include <set>

#include "model/identifier.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

// The commit row layout this writer produces.
constexpr std::int64_t kCommitSchemaVersion = 1;
// Random short ids tried after the derived one is taken.
constexpr int kShortIdAttempts = 7;

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

bool all_identifiers(const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    if (!model::is_valid_identifier(id)) return false;
  }
  return true;
}

}  // namespace

CommitSummary CommitSummaryRecord::counts() const {
  CommitSummary c;
  c.rows_added = rows_added;
  c.rows_updated = rows_updated;
  c.rows_deleted = rows_deleted;
  c.fields_added = fields_added;
  c.fields_updated = fields_updated;
  c.cells_updated = cells_updated;
  c.external_calls = external_calls;
  return c;
}

std::string commit_source_json(const CommitSource& source) {
  switch (source.kind) {
    case CommitSource::Kind::Desktop:
      return "\"desktop\"";
    case CommitSource::Kind::Mcp:
      return "\"mcp\"";
    case CommitSource::Kind::Api:
      return "\"api\"";
    case CommitSource::Kind::CloudWorker:
      return "\"cloud_worker\"";
    case CommitSource::Kind::Agent:
      break;
  }
  json::Object agent{{"provider_kind", optional_text(source.provider_kind)},
                     {"session_id", optional_text(source.session_id)}};
  return json::write(json::Value(json::Object{{"agent", json::Value(std::move(agent))}}));
}

std::string commit_summary_json(const CommitSummaryRecord& s) {
  json::Object o{{"rows_added", json::Value(s.rows_added)},
                 {"rows_updated", json::Value(s.rows_updated)},
                 {"rows_deleted", json::Value(s.rows_deleted)},
                 {"fields_added", json::Value(s.fields_added)},
                 {"fields_updated", json::Value(s.fields_updated)},
                 {"cells_updated", json::Value(s.cells_updated)},
                 {"external_calls", json::Value(s.external_calls)},
                 {"outcomes_found", json::Value(s.outcomes_found)},
                 {"outcomes_empty", json::Value(s.outcomes_empty)},
                 {"outcomes_skipped", json::Value(s.outcomes_skipped)},
                 {"outcomes_needs_review", json::Value(s.outcomes_needs_review)},
                 {"outcomes_failed", json::Value(s.outcomes_failed)},
                 {"duplicates_removed", json::Value(s.duplicates_removed)},
                 {"note", optional_text(s.note)},
                 {"run_outcome", optional_text(s.run_outcome)}};
  return json::write(json::Value(std::move(o)));
}

Result<void> check_commit_record(const CommitRecord& c) {
  if (is_blank(c.id)) return fail(ModelError::EmptyValue{"commit id"});
  if (is_blank(c.actor_id)) return fail(ModelError::EmptyValue{"actor id"});
  if (is_blank(c.message)) return fail(ModelError::EmptyValue{"commit message"});
  if (!model::is_valid_identifier(c.id)) return invalid_value("commit");
  if (!model::is_valid_identifier(c.actor_id)) return invalid_value("actor");
  if (c.parent_id && !model::is_valid_identifier(*c.parent_id)) return invalid_value("commit parent");
  if (c.snapshot_ref && !model::is_valid_identifier(*c.snapshot_ref)) return invalid_value("commit snapshot");
  if (c.message.size() > kMaxCommitMessageBytes) return invalid_value("commit message");
  if (c.changed_object_ids.size() > kMaxChangedObjects || !all_identifiers(c.changed_object_ids)) {
    return invalid_value("commit changed objects");
  }
  const auto& s = c.scope;
  bool tables_ok =
      s.table_ids.size() <= kMaxScopeTableIds && (!s.table_ids.empty() || c.kind == CommitKind::ViewChanged);
  if (!tables_ok || s.field_ids.size() > kMaxScopeFieldIds || s.record_sample_ids.size() > kMaxScopeRecordSamples ||
      !all_identifiers(s.table_ids) || !all_identifiers(s.field_ids) || !all_identifiers(s.record_sample_ids) ||
      (s.job_id && !model::is_valid_identifier(*s.job_id)) ||
      (s.provider_id && !model::is_valid_identifier(*s.provider_id))) {
    return invalid_value("commit scope");
  }
  if (c.summary.note && c.summary.note->size() > kMaxCommitNoteBytes) return invalid_value("commit summary");
  if (c.created_at_utc_ms <= 0) return invalid_value("utc timestamp millis");
  return {};
}

Result<CommitRecord> build_commit(CommitRecord prepared, const std::optional<std::string>& expected_parent) {
  if (expected_parent != prepared.parent_id) {
    return fail(ModelError::ParentMismatch{expected_parent, prepared.parent_id});
  }
  if (auto ok = check_commit_record(prepared); !ok) return std::unexpected(ok.error());
  prepared.short_id = derived_commit_short_id(prepared.id);
  return prepared;
}

Result<std::optional<std::string>> read_head_commit(Connection& connection, std::string_view workspace_id) {
  auto stmt = connection.cached("SELECT head_commit_id FROM project_commit_heads WHERE workspace_id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, workspace_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return (*stmt)->column_optional_text(0);
}

Result<std::optional<std::string>> project_head_commit(WorkspaceStore& store, std::string_view workspace_id) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  return read_head_commit(store.connection(), workspace_id);
}

Result<void> write_commit(Connection& connection, std::string_view workspace_id, const CommitRecord& commit) {
  if (auto ok = check_commit_record(commit); !ok) return ok;
  DurabilityTier tier = commit_durability_tier(commit.kind, commit.message, commit.summary.counts());
  if (tier == DurabilityTier::Ephemeral) return invalid_value("commit");
  auto head = read_head_commit(connection, workspace_id);
  if (!head) return std::unexpected(head.error());
  if (*head != commit.parent_id) return fail(ModelError::ParentMismatch{commit.parent_id, *head});

  // Short ids are unique per workspace; a taken one is replaced by random ones.
  std::string short_id = commit.short_id.empty() ? derived_commit_short_id(commit.id) : commit.short_id;
  for (int attempt = 0;; ++attempt) {
    auto taken =
        query_int(connection, "SELECT EXISTS (SELECT 1 FROM commits WHERE workspace_id = ?1 AND short_id = ?2)",
                  workspace_id, short_id);
    if (!taken) return std::unexpected(taken.error());
    if (*taken == 0) break;
    if (attempt == kShortIdAttempts) return storage_failed();
    short_id = new_commit_short_id();
  }
  std::string kind_json = commit_kind_json(commit.kind);
  std::string scope_json = commit_scope_json(commit.scope);
  std::string summary_json = commit_summary_json(commit.summary);
  std::string source_json = commit_source_json(commit.source);
  std::string changed = json_string_array(commit.changed_object_ids);
  {
    auto insert = connection.cached(
        "INSERT INTO commits (id, workspace_id, parent_id, actor_id, message, changed_object_ids_json, "
        "snapshot_ref, created_at_utc_ms, schema_version, source_json, kind_json, scope_json, summary_json, "
        "short_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    if (!insert) return std::unexpected(insert.error());
    auto& s = **insert;
    if (!s.bind(1, std::string_view(commit.id)) || !s.bind(2, workspace_id) || !s.bind_optional(3, commit.parent_id) ||
        !s.bind(4, std::string_view(commit.actor_id)) || !s.bind(5, std::string_view(commit.message)) ||
        !s.bind(6, std::string_view(changed)) || !s.bind_optional(7, commit.snapshot_ref) ||
        !s.bind(8, commit.created_at_utc_ms) || !s.bind(9, kCommitSchemaVersion) ||
        !s.bind(10, std::string_view(source_json)) || !s.bind(11, std::string_view(kind_json)) ||
        !s.bind(12, std::string_view(scope_json)) || !s.bind(13, std::string_view(summary_json)) ||
        !s.bind(14, std::string_view(short_id))) {
      return storage_failed();
    }
    if (auto r = s.run(); !r) return r;
  }
  {
    auto meta = connection.cached(
        "INSERT INTO commit_list_metadata (commit_id, workspace_id, append_seq, kind, provider_id, durability_tier) "
        "SELECT id, workspace_id, rowid, ?3, ?4, ?5 FROM commits WHERE workspace_id = ?1 AND id = ?2");
    if (!meta) return std::unexpected(meta.error());
    auto& s = **meta;
    if (!s.bind(1, workspace_id) || !s.bind(2, std::string_view(commit.id)) ||
        !s.bind(3, commit_kind_text(commit.kind)) || !s.bind_optional(4, commit.scope.provider_id) ||
        !s.bind(5, durability_tier_text(tier))) {
      return storage_failed();
    }
    if (auto r = s.run(); !r) return r;
  }
  std::set<std::string> tables(commit.scope.table_ids.begin(), commit.scope.table_ids.end());
  for (const auto& table : tables) {
    auto insert =
        connection.cached("INSERT INTO commit_table_scope (workspace_id, commit_id, table_id) VALUES (?1, ?2, ?3)");
    if (!insert) return std::unexpected(insert.error());
    if (!(*insert)->bind(1, workspace_id) || !(*insert)->bind(2, std::string_view(commit.id)) ||
        !(*insert)->bind(3, std::string_view(table))) {
      return storage_failed();
    }
    if (auto r = (*insert)->run(); !r) return r;
  }
  auto heads = connection.cached(
      "INSERT INTO project_commit_heads (workspace_id, head_commit_id, updated_at_utc_ms) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(workspace_id) DO UPDATE SET head_commit_id = excluded.head_commit_id, "
      "updated_at_utc_ms = excluded.updated_at_utc_ms");
  if (!heads) return std::unexpected(heads.error());
  if (!(*heads)->bind(1, workspace_id) || !(*heads)->bind(2, std::string_view(commit.id)) ||
      !(*heads)->bind(3, commit.created_at_utc_ms)) {
    return storage_failed();
  }
  return (*heads)->run();
}

}  // namespace korvell::storage
