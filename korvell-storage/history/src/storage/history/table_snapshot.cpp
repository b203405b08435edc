#include "storage/history/table_snapshot.hpp"

#include <array>

#include "platform/compression/zstd_codec.hpp"
#include "platform/crypto/aes_gcm.hpp"
#include "platform/crypto/hkdf.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::string_view kChunkKeyInfo = "korvell vc snapshot chunk v1";
constexpr std::string_view kSnapshotFormat = "table_json_v1";
constexpr int kSnapshotZstdLevel = 3;

Result<std::optional<std::string>> read_table_name(Connection& c, std::string_view table_id) {
  auto stmt = c.cached("SELECT name FROM local_tables WHERE id = ?1");
  if (!stmt || !(*stmt)->bind(1, table_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>((*stmt)->column_text(0));
}

Result<json::Value> snapshot_document(Connection& c, std::string_view table_id, const std::string& name,
                                      std::int64_t& row_count, std::int64_t& field_count) {
  json::Array fields;
  {
    auto stmt = c.prepare(
        "SELECT id, key, label, field_type_json, position FROM local_fields WHERE table_id = ?1 "
        "ORDER BY position, id");
    if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      fields.push_back(json::Value(json::Object{{"id", json::Value(stmt->column_text(0))},
                                                {"key", json::Value(stmt->column_text(1))},
                                                {"label", json::Value(stmt->column_text(2))},
                                                {"field_type_json", json::Value(stmt->column_text(3))},
                                                {"position", json::Value(stmt->column_int64(4))}}));
    }
  }
  json::Array records;
  {
    auto stmt = c.prepare(
        "SELECT r.id, r.position, COALESCE(json(d.fields), '{}') FROM local_records r "
        "LEFT JOIN local_record_data d ON d.record_id = r.id AND d.table_id = r.table_id "
        "WHERE r.table_id = ?1 ORDER BY r.position, r.id");
    if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      auto data = json::parse(stmt->column_text(2));
      if (!data) return storage_failed();
      records.push_back(json::Value(json::Object{{"id", json::Value(stmt->column_text(0))},
                                                 {"position", json::Value(stmt->column_int64(1))},
                                                 {"fields", std::move(*data)}}));
    }
  }
  field_count = static_cast<std::int64_t>(fields.size());
  row_count = static_cast<std::int64_t>(records.size());
  return json::Value(json::Object{{"table_id", json::Value(std::string(table_id))},
                                  {"name", json::Value(name)},
                                  {"fields", json::Value(std::move(fields))},
                                  {"records", json::Value(std::move(records))}});
}

}  // namespace

Result<std::optional<std::string>> capture_table_snapshot(WorkspaceStore& store, std::string_view workspace_id,
                                                          std::string_view table_id, std::string_view commit_id,
                                                          std::string_view manifest_id) {
  if (!store.database_key()) return std::optional<std::string>();
  Connection& c = store.connection();
  auto name = read_table_name(c, table_id);
  if (!name) return std::unexpected(name.error());
  if (!*name) return std::optional<std::string>();
  {
    auto count = c.cached("SELECT record_count FROM local_table_stats WHERE table_id = ?1");
    if (!count || !(*count)->bind(1, table_id)) return storage_failed();
    auto row = (*count)->step();
    if (!row) return std::unexpected(row.error());
    if (*row && (*count)->column_int64(0) > kMaxSnapshotRecords) return std::optional<std::string>();
  }
  std::int64_t row_count = 0;
  std::int64_t field_count = 0;
  auto document = snapshot_document(c, table_id, **name, row_count, field_count);
  if (!document) return std::unexpected(document.error());
  std::string plain = json::write(*document);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  std::string chunk_hash = platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(plain)));
  auto compressed = platform::compression::zstd_compress(platform::as_bytes(plain), kSnapshotZstdLevel);
  if (!compressed) return storage_failed();
  const auto& key_bytes = store.database_key()->bytes();
  auto key = platform::crypto::hkdf_sha256(platform::ByteView(key_bytes.data(), key_bytes.size()),
                                           platform::as_bytes(workspace_id), platform::as_bytes(kChunkKeyInfo),
                                           platform::crypto::kAes256KeySize);
  if (!key) return storage_failed();
  std::array<std::uint8_t, platform::crypto::kAesGcmNonceSize> nonce{};
  if (!platform::crypto::fill_random(nonce)) return fail(ModelError::EntropyUnavailable{});
  auto sealed = platform::crypto::aes256_gcm_seal(key->view(), platform::ByteView(nonce.data(), nonce.size()),
                                                  *compressed, platform::as_bytes(chunk_hash));
  if (!sealed) return storage_failed();
  {
    auto insert = c.cached(
        "INSERT OR IGNORE INTO vc_snapshot_chunks (workspace_id, chunk_hash, ciphertext, nonce, plaintext_size, "
        "compression, table_id, created_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, 'zstd', ?6, ?7)");
    if (!insert) return std::unexpected(insert.error());
    auto& s = **insert;
    if (!s.bind(1, workspace_id) || !s.bind(2, std::string_view(chunk_hash)) || !s.bind_blob(3, *sealed) ||
        !s.bind_blob(4, std::span<const std::uint8_t>(nonce.data(), nonce.size())) ||
        !s.bind(5, static_cast<std::int64_t>(plain.size())) || !s.bind(6, table_id) || !s.bind(7, *now)) {
      return storage_failed();
    }
    if (auto r = s.run(); !r) return std::unexpected(r.error());
  }
  std::string manifest_json = json::write(json::Value(json::Object{
      {"format", json::Value(kSnapshotFormat)}, {"chunks", json::Value(json::Array{json::Value(chunk_hash)})}}));
  std::string manifest_hash =
      platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(manifest_json)));
  auto insert = c.cached(
      "INSERT INTO vc_snapshot_manifests (workspace_id, manifest_id, commit_id, table_id, manifest_hash, "
      "manifest_json, row_count, field_count, created_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!insert) return std::unexpected(insert.error());
  auto& s = **insert;
  if (!s.bind(1, workspace_id) || !s.bind(2, manifest_id) || !s.bind(3, commit_id) || !s.bind(4, table_id) ||
      !s.bind(5, std::string_view(manifest_hash)) || !s.bind(6, std::string_view(manifest_json)) ||
      !s.bind(7, row_count) || !s.bind(8, field_count) || !s.bind(9, *now)) {
    return storage_failed();
  }
  if (auto r = s.run(); !r) return std::unexpected(r.error());
  return std::optional<std::string>(std::string(manifest_id));
}

Result<std::optional<std::string>> capture_table_restore_point(WorkspaceStore& store, std::string_view workspace_id,
                                                               std::string_view table_id, std::string_view commit_id) {
  if (!store.database_key()) return std::optional<std::string>();
  auto tx = begin_write_transaction(store.connection());
  if (!tx) return std::unexpected(tx.error());
  auto manifest =
      capture_table_snapshot(store, workspace_id, table_id, commit_id, restore_point_manifest_id(commit_id));
  if (!manifest) return manifest;
  if (auto ok = tx->commit(); !ok) return std::unexpected(ok.error());
  return manifest;
}

}  // namespace korvell::storage
