#include "storage/tables/revert/table_version_load.hpp"

#include <set>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/history/snapshots/snapshot_manifest.hpp"
#include "storage/records/field_type_json.hpp"
#include "storage/database/ids.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"
#include "storage/history/snapshots/snapshot_chunk_store.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

// The earliest restore points wrote {"format":"table_json_v1","chunks":[..]}.
bool is_retired_manifest(std::string_view manifest_json) {
  auto value = json::parse(manifest_json);
  if (!value || !value->is_object()) return false;
  const auto& o = value->as_object();
  return o.find("format") != nullptr && o.find("format_version") == nullptr;
}

Result<json::Object> fields_object(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) return invalid_value("record fields");
  return std::move(value->as_object());
}

bool kind_matches(ChunkKind kind, const ChunkPayload& payload) {
  return static_cast<std::size_t>(kind) == payload.index();
}

struct PendingRow {
  std::string id;
  std::string fields;
  std::int64_t position = 0;
};

Result<void> segment_rows(Connection& c, const DatabaseKey& key, std::string_view workspace_id,
                          const SnapshotManifest& m, std::vector<PendingRow>& rows) {
  std::int64_t previous = m.first_position;
  for (const auto& index_hash : m.segment_index) {
    auto index = read_snapshot_chunk(c, key, workspace_id, m.table_id, index_hash);
    if (!index) return std::unexpected(index.error());
    auto segments = expect_segment_index(m.table_id, std::move(*index));
    if (!segments) return std::unexpected(segments.error());
    for (const auto& segment : *segments) {
      auto members_payload = read_snapshot_chunk(c, key, workspace_id, m.table_id, segment.members);
      if (!members_payload) return std::unexpected(members_payload.error());
      auto* members = std::get_if<MembersChunk>(&*members_payload);
      if (members == nullptr) return invalid_value("vc cas chunk kind");
      if (members->table_id != m.table_id || members->ids.empty() || members->gaps.size() != members->ids.size()) {
        return invalid_value("snapshot segment");
      }
      if (rows.size() + members->ids.size() > m.row_count) return invalid_value("snapshot manifest");
      std::vector<ColumnChunk> columns;
      for (const auto& [column_key, hash] : segment.columns) {
        auto payload = read_snapshot_chunk(c, key, workspace_id, m.table_id, hash);
        if (!payload) return std::unexpected(payload.error());
        auto* column = std::get_if<ColumnChunk>(&*payload);
        if (column == nullptr || column->table_id != m.table_id || column->key != column_key ||
            column->values.size() != members->ids.size()) {
          return invalid_value("snapshot segment");
        }
        columns.push_back(std::move(*column));
      }
      std::optional<VerbatimChunk> verbatim;
      if (segment.verbatim) {
        auto payload = read_snapshot_chunk(c, key, workspace_id, m.table_id, *segment.verbatim);
        if (!payload) return std::unexpected(payload.error());
        auto* v = std::get_if<VerbatimChunk>(&*payload);
        if (v == nullptr || v->table_id != m.table_id || v->texts.size() != members->ids.size()) {
          return invalid_value("snapshot segment");
        }
        verbatim = std::move(*v);
      }
      for (std::size_t k = 0; k < members->ids.size(); ++k) {
        std::int64_t position = 0;
        if (__builtin_add_overflow(previous, members->gaps[k], &position)) return invalid_value("record position");
        previous = position;
        std::string text;
        if (verbatim && verbatim->texts[k]) {
          for (const auto& column : columns) {
            if (column.values[k]) return invalid_value("snapshot segment");
          }
          text = *verbatim->texts[k];
        } else {
          text = "{";
          bool first = true;
          for (const auto& column : columns) {  // ascending key order
            if (!column.values[k]) continue;
            if (!first) text += ',';
            first = false;
            json::write_string(text, column.key);
            text += ':';
            text += *column.values[k];
          }
          text += '}';
        }
        rows.push_back(PendingRow{members->ids[k], std::move(text), position});
      }
    }
  }
  return {};
}

Result<std::vector<FieldDef>> fields_of(const SnapshotTableSchema& schema) {
  std::vector<FieldDef> fields;
  for (const auto& f : schema.fields) {
    auto type = json_forms::field_type_from_stored_row(json::write(f.field_type), std::nullopt);
    if (!type) return storage_failed();
    fields.push_back(FieldDef{f.id, f.key, f.label, std::move(*type)});
  }
  return fields;
}

}  // namespace

std::string version_record_text(const VersionRecord& record) {
  if (record.fields_json) return *record.fields_json;
  return json::write(json::Value(record.cells));
}

