#include "storage/upkeep/history_retention.hpp"

#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/regional_settings.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"

namespace korvell::storage {

namespace {

constexpr std::string_view kClearExpiredResponses =
    "UPDATE integration_idempotency_records SET response_json = NULL WHERE rowid IN ("
    "SELECT rowid FROM integration_idempotency_records WHERE expires_at < ?1 "
    "AND status IN ('succeeded', 'failed') AND response_json IS NOT NULL LIMIT ?2)";

constexpr std::string_view kThinManifests = R"sql(
WITH ranked AS (
  SELECT m.manifest_id, m.created_at_utc_ms AS t,
         EXISTS(SELECT 1 FROM vc_snapshot_pins p
                WHERE p.workspace_id = m.workspace_id AND p.manifest_id = m.manifest_id) AS pinned,
         ROW_NUMBER() OVER (PARTITION BY m.table_id
                            ORDER BY m.created_at_utc_ms DESC, m.manifest_id DESC) AS newest,
         ROW_NUMBER() OVER (PARTITION BY m.table_id, vc_calendar_day(m.created_at_utc_ms)
                            ORDER BY m.created_at_utc_ms DESC, m.manifest_id DESC) AS of_day,
         ROW_NUMBER() OVER (PARTITION BY m.table_id, vc_calendar_week(m.created_at_utc_ms)
                            ORDER BY m.created_at_utc_ms DESC, m.manifest_id DESC) AS of_week
  FROM vc_snapshot_manifests m WHERE m.workspace_id = ?1)
DELETE FROM vc_snapshot_manifests WHERE workspace_id = ?1 AND manifest_id IN (
  SELECT manifest_id FROM ranked
  WHERE newest > 1 AND NOT pinned
    AND (t < ?4 OR (t < ?3 AND of_week > 1) OR (t < ?2 AND of_day > 1))
  LIMIT ?5)
)sql";

// A chunk is named by a manifest's "chunks" element: an object's "hash", or
// the element itself when it is a text (the form restore points write).
constexpr std::string_view kSweepChunks = R"sql(
DELETE FROM vc_snapshot_chunks WHERE rowid IN (
  SELECT c.rowid FROM vc_snapshot_chunks c
  WHERE c.workspace_id = ?1
    AND c.chunk_hash NOT IN (
      SELECT CASE WHEN j.type = 'object' THEN json_extract(j.value, '$.hash') ELSE j.value END
      FROM vc_snapshot_manifests m, json_each(m.manifest_json, '$.chunks') j
      WHERE m.workspace_id = ?1 AND json_valid(m.manifest_json)
        AND (j.type = 'text' OR (j.type = 'object' AND json_extract(j.value, '$.hash') IS NOT NULL)))
    AND c.chunk_hash NOT IN (SELECT value FROM json_each(?3))
  LIMIT ?2)
)sql";

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

std::int64_t cutoff(std::int64_t reference, std::int64_t days) {
  std::int64_t span = 0;
  if (__builtin_mul_overflow(days, kDayMs, &span)) {
    span = days > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return saturating_sub(reference, span);
}

Result<std::int64_t> changes_of(Connection& connection, std::string_view sql,
                                std::initializer_list<std::variant<std::int64_t, std::string_view>> args) {
  auto stmt = connection.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  for (const auto& arg : args) {
    bool ok = std::holds_alternative<std::int64_t>(arg)
                  ? stmt->bind(index, std::get<std::int64_t>(arg)).has_value()
                  : stmt->bind(index, std::get<std::string_view>(arg)).has_value();
    if (!ok) return storage_failed();
    ++index;
  }
  const auto before = connection.total_changes();
  if (auto r = stmt->run(); !r) return std::unexpected(r.error());
  return connection.total_changes() - before;
}

Result<void> apply_snapshot_retention(WorkspaceStore& store, const std::string& workspace_id,
                                      const HistoryRetentionPolicy& policy, std::int64_t now) {
  Connection& c = store.connection();
  std::int64_t reference = now;
  {
    // Finished before the calendar functions are registered: the engine
    // refuses to replace a function while a statement is still running.
    auto newest = c.prepare("SELECT MAX(created_at_utc_ms) FROM vc_snapshot_manifests WHERE workspace_id = ?1");
    if (!newest) return std::unexpected(newest.error());
    if (!newest->bind(1, std::string_view(workspace_id))) return storage_failed();
    auto row = newest->step();
    if (!row || !*row) return storage_failed();
    if (!newest->is_null(0)) {
      std::int64_t day_after = 0;
      if (__builtin_add_overflow(newest->column_int64(0), kDayMs, &day_after)) {
        day_after = std::numeric_limits<std::int64_t>::max();
      }
      reference = std::min(now, day_after);
    }
  }
  auto settings = load_regional_settings(store);
  if (!settings) return std::unexpected(settings.error());
  if (auto r = register_calendar_functions(c, *settings); !r) return storage_failed();
  auto deleted = changes_of(
      c, kThinManifests,
      {std::string_view(workspace_id), cutoff(reference, policy.keep_all_days),
       cutoff(reference, policy.keep_daily_days), cutoff(reference, policy.keep_weekly_days), kRetentionBatchRows});
  if (!deleted) return std::unexpected(deleted.error());
  auto swept = chunk_sweep_done(c);
  if (!swept) return std::unexpected(swept.error());
  if (*deleted == 0 && *swept) return {};
  auto protected_hashes = protected_chunk_hashes(store, workspace_id);
  if (!protected_hashes) return std::unexpected(protected_hashes.error());
  const std::string keep = hash_set_json(*protected_hashes);
  auto chunks =
      changes_of(c, kSweepChunks, {std::string_view(workspace_id), kRetentionBatchRows, std::string_view(keep)});
  if (!chunks) return std::unexpected(chunks.error());
  auto marker =
      c.prepare(*chunks < kRetentionBatchRows ? "INSERT OR IGNORE INTO storage_metadata (key, value) VALUES (?1, '1')"
                                              : "DELETE FROM storage_metadata WHERE key = ?1");
  if (!marker) return std::unexpected(marker.error());
  if (!marker->bind(1, kChunksSweptKey)) return storage_failed();
  return marker->run();
}

}  // namespace

