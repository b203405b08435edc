// The manifest of one kept table version (`manifest_json` of
// vc_snapshot_manifests), compact JSON with members in this order:
//   {"format_version":3,"table_id":..,"schema_hash":..,"views_hash":..,
//    "row_count":n,"field_count":n,"created_at_utc_ms":n,
//    "chunks":[{"hash":..,"kind":"schema"|"views"|"row_page","size_bytes":n,
//               "compression":"plain"|"zstd"}..],
//    "first_position"?:n,"segment_index"?:[hash..]}
// The two last members belong to format 4 and are omitted when 0 / empty.
// Reading skips unknown members and refuses a repeated or missing one, a
// word outside its list, a wrong type or an integer out of range.
//
// A manifest written by the earliest restore points ({"format":..,"chunks":
// [hash..]}) does not read as a manifest: such a version counts as not kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

enum class ChunkKind : std::uint8_t { Schema, Views, RowPage };

struct ManifestChunk {
  std::string hash;
  ChunkKind kind = ChunkKind::Schema;
  std::uint64_t size_bytes = 0;
  bool zstd = false;
  bool operator==(const ManifestChunk&) const = default;
};

struct SnapshotManifest {
  std::uint32_t format_version = 3;
  std::string table_id;
  std::string schema_hash;
  std::string views_hash;
  std::uint64_t row_count = 0;
  std::uint64_t field_count = 0;
  std::int64_t created_at_utc_ms = 0;
  std::vector<ManifestChunk> chunks;
  std::int64_t first_position = 0;
  std::vector<std::string> segment_index;
  bool operator==(const SnapshotManifest&) const = default;
};

inline constexpr std::uint32_t kManifestFormatVersion = 3;

std::string encode_snapshot_manifest(const SnapshotManifest& manifest);
// StorageFailed for any text that is not a manifest.
Result<SnapshotManifest> parse_snapshot_manifest(std::string_view manifest_json);

}  // namespace korvell::storage
