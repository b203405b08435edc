// The content of one version snapshot chunk. Stored as compact JSON, an
// object of exactly one member named after the variant:
//   {"Schema":{"table":{"id","name","fields":[{"id","key","label","field_type"}]}}}
//   {"Views":{"views":[{"id","name","is_default","filter_json","sort_json","hidden_field_ids"?}]}}
//   {"RowPage":{"table_id","rows":[{"id","position","fields"}]}}
//   {"Members":{"table_id","ids":[..],"gaps":[..]}}
//   {"Column":{"table_id","key","values":[string|null..]}}
//   {"Verbatim":{"table_id","texts":[string|null..]}}
//   {"SegmentIndex":{"table_id","segments":[{"members","columns":{key:hash},"verbatim"?}]}}
// Members are written in the order shown, optional ones ("?") omitted when
// absent; a segment's columns in ascending byte order of their keys. Equal
// content gives equal bytes, so a chunk is stored once per workspace.
// Reading accepts members in any order, skips unknown ones, refuses a
// repeated or missing member, and also takes a record as the array of its
// member values in written order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/encoding/bytes.hpp"
#include "platform/json/value.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;

struct SnapshotFieldDef {
  std::string id;
  std::string key;
  std::string label;
  platform::json::Value field_type;  // the stored JSON form of the field's type
  bool operator==(const SnapshotFieldDef&) const = default;
};

struct SnapshotTableSchema {
  std::string id;
  std::string name;
  std::vector<SnapshotFieldDef> fields;
  bool operator==(const SnapshotTableSchema&) const = default;
};

struct SnapshotView {
  std::string id;
  std::string name;
  bool is_default = false;
  std::string filter_json;
  std::string sort_json;
  std::optional<std::vector<std::string>> hidden_field_ids;
  bool operator==(const SnapshotView&) const = default;
};

struct StoredRow {
  std::string id;
  std::int64_t position = 0;
  std::string fields;  // the record's fields object as compact JSON text
  bool operator==(const StoredRow&) const = default;
};

struct SegmentRef {
  std::string members;                         // hash of the Members chunk
  std::map<std::string, std::string> columns;  // field key -> Column chunk hash
  std::optional<std::string> verbatim;         // hash of the Verbatim chunk
  bool operator==(const SegmentRef&) const = default;
};

struct SchemaChunk {
  SnapshotTableSchema table;
  bool operator==(const SchemaChunk&) const = default;
};
struct ViewsChunk {
  std::vector<SnapshotView> views;
  bool operator==(const ViewsChunk&) const = default;
};
struct RowPageChunk {
  std::string table_id;
  std::vector<StoredRow> rows;
  bool operator==(const RowPageChunk&) const = default;
};
struct MembersChunk {
  std::string table_id;
  std::vector<std::string> ids;
  std::vector<std::int64_t> gaps;
  bool operator==(const MembersChunk&) const = default;
};
struct ColumnChunk {
  std::string table_id;
  std::string key;
  std::vector<std::optional<std::string>> values;
  bool operator==(const ColumnChunk&) const = default;
};
struct VerbatimChunk {
  std::string table_id;
  std::vector<std::optional<std::string>> texts;
  bool operator==(const VerbatimChunk&) const = default;
};
struct SegmentIndexChunk {
  std::string table_id;
  std::vector<SegmentRef> segments;
  bool operator==(const SegmentIndexChunk&) const = default;
};

// In the order of the variants' numbers.
using ChunkPayload =
    std::variant<SchemaChunk, ViewsChunk, RowPageChunk, MembersChunk, ColumnChunk, VerbatimChunk, SegmentIndexChunk>;

std::string encode_chunk_payload(const ChunkPayload& payload);
// InvalidValue "vc cas chunk" for bytes that are not UTF-8; StorageFailed
// for any text that does not read as a payload.
Result<ChunkPayload> decode_chunk_payload(platform::ByteView plaintext);
// The segments of a segment index of the given table; InvalidValue
// "vc cas chunk kind" for another variant or another table.
Result<std::vector<SegmentRef>> expect_segment_index(std::string_view table_id, ChunkPayload payload);
// Opens the chunk (it must be bound to `table_id`) and decodes it.
Result<ChunkPayload> read_snapshot_chunk(Connection& connection, const DatabaseKey& key, std::string_view workspace_id,
                                         std::string_view table_id, std::string_view chunk_hash);

}  // namespace korvell::storage
