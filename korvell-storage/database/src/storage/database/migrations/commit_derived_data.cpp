#include "storage/database/migrations/commit_derived_data.hpp"

#include <set>
#include <string>
#include <vector>

#include "model/identifier.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

namespace {

constexpr int kRandomShortIdAttempts = 7;
constexpr std::int64_t kRebuildBatchRows = 256;
constexpr std::size_t kMaxCommitMessageBytes = 240;
constexpr std::size_t kMaxScopeTables = 64;

constexpr std::string_view kConsistencyCheckSql =
    "SELECT EXISTS (SELECT 1 FROM commits c "
    "LEFT JOIN commit_list_metadata m ON m.workspace_id = c.workspace_id AND m.commit_id = c.id "
    "WHERE m.commit_id IS NULL OR m.append_seq != c.rowid OR m.kind IS NOT (c.kind_json ->> '$') "
    "OR m.provider_id IS NOT (c.scope_json ->> '$.provider_id') LIMIT 1)";

constexpr std::string_view kCoveringCommitSql =
    "SELECT EXISTS (SELECT 1 FROM commits c WHERE c.workspace_id = ?1 AND c.rowid > ?2 "
    "AND (c.kind_json ->> '$') = ?3 AND (c.scope_json ->> '$.job_id') = ?4 "
    "AND NOT EXISTS (SELECT 1 FROM json_each(?5) s WHERE s.value NOT IN "
    "(SELECT r.value FROM json_each(c.scope_json, '$.record_sample_ids') r)))";

constexpr std::string_view kUpsertMetadataSql =
    "INSERT INTO commit_list_metadata (commit_id, workspace_id, append_seq, kind, provider_id, durability_tier) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(commit_id) DO UPDATE SET "
    "workspace_id = excluded.workspace_id, append_seq = excluded.append_seq, kind = excluded.kind, "
    "provider_id = excluded.provider_id, durability_tier = excluded.durability_tier";

struct CommitRow {
  std::int64_t rowid = 0;
  std::string id;
  std::string workspace_id;
  std::string message;
  std::string kind_json;
  std::string scope_json;
  std::string summary_json;
};

Result<void> rebuild_one(Connection& connection, const CommitRow& row) {
  if (row.rowid < 1 || row.message.size() > kMaxCommitMessageBytes) return storage_failed();
  if (!model::is_valid_identifier(row.id)) return invalid_value("commit");
  if (!model::is_valid_identifier(row.workspace_id)) return invalid_value("workspace");
  auto kind = decode_commit_kind(row.kind_json);
  if (!kind) return std::unexpected(kind.error());
  auto scope = decode_commit_scope(row.scope_json);
  if (!scope) return std::unexpected(scope.error());
  auto summary = decode_commit_summary(row.summary_json);
  if (!summary) return std::unexpected(summary.error());
  if (scope->table_ids.empty() || scope->table_ids.size() > kMaxScopeTables) return storage_failed();
  std::set<std::string> tables;
  for (const auto& t : scope->table_ids) {
    if (!model::is_valid_identifier(t)) return invalid_value("table");
    tables.insert(t);
  }
  if (scope->provider_id && !model::is_valid_identifier(*scope->provider_id)) return invalid_value("provider");
  DurabilityTier tier = commit_durability_tier(*kind, row.message, *summary);

  if (*kind == CommitKind::ProviderResultsApplied && scope->job_id) {
    auto covering = connection.cached(kCoveringCommitSql);
    if (!covering) return std::unexpected(covering.error());
    std::string samples = json_string_array(scope->record_sample_ids);
    if (!(*covering)->bind(1, std::string_view(row.workspace_id)) || !(*covering)->bind(2, row.rowid) ||
        !(*covering)->bind(3, std::string_view("provider_results_applied")) ||
        !(*covering)->bind(4, std::string_view(*scope->job_id)) || !(*covering)->bind(5, std::string_view(samples))) {
      return storage_failed();
    }
    auto found = (*covering)->step();
    if (!found || !*found) return storage_failed();
    if ((*covering)->column_int64(0) != 0) tier = DurabilityTier::Machinery;
  }

  auto upsert = connection.cached(kUpsertMetadataSql);
  if (!upsert) return std::unexpected(upsert.error());
  if (!(*upsert)->bind(1, std::string_view(row.id)) || !(*upsert)->bind(2, std::string_view(row.workspace_id)) ||
      !(*upsert)->bind(3, row.rowid) || !(*upsert)->bind(4, commit_kind_text(*kind)) ||
      !(*upsert)->bind_optional(5, scope->provider_id) || !(*upsert)->bind(6, durability_tier_text(tier))) {
    return storage_failed();
  }
  if (auto r = (*upsert)->run(); !r) return r;

  auto clear = connection.cached("DELETE FROM commit_table_scope WHERE workspace_id = ?1 AND commit_id = ?2");
  if (!clear) return std::unexpected(clear.error());
  if (!(*clear)->bind(1, std::string_view(row.workspace_id)) || !(*clear)->bind(2, std::string_view(row.id))) {
    return storage_failed();
  }
  if (auto r = (*clear)->run(); !r) return r;
  for (const auto& table : tables) {
    auto insert =
        connection.cached("INSERT INTO commit_table_scope (workspace_id, commit_id, table_id) VALUES (?1, ?2, ?3)");
    if (!insert) return std::unexpected(insert.error());
    if (!(*insert)->bind(1, std::string_view(row.workspace_id)) || !(*insert)->bind(2, std::string_view(row.id)) ||
        !(*insert)->bind(3, std::string_view(table))) {
      return storage_failed();
    }
    if (auto r = (*insert)->run(); !r) return r;
  }
  return {};
}

Result<void> rebuild_all(Connection& connection, std::int64_t commit_count) {
  std::int64_t last_rowid = 0;
  while (true) {
    std::vector<CommitRow> batch;
    {
      auto select = connection.cached(
          "SELECT rowid, id, workspace_id, message, kind_json, scope_json, summary_json FROM commits "
          "WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
      if (!select) return std::unexpected(select.error());
      if (!(*select)->bind(1, last_rowid) || !(*select)->bind(2, kRebuildBatchRows)) return storage_failed();
      while (true) {
        auto row = (*select)->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        batch.push_back(CommitRow{(*select)->column_int64(0), (*select)->column_text(1), (*select)->column_text(2),
                                  (*select)->column_text(3), (*select)->column_text(4), (*select)->column_text(5),
                                  (*select)->column_text(6)});
      }
    }
    if (batch.empty()) break;
    for (const auto& row : batch) {
      if (auto r = rebuild_one(connection, row); !r) return r;
      last_rowid = row.rowid;
    }
  }
  auto rows = count_rows(connection, "commit_list_metadata");
  if (!rows) return std::unexpected(rows.error());
  if (*rows != commit_count) return storage_failed();
  return {};
}

}  // namespace

Result<std::int64_t> count_rows(Connection& connection, std::string_view table) {
  if (table == "commits") return connection.query_int64("SELECT COUNT(*) FROM commits");
  if (table == "commit_list_metadata") return connection.query_int64("SELECT COUNT(*) FROM commit_list_metadata");
  return storage_failed();
}

Result<void> backfill_commit_short_ids(Connection& connection) {
  std::vector<std::pair<std::string, std::string>> missing;
  {
    auto select = connection.prepare("SELECT id, workspace_id FROM commits WHERE short_id IS NULL OR short_id = ''");
    if (!select) return std::unexpected(select.error());
    while (true) {
      auto row = select->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      missing.emplace_back(select->column_text(0), select->column_text(1));
    }
  }
  for (const auto& [id, workspace] : missing) {
    std::string short_id = derived_commit_short_id(id);
    for (int attempt = 0;; ++attempt) {
      auto update = connection.cached("UPDATE commits SET short_id = ?1 WHERE id = ?2 AND workspace_id = ?3");
      if (!update) return std::unexpected(update.error());
      if (!(*update)->bind(1, std::string_view(short_id)) || !(*update)->bind(2, std::string_view(id)) ||
          !(*update)->bind(3, std::string_view(workspace))) {
        return storage_failed();
      }
      auto done = (*update)->run();
      if (done) break;
      if (!(*update)->failed_on_constraint() || attempt >= kRandomShortIdAttempts) return storage_failed();
      short_id = new_commit_short_id();
    }
  }
  return {};
}

Result<void> rebuild_commit_list_metadata(Connection& connection) {
  auto commits = count_rows(connection, "commits");
  if (!commits) return std::unexpected(commits.error());
  auto metadata = count_rows(connection, "commit_list_metadata");
  if (!metadata) return std::unexpected(metadata.error());
  if (*commits == *metadata) {
    auto inconsistent = connection.query_int64(kConsistencyCheckSql);
    if (!inconsistent) return std::unexpected(inconsistent.error());
    if (*inconsistent == 0) return {};
  }
  auto tx = WriteTransaction::begin(connection);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = rebuild_all(connection, *commits); !r) return r;  // the guard rolls back
  return tx->commit();
}

}  // namespace korvell::storage
