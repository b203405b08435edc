#include "storage/history/snapshots/snapshot_manifest.hpp"

#include <array>

#include "platform/json/read.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;
using json::ReadContext;
using json::StructReader;

constexpr std::array<std::string_view, 3> kKindWords = {"schema", "views", "row_page"};

template <typename T>
using Read = std::expected<T, json::Error>;

Read<ChunkKind> read_kind(const json::Value& v, const ReadContext& c) {
  auto word = json::read_string(v, c);
  if (!word) return std::unexpected(word.error());
  for (std::size_t i = 0; i < kKindWords.size(); ++i) {
    if (kKindWords[i] == *word) return static_cast<ChunkKind>(i);
  }
  return std::unexpected(json::Error{"unknown chunk kind", {}});
}

Read<bool> read_compression(const json::Value& v, const ReadContext& c) {
  auto word = json::read_string(v, c);
  if (!word) return std::unexpected(word.error());
  if (*word == "zstd") return true;
  if (*word == "plain") return false;
  return std::unexpected(json::Error{"unknown compression", {}});
}

Read<ManifestChunk> read_chunk(const json::Value& v, const ReadContext& c) {
  ManifestChunk chunk;
  auto done = StructReader(v, "struct ManifestChunk", c)
                  .required("hash", chunk.hash)
                  .required("kind", chunk.kind, read_kind)
                  .required("size_bytes", chunk.size_bytes)
                  .required("compression", chunk.zstd, read_compression)
                  .read();
  if (!done) return std::unexpected(done.error());
  return chunk;
}

}  // namespace

std::string encode_snapshot_manifest(const SnapshotManifest& m) {
  json::Array chunks;
  for (const auto& c : m.chunks) {
    chunks.push_back(json::Object{{"hash", c.hash},
                                  {"kind", std::string(kKindWords[static_cast<std::size_t>(c.kind)])},
                                  {"size_bytes", json::Value(c.size_bytes)},
                                  {"compression", std::string(c.zstd ? "zstd" : "plain")}});
  }
  json::Object o{{"format_version", json::Value(static_cast<std::uint64_t>(m.format_version))},
                 {"table_id", m.table_id},
                 {"schema_hash", m.schema_hash},
                 {"views_hash", m.views_hash},
                 {"row_count", json::Value(m.row_count)},
                 {"field_count", json::Value(m.field_count)},
                 {"created_at_utc_ms", json::Value(m.created_at_utc_ms)},
                 {"chunks", std::move(chunks)}};
  if (m.first_position != 0) o.set("first_position", json::Value(m.first_position));
  if (!m.segment_index.empty()) {
    json::Array index;
    for (const auto& h : m.segment_index) index.push_back(h);
    o.set("segment_index", std::move(index));
  }
  return json::write(json::Value(std::move(o)));
}

Result<SnapshotManifest> parse_snapshot_manifest(std::string_view manifest_json) {
  auto value = json::parse(manifest_json, {.duplicates = json::DuplicateMembers::KeepAll});
  if (!value) return storage_failed();
  SnapshotManifest m;
  std::optional<std::int64_t> first_position;
  std::optional<std::vector<std::string>> segment_index;
  auto done = StructReader(*value, "struct SnapshotManifest")
                  .required("format_version", m.format_version)
                  .required("table_id", m.table_id)
                  .required("schema_hash", m.schema_hash)
                  .required("views_hash", m.views_hash)
                  .required("row_count", m.row_count)
                  .required("field_count", m.field_count)
                  .required("created_at_utc_ms", m.created_at_utc_ms)
                  .required("chunks", m.chunks,
                            [](const json::Value& a, const ReadContext& c) {
                              return json::read_array<ManifestChunk>(a, c, read_chunk);
                            })
                  .optional("first_position", first_position)
                  .optional("segment_index", segment_index)
                  .read();
  if (!done) return storage_failed();
  m.first_position = first_position.value_or(0);
  if (segment_index) m.segment_index = std::move(*segment_index);
  return m;
}

}  // namespace korvell::storage
