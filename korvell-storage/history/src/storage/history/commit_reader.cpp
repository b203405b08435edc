#include "storage/history/commit_reader.hpp"

#include <sqlite3.h>

#include <array>

#include "platform/json/read.hpp"
#include "platform/json/typed_reader.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/ids.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;
using json::ReadContext;
using json::StructReader;

constexpr std::array<std::string_view, 7> kAgentProviders = {"claude_code",    "codex", "cursor",     "gemini",
                                                             "github_copilot", "grok",  "antigravity"};
constexpr std::array<std::string_view, 6> kRunOutcomes = {"queued", "running",   "completed",
                                                          "failed", "cancelled", "needs_review"};

std::optional<json::Value> parse_keeping_repeats(std::string_view text) {
  auto value = json::parse(text, {.duplicates = json::DuplicateMembers::KeepAll});
  if (!value) return std::nullopt;
  return std::move(*value);
}

bool known(std::string_view name, std::span<const std::string_view> names) {
  for (auto n : names) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

Result<CommitScope> decode_commit_scope_record(std::string_view scope_json) {
  auto value = parse_keeping_repeats(scope_json);
  if (!value) return storage_failed();
  CommitScope scope;
  auto done = StructReader(*value, "struct CommitScope")
                  .required("table_ids", scope.table_ids)
                  .required("field_ids", scope.field_ids)
                  .required("record_sample_ids", scope.record_sample_ids)
                  .optional("job_id", scope.job_id)
                  .optional("provider_id", scope.provider_id)
                  .read();
  if (!done) return storage_failed();
  return scope;
}

Result<CommitSummaryRecord> decode_commit_summary_record(std::string_view summary_json) {
  auto value = parse_keeping_repeats(summary_json);
  if (!value) return storage_failed();
  CommitSummaryRecord s;
  std::optional<std::uint64_t> found, empty, skipped, review, failed, duplicates;
  auto done = StructReader(*value, "struct CommitSummary")
                  .required("rows_added", s.rows_added)
                  .required("rows_updated", s.rows_updated)
                  .required("rows_deleted", s.rows_deleted)
                  .required("fields_added", s.fields_added)
                  .required("fields_updated", s.fields_updated)
                  .required("cells_updated", s.cells_updated)
                  .required("external_calls", s.external_calls)
                  .optional("outcomes_found", found)
                  .optional("outcomes_empty", empty)
                  .optional("outcomes_skipped", skipped)
                  .optional("outcomes_needs_review", review)
                  .optional("outcomes_failed", failed)
                  .optional("run_outcome", s.run_outcome)
                  .optional("duplicates_removed", duplicates)
                  .optional("note", s.note)
                  .read();
  if (!done) return storage_failed();
  if (s.run_outcome && !known(*s.run_outcome, kRunOutcomes)) return storage_failed();
  s.outcomes_found = found.value_or(0);
  s.outcomes_empty = empty.value_or(0);
  s.outcomes_skipped = skipped.value_or(0);
  s.outcomes_needs_review = review.value_or(0);
  s.outcomes_failed = failed.value_or(0);
  s.duplicates_removed = duplicates.value_or(0);
  return s;
}

Result<CommitSource> decode_commit_source(std::string_view source_json) {
  auto value = parse_keeping_repeats(source_json);
  if (!value) return storage_failed();
  if (value->is_string()) {
    const std::string& name = value->as_string();
    if (name == "desktop") return CommitSource{CommitSource::Kind::Desktop, {}, {}};
    if (name == "cloud_worker") return CommitSource{CommitSource::Kind::CloudWorker, {}, {}};
    if (name == "api") return CommitSource{CommitSource::Kind::Api, {}, {}};
    if (name == "mcp") return CommitSource{CommitSource::Kind::Mcp, {}, {}};
    if (name == "agent") return CommitSource{CommitSource::Kind::Agent, {}, {}};
    return storage_failed();
  }
  json::Value body;
  auto outer = StructReader(*value, "struct AgentMap").required("agent", body).read();
  if (!outer) return storage_failed();
  // The body is re-read from its own members, repeats kept.
  const json::Object* agent = nullptr;
  if (const auto* top = value->if_object()) {
    for (const auto& [name, member] : *top) {
      if (name == "agent") agent = member.if_object();
    }
  }
  if (agent == nullptr) return storage_failed();
  std::optional<std::string> provider;
  CommitSource source{CommitSource::Kind::Agent, {}, {}};
  auto inner = StructReader(json::Value(*agent), "struct AgentBody")
                   .optional("provider", provider)
                   .optional("session_id", source.session_id)
                   .read();
  if (!inner) return storage_failed();
  if (provider && known(*provider, kAgentProviders)) source.provider_kind = std::move(provider);
  return source;
}

Result<std::optional<CommitRecord>> read_commit(Connection& connection, std::string_view commit_id) {
  if (is_blank(commit_id)) return fail(ModelError::EmptyValue{"commit"});
  auto stmt = connection.cached(
      "SELECT id, short_id, parent_id, actor_id, message, changed_object_ids_json, kind_json, scope_json, "
      "summary_json, snapshot_ref, created_at_utc_ms, schema_version, source_json FROM commits WHERE id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  auto& s = **stmt;
  if (!s.bind(1, commit_id)) return storage_failed();
  auto row = s.step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<CommitRecord>();
  for (int column : {0, 1, 3, 4, 5, 6, 7, 8, 12}) {
    if (s.column_type(column) != SQLITE_TEXT) return storage_failed();
  }
  for (int column : {2, 9}) {
    if (s.column_type(column) != SQLITE_TEXT && s.column_type(column) != SQLITE_NULL) return storage_failed();
  }
  if (s.column_type(10) != SQLITE_INTEGER || s.column_type(11) != SQLITE_INTEGER) return storage_failed();
  std::int64_t layout = s.column_int64(11);
  if (layout < 0 || layout > 0xFFFFFFFFLL) return storage_failed();
  if (layout != 2) return fail(ModelError::InvalidSchemaVersion{2, static_cast<std::uint32_t>(layout)});

  CommitRecord c;
  c.id = s.column_text(0);
  c.short_id = s.column_text(1);
  c.parent_id = s.column_optional_text(2);
  c.actor_id = s.column_text(3);
  c.message = s.column_text(4);
  c.snapshot_ref = s.column_optional_text(9);
  c.created_at_utc_ms = s.column_int64(10);
  c.schema_version = 2;
  {
    auto changed = parse_keeping_repeats(s.column_text(5));
    if (!changed) return storage_failed();
    auto ids = json::Read<std::vector<std::string>>::read(*changed, ReadContext{});
    if (!ids) return storage_failed();
    c.changed_object_ids = std::move(*ids);
  }
  auto kind = decode_commit_kind(s.column_text(6));
  if (!kind) return storage_failed();
  c.kind = *kind;
  auto scope = decode_commit_scope_record(s.column_text(7));
  if (!scope) return std::unexpected(scope.error());
  c.scope = std::move(*scope);
  auto summary = decode_commit_summary_record(s.column_text(8));
  if (!summary) return std::unexpected(summary.error());
  c.summary = std::move(*summary);
  auto source = decode_commit_source(s.column_text(12));
  if (!source) return std::unexpected(source.error());
  c.source = std::move(*source);

  // The stored short id is checked after every other rule.
  if (auto ok = check_commit_fields(c); !ok) return std::unexpected(ok.error());
  if (auto ok = check_commit_contents(c); !ok) return std::unexpected(ok.error());
  if (!is_commit_short_id(c.short_id)) return invalid_value("commit short id");
  return std::optional<CommitRecord>(std::move(c));
}

}  // namespace korvell::storage
