#include "storage/history/snapshots/snapshot_capture.hpp"

#include <unordered_map>

#include "platform/json/read.hpp"
#include "storage/database/clock.hpp"
#include "storage/history/snapshots/snapshot_manifest.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"
#include "storage/history/snapshots/snapshot_chunk_store.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

// The table's record count: its stats row, else a count of its records.
Result<std::int64_t> recorded_row_count(Connection& c, std::string_view table_id) {
  auto stmt = c.cached("SELECT record_count FROM local_table_stats WHERE table_id = ?1");
  if (!stmt || !(*stmt)->bind(1, table_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (*row) return (*stmt)->column_int64(0);
  auto count = c.cached("SELECT COUNT(*) FROM local_records WHERE table_id = ?1");
  if (!count || !(*count)->bind(1, table_id)) return storage_failed();
  auto counted = (*count)->step();
  if (!counted) return std::unexpected(counted.error());
  if (!*counted) return storage_failed();
  return (*count)->column_int64(0);
}

Result<SnapshotTableSchema> schema_of(const TableSchema& table) {
  SnapshotTableSchema schema{table.id, table.name, {}};
  for (const auto& f : table.fields) {
    auto type_text = field_type_json_text(f.type);
    if (!type_text) return std::unexpected(type_text.error());
    auto type = json::parse(*type_text);
    if (!type) return storage_failed();
    schema.fields.push_back(SnapshotFieldDef{f.id, f.key, f.label, std::move(*type)});
  }
  return schema;
}

Result<std::vector<std::string>> hidden_fields(Connection& c, std::string_view table_id, const std::string& view_id) {
  std::string layout = view_id;
  {
    auto own = c.cached("SELECT EXISTS (SELECT 1 FROM local_view_columns WHERE table_id = ?1 AND view_id = ?2)");
    if (!own || !(*own)->bind(1, table_id) || !(*own)->bind(2, std::string_view(view_id))) return storage_failed();
    auto row = (*own)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return storage_failed();
    if ((*own)->column_int64(0) == 0) layout = default_view_id(table_id);
  }
  auto stmt = c.cached(
      "SELECT field_id FROM local_view_columns WHERE table_id = ?1 AND view_id = ?2 AND visible = 0 "
      "ORDER BY position, field_id");
  if (!stmt || !(*stmt)->bind(1, table_id) || !(*stmt)->bind(2, std::string_view(layout))) return storage_failed();
  std::vector<std::string> hidden;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    hidden.push_back((*stmt)->column_text(0));
  }
  return hidden;
}

Result<std::vector<SnapshotView>> views_of(Connection& c, std::string_view table_id) {
  std::vector<SnapshotView> views;
  {
    auto stmt = c.prepare(
        "SELECT id, name, is_default, filter_json, sort_json FROM local_table_views WHERE table_id = ?1 "
        "ORDER BY is_default DESC, name, id");
    if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      views.push_back(SnapshotView{stmt->column_text(0), stmt->column_text(1), stmt->column_int64(2) == 1,
                                   stmt->column_text(3), stmt->column_text(4), std::nullopt});
    }
  }
  for (auto& view : views) {
    auto hidden = hidden_fields(c, table_id, view.id);
    if (!hidden) return std::unexpected(hidden.error());
    view.hidden_field_ids = std::move(*hidden);
  }
  return views;
}

Result<std::vector<StoredRow>> rows_of(Connection& c, std::string_view table_id) {
  std::unordered_map<std::string, std::string> fields;
  {
    auto stmt = c.prepare("SELECT record_id, json(fields) FROM local_record_data WHERE table_id = ?1");
    if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      auto text = stmt->column_optional_text(1);
      if (text) fields.emplace(stmt->column_text(0), std::move(*text));
    }
  }
  std::vector<StoredRow> rows;
  auto stmt = c.prepare("SELECT id, position FROM local_records WHERE table_id = ?1 ORDER BY position, id");
  if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto it = fields.find(stmt->column_text(0));
    if (it == fields.end()) return storage_failed();
    rows.push_back(StoredRow{it->first, stmt->column_int64(1), std::move(it->second)});
    fields.erase(it);
  }
  return rows;
}

Result<ManifestChunk> put_payload(Connection& c, const DatabaseKey& key, std::string_view workspace_id,
                                  std::string_view table_id, const ChunkPayload& payload, ChunkKind kind,
                                  std::int64_t now) {
  std::string bytes = encode_chunk_payload(payload);
  auto stored = put_snapshot_chunk(c, key, workspace_id, table_id, platform::as_bytes(bytes), now);
  if (!stored) return std::unexpected(stored.error());
  return ManifestChunk{std::move(stored->chunk_hash), kind, stored->plaintext_size, stored->compressed};
}

}  // namespace

std::string single_table_manifest_id(std::string_view commit_id) { return "snap_" + std::string(commit_id); }

std::string commit_table_manifest_id(std::string_view commit_id, std::string_view table_id) {
  return "snap_" + std::string(commit_id) + "_" + std::string(table_id);
}