Result<std::optional<TableVersion>> load_table_version(WorkspaceStore& store, std::string_view manifest_id) {
  const std::string workspace_id = store.workspace_id();
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(manifest_id)) return fail(ModelError::EmptyValue{"snapshot manifest"});
  Connection& c = store.connection();
  std::string manifest_hash;
  std::string manifest_json;
  {
    auto stmt = c.cached(
        "SELECT manifest_hash, manifest_json FROM vc_snapshot_manifests WHERE workspace_id = ?1 AND manifest_id = ?2");
    if (!stmt || !(*stmt)->bind(1, std::string_view(workspace_id)) || !(*stmt)->bind(2, manifest_id)) {
      return storage_failed();
    }
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<TableVersion>();
    manifest_hash = (*stmt)->column_text(0);
    manifest_json = (*stmt)->column_text(1);
  }
  if (is_retired_manifest(manifest_json)) return std::optional<TableVersion>();
  if (snapshot_content_hash(platform::as_bytes(manifest_json)) != manifest_hash) return storage_failed();
  auto parsed = parse_snapshot_manifest(manifest_json);
  if (!parsed) return std::unexpected(parsed.error());
  const SnapshotManifest& m = *parsed;
  if (m.format_version < 2 || m.format_version > 4) return invalid_value("snapshot manifest version");
  if (!store.database_key()) return invalid_value("database key");
  const DatabaseKey key = *store.database_key();

  std::set<std::string> hashes;
  int schemas = 0;
  int views_chunks = 0;
  bool row_pages = false;
  for (const auto& chunk : m.chunks) {
    if (!hashes.insert(chunk.hash).second) return invalid_value("snapshot manifest");
    if (chunk.kind == ChunkKind::Schema) {
      ++schemas;
      if (chunk.hash != m.schema_hash) return invalid_value("snapshot manifest");
    } else if (chunk.kind == ChunkKind::Views) {
      ++views_chunks;
      if (chunk.hash != m.views_hash) return invalid_value("snapshot manifest");
    } else {
      row_pages = true;
    }
  }
  if (schemas != 1 || views_chunks > 1 || (views_chunks == 0 && !m.views_hash.empty())) {
    return invalid_value("snapshot manifest");
  }
  if (m.format_version == 4 ? row_pages : (!m.segment_index.empty() || m.first_position != 0)) {
    return invalid_value("snapshot manifest");
  }

  std::optional<SnapshotTableSchema> schema;
  TableVersion version;
  std::vector<PendingRow> rows;
  for (const auto& chunk : m.chunks) {
    auto payload = read_snapshot_chunk(c, key, workspace_id, m.table_id, chunk.hash);
    if (!payload) return std::unexpected(payload.error());
    if (!kind_matches(chunk.kind, *payload)) return invalid_value("vc cas chunk kind");
    if (auto* s = std::get_if<SchemaChunk>(&*payload)) {
      schema = std::move(s->table);
    } else if (auto* v = std::get_if<ViewsChunk>(&*payload)) {
      version.views = std::move(v->views);
    } else if (auto* page = std::get_if<RowPageChunk>(&*payload)) {
      for (auto& row : page->rows) rows.push_back(PendingRow{std::move(row.id), std::move(row.fields), row.position});
    }
  }
  if (m.format_version == 4) {
    if (auto ok = segment_rows(c, key, workspace_id, m, rows); !ok) return std::unexpected(ok.error());
  }
  if (!schema) return invalid_value("snapshot schema chunk");
  if (schema->id != m.table_id || rows.size() != m.row_count || schema->fields.size() != m.field_count) {
    return invalid_value("snapshot manifest");
  }
  if (m.format_version < 3) {
    for (auto& view : version.views) view.hidden_field_ids.reset();
  }
  auto fields = fields_of(*schema);
  if (!fields) return std::unexpected(fields.error());
  version.table_id = schema->id;
  version.table_name = schema->name;
  version.fields = std::move(*fields);
  FieldTypeMap types = field_type_map(version.fields);
  for (auto& row : rows) {
    // Every kept cell must read for its field's type.
    auto cells = decode_record_fields(row.fields, types, true);
    if (!cells) return std::unexpected(cells.error());
    auto object = fields_object(row.fields);
    if (!object) return std::unexpected(object.error());
    if (version.records.contains(row.id)) return invalid_value("snapshot manifest");
    version.record_order.push_back(row.id);
    version.records.emplace(row.id, VersionRecord{std::move(*object), std::move(row.fields), row.position});
  }
  return std::optional<TableVersion>(std::move(version));
}

Result<TableVersion> load_current_table_version(WorkspaceStore& store, std::string_view table_id) {
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  TableVersion version;
  version.table_id = (*table)->id;
  version.table_name = (*table)->name;
  version.fields = std::move((*table)->fields);
  auto stmt = store.connection().prepare(
      "SELECT r.id, json(d.fields), r.position FROM local_records r JOIN local_record_data d "
      "ON d.record_id = r.id AND d.table_id = r.table_id WHERE r.table_id = ?1 ORDER BY r.position, r.id");
  if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::string id = stmt->column_text(0);
    std::string text = stmt->column_text(1);
    auto object = fields_object(text);
    if (!object) return std::unexpected(object.error());
    version.record_order.push_back(id);
    version.records.emplace(std::move(id), VersionRecord{std::move(*object), std::move(text), stmt->column_int64(2)});
  }
  return version;
}

}  // namespace korvell::storage
