#include "storage/history/commit_record.hpp"

#include <array>
#include <set>

#include "platform/crypto/random_bytes.hpp"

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
constexpr std::int64_t kCommitSchemaVersion = 2;
// Insert attempts; each one after the first draws a fresh short id.
constexpr int kShortIdAttempts = 8;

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
  // Absent members are left out, so an agent with neither is {"agent":{}}.
  json::Object agent;
  if (source.provider_kind) agent.set("provider", *source.provider_kind);
  if (source.session_id) agent.set("session_id", *source.session_id);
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
                 {"outcomes_failed", json::Value(s.outcomes_failed)}};
  if (s.run_outcome) o.set("run_outcome", *s.run_outcome);
  if (s.duplicates_removed != 0) o.set("duplicates_removed", json::Value(s.duplicates_removed));
  o.set("note", optional_text(s.note));
  return json::write(json::Value(std::move(o)));
}

Result<void> check_commit_fields(const CommitRecord& c) {
  if (c.schema_version != kCommitSchemaVersion) {
    return fail(ModelError::InvalidSchemaVersion{static_cast<std::uint32_t>(kCommitSchemaVersion), c.schema_version});
  }
  if (is_blank(c.id)) return fail(ModelError::EmptyValue{"commit id"});
  if (is_blank(c.actor_id)) return fail(ModelError::EmptyValue{"actor id"});
  if (is_blank(c.message)) return fail(ModelError::EmptyValue{"commit message"});
  if (!model::is_valid_identifier(c.id)) return invalid_value("commit");
  if (!model::is_valid_identifier(c.actor_id)) return invalid_value("actor");
  if (c.parent_id && is_blank(*c.parent_id)) return fail(ModelError::EmptyValue{"commit parent"});
  if (c.parent_id && !model::is_valid_identifier(*c.parent_id)) return invalid_value("commit parent");
  if (c.snapshot_ref && is_blank(*c.snapshot_ref)) return fail(ModelError::EmptyValue{"commit snapshot"});
  if (c.snapshot_ref && !model::is_valid_identifier(*c.snapshot_ref)) return invalid_value("commit snapshot");
  return {};
}

Result<void> check_commit_contents(const CommitRecord& c) {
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

bool is_commit_short_id(std::string_view text) {
  if (text.size() != kShortIdLength) return false;
  for (char ch : text) {
    if (kShortIdAlphabet.find(ch) == std::string_view::npos) return false;
  }
  return true;
}

Result<void> check_commit_record(const CommitRecord& c) {
  if (auto ok = check_commit_fields(c); !ok) return ok;
  if (!is_commit_short_id(c.short_id)) return invalid_value("commit short id");
  return check_commit_contents(c);
}

Result<std::string> draw_commit_short_id() {
  std::array<std::uint8_t, 8> bytes{};
  if (!platform::crypto::fill_random(bytes)) return fail(ModelError::EntropyUnavailable{});
  std::string id;
  for (std::size_t i = 0; i < kShortIdLength; ++i) id.push_back(kShortIdAlphabet[bytes[i] % 32]);
  return id;
}

Result<CommitRecord> build_commit(CommitRecord prepared, const std::optional<std::string>& expected_parent) {
  if (expected_parent != prepared.parent_id) {
    return fail(ModelError::ParentMismatch{prepared.parent_id, expected_parent});
  }
  auto short_id = draw_commit_short_id();
  if (!short_id) return std::unexpected(short_id.error());
  prepared.short_id = std::move(*short_id);
  if (auto ok = check_commit_record(prepared); !ok) return std::unexpected(ok.error());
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
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (auto ok = check_commit_record(commit); !ok) return ok;
  DurabilityTier tier = commit_durability_tier(commit.kind, commit.message, commit.summary.counts());
  if (tier == DurabilityTier::Ephemeral) return invalid_value("commit");
  // Inside the caller's write transaction: a change prepared against an older
  // head fails here instead of forking the history.
  auto head = read_head_commit(connection, workspace_id);
  if (!head) return std::unexpected(head.error());
  if (*head != commit.parent_id) return fail(ModelError::ParentMismatch{*head, commit.parent_id});

  std::string kind_json = commit_kind_json(commit.kind);
  std::string scope_json = commit_scope_json(commit.scope);
  std::string summary_json = commit_summary_json(commit.summary);
  std::string source_json = commit_source_json(commit.source);
  std::string changed = json_string_array(commit.changed_object_ids);
  std::optional<std::string> list_import_job =
      commit.kind == CommitKind::ListImportApplied ? commit.scope.job_id : std::nullopt;
  std::string short_id = commit.short_id;
  for (int attempt = 1;; ++attempt) {
    auto insert = connection.cached(
        "INSERT INTO commits (id, workspace_id, short_id, parent_id, actor_id, message, changed_object_ids_json, "
        "kind_json, scope_json, summary_json, snapshot_ref, created_at_utc_ms, schema_version, source_json, "
        "list_import_job_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    if (!insert) return std::unexpected(insert.error());
    auto& s = **insert;
    if (!s.bind(1, std::string_view(commit.id)) || !s.bind(2, workspace_id) || !s.bind(3, std::string_view(short_id)) ||
        !s.bind_optional(4, commit.parent_id) || !s.bind(5, std::string_view(commit.actor_id)) ||
        !s.bind(6, std::string_view(commit.message)) || !s.bind(7, std::string_view(changed)) ||
        !s.bind(8, std::string_view(kind_json)) || !s.bind(9, std::string_view(scope_json)) ||
        !s.bind(10, std::string_view(summary_json)) || !s.bind_optional(11, commit.snapshot_ref) ||
        !s.bind(12, commit.created_at_utc_ms) || !s.bind(13, kCommitSchemaVersion) ||
        !s.bind(14, std::string_view(source_json)) || !s.bind_optional(15, list_import_job)) {
      return storage_failed();
    }
    auto inserted = s.run();
    if (inserted) break;
    // Only a short id already used in the workspace is worth another draw.
    auto violation = connection.last_constraint_violation();
    if (!violation || violation->find("short_id") == std::string::npos || attempt == kShortIdAttempts) {
      return storage_failed();
    }
    auto fresh = draw_commit_short_id();
    if (!fresh) return std::unexpected(fresh.error());
    short_id = std::move(*fresh);
  }
  std::int64_t append_seq = connection.last_insert_rowid();
  if (auto ok = write_commit_list_entry(connection, workspace_id, commit, append_seq, tier); !ok) return ok;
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

Result<void> write_commit_list_entry(Connection& connection, std::string_view workspace_id, const CommitRecord& commit,
                                     std::int64_t append_seq, DurabilityTier tier) {
  {
    auto meta = connection.cached(
        "INSERT INTO commit_list_metadata (commit_id, workspace_id, append_seq, kind, provider_id, durability_tier) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!meta) return std::unexpected(meta.error());
    auto& s = **meta;
    if (!s.bind(1, std::string_view(commit.id)) || !s.bind(2, workspace_id) || !s.bind(3, append_seq) ||
        !s.bind(4, commit_kind_text(commit.kind)) || !s.bind_optional(5, commit.scope.provider_id) ||
        !s.bind(6, durability_tier_text(tier))) {
      return storage_failed();
    }
    if (auto r = s.run(); !r) return r;
  }
  // std::set: distinct ids in ascending byte order.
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
  return {};
}

}  // namespace korvell::storage