std::string hash_set_json(const std::set<std::string>& hashes) {
  platform::json::Array array;
  for (const auto& h : hashes) array.push_back(h);
  return platform::json::write(platform::json::Value(std::move(array)));
}

Result<bool> chunk_sweep_done(Connection& connection) {
  auto stmt = connection.prepare("SELECT EXISTS(SELECT 1 FROM storage_metadata WHERE key = ?1)");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, kChunksSweptKey)) return storage_failed();
  auto row = stmt->step();
  if (!row || !*row) return storage_failed();
  return stmt->column_int64(0) != 0;
}

Result<std::set<std::string>> protected_chunk_hashes(WorkspaceStore& store, std::string_view workspace_id) {
  std::vector<std::pair<std::string, std::string>> indexes;  // (table id, segment index hash)
  {
    auto stmt = store.connection().prepare(
        "SELECT DISTINCT CAST(m.table_id AS TEXT), CAST(j.value AS TEXT) "
        "FROM vc_snapshot_manifests m, json_each(m.manifest_json, '$.segment_index') j "
        "WHERE m.workspace_id = ?1 AND json_valid(m.manifest_json)");
    if (!stmt) return std::unexpected(stmt.error());
    if (!stmt->bind(1, workspace_id)) return storage_failed();
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      indexes.emplace_back(stmt->column_text(0), stmt->column_text(1));
    }
  }
  std::set<std::string> kept;
  if (indexes.empty()) return kept;
  if (!store.database_key()) return invalid_value("database key");
  for (const auto& [table_id, hash] : indexes) {
    auto chunk = read_snapshot_chunk(store.connection(), *store.database_key(), workspace_id, table_id, hash);
    if (!chunk) return std::unexpected(chunk.error());
    auto segments = expect_segment_index(table_id, std::move(*chunk));
    if (!segments) return std::unexpected(segments.error());
    kept.insert(hash);
    for (auto& segment : *segments) {
      kept.insert(std::move(segment.members));
      if (segment.verbatim) kept.insert(std::move(*segment.verbatim));
      for (auto& [key, column] : segment.columns) kept.insert(std::move(column));
    }
  }
  return kept;
}

Result<void> apply_history_retention(WorkspaceStore& store, const HistoryRetentionPolicy& policy) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  return apply_history_retention_at(store, policy, *now);
}

Result<void> apply_history_retention_at(WorkspaceStore& store, const HistoryRetentionPolicy& policy,
                                        std::int64_t now_utc_ms) {
  if (auto r = changes_of(store.connection(), kClearExpiredResponses, {now_utc_ms, kRetentionBatchRows}); !r) {
    return std::unexpected(r.error());
  }
  const std::string workspace_id = store.workspace_id();
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  return store.write([&]() { return apply_snapshot_retention(store, workspace_id, policy, now_utc_ms); });
}

}  // namespace korvell::storage