Result<std::optional<std::string>> capture_table_snapshot(WorkspaceStore& store, std::string_view workspace_id,
                                                          std::string_view table_id, std::string_view commit_id,
                                                          std::string_view manifest_id) {
  Connection& c = store.connection();
  auto exists = load_table_with_fields(store, table_id);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::optional<std::string>();
  auto count = recorded_row_count(c, table_id);
  if (!count) return std::unexpected(count.error());
  if (*count > static_cast<std::int64_t>(kSnapshotRowLimit)) return std::optional<std::string>();
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (!store.database_key()) return invalid_value("database key");
  DatabaseKey key = *store.database_key();  // wiped by its destructor on every path

  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  auto schema = schema_of(**table);
  if (!schema) return std::unexpected(schema.error());
  auto views = views_of(c, table_id);
  if (!views) return std::unexpected(views.error());
  auto rows = rows_of(c, table_id);
  if (!rows) return std::unexpected(rows.error());

  SnapshotManifest manifest;
  manifest.format_version = kManifestFormatVersion;
  manifest.table_id = std::string(table_id);
  manifest.row_count = rows->size();
  manifest.field_count = schema->fields.size();
  manifest.created_at_utc_ms = *now;

  auto schema_chunk =
      put_payload(c, key, workspace_id, table_id, SchemaChunk{std::move(*schema)}, ChunkKind::Schema, *now);
  if (!schema_chunk) return std::unexpected(schema_chunk.error());
  manifest.schema_hash = schema_chunk->hash;
  manifest.chunks.push_back(std::move(*schema_chunk));
  auto views_chunk = put_payload(c, key, workspace_id, table_id, ViewsChunk{std::move(*views)}, ChunkKind::Views, *now);
  if (!views_chunk) return std::unexpected(views_chunk.error());
  manifest.views_hash = views_chunk->hash;
  manifest.chunks.push_back(std::move(*views_chunk));
  std::size_t start = 0;
  do {
    std::size_t end = std::min(rows->size(), start + kRowPageSize);
    RowPageChunk page{std::string(table_id), {}};
    page.rows.assign(std::make_move_iterator(rows->begin() + static_cast<std::ptrdiff_t>(start)),
                     std::make_move_iterator(rows->begin() + static_cast<std::ptrdiff_t>(end)));
    auto chunk = put_payload(c, key, workspace_id, table_id, page, ChunkKind::RowPage, *now);
    if (!chunk) return std::unexpected(chunk.error());
    manifest.chunks.push_back(std::move(*chunk));
    start = end;
  } while (start < rows->size());

  std::string manifest_json = encode_snapshot_manifest(manifest);
  std::string manifest_hash = snapshot_content_hash(platform::as_bytes(manifest_json));
  auto insert = c.cached(
      "INSERT INTO vc_snapshot_manifests (workspace_id, manifest_id, commit_id, table_id, manifest_hash, "
      "manifest_json, row_count, field_count, created_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!insert) return std::unexpected(insert.error());
  auto& s = **insert;
  if (!s.bind(1, workspace_id) || !s.bind(2, manifest_id) || !s.bind(3, commit_id) || !s.bind(4, table_id) ||
      !s.bind(5, std::string_view(manifest_hash)) || !s.bind(6, std::string_view(manifest_json)) ||
      !s.bind(7, static_cast<std::int64_t>(manifest.row_count)) ||
      !s.bind(8, static_cast<std::int64_t>(manifest.field_count)) || !s.bind(9, *now)) {
    return storage_failed();
  }
  if (auto r = s.run(); !r) return std::unexpected(r.error());
  return std::optional<std::string>(std::string(manifest_id));
}

Result<std::optional<std::string>> capture_single_table_snapshot(WorkspaceStore& store, std::string_view workspace_id,
                                                                 std::string_view table_id,
                                                                 std::string_view commit_id) {
  if (!store.database_key()) return std::optional<std::string>();
  auto tx = WriteTransaction::begin(store.connection());
  if (!tx) return std::unexpected(tx.error());
  auto manifest = capture_table_snapshot(store, workspace_id, table_id, commit_id, single_table_manifest_id(commit_id));
  if (!manifest) {
    tx->rollback();
    return manifest;
  }
  if (auto ok = tx->commit(); !ok) return storage_failed();
  return manifest;
}

Result<std::map<std::string, std::string>> capture_commit_snapshots(WorkspaceStore& store,
                                                                    std::string_view workspace_id,
                                                                    const std::vector<std::string>& table_ids,
                                                                    std::string_view commit_id) {
  std::map<std::string, std::string> captured;
  if (!store.database_key()) return captured;
  for (const auto& table_id : table_ids) {
    auto manifest =
        capture_table_snapshot(store, workspace_id, table_id, commit_id, commit_table_manifest_id(commit_id, table_id));
    if (!manifest) return std::unexpected(manifest.error());
    if (*manifest) captured.emplace(table_id, std::move(**manifest));
  }
  return captured;
}

}  // namespace korvell::storage
