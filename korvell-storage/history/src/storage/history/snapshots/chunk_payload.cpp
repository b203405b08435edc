#include "storage/history/snapshots/chunk_payload.hpp"

#include <array>
#include <utility>

#include "platform/json/read.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/files/secure_wipe.hpp"
#include "storage/history/snapshots/snapshot_chunk_store.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;
using json::ReadContext;
using json::StructReader;

constexpr std::array<std::string_view, 7> kVariantNames = {"Schema", "Views",    "RowPage",     "Members",
                                                           "Column", "Verbatim", "SegmentIndex"};
static_assert(kVariantNames.size() == std::variant_size_v<ChunkPayload>);

// Decoded arrays and objects nest at most this deep, the outermost object
// counted; the text itself may nest deeper inside skipped members.
constexpr std::size_t kMaxDecodedDepth = 127;
constexpr std::size_t kMaxTextDepth = 4096;
// A field type sits inside payload, variant, table, fields and field def.
constexpr std::size_t kFieldTypeDepthBase = 5;

template <typename T>
using Read = std::expected<T, json::Error>;

std::size_t nesting_depth(const json::Value& value) {
  std::size_t deepest = 0;
  if (const auto* a = value.if_array()) {
    for (const auto& item : *a) deepest = std::max(deepest, nesting_depth(item));
    return deepest + 1;
  }
  if (const auto* o = value.if_object()) {
    for (const auto& [name, member] : *o) deepest = std::max(deepest, nesting_depth(member));
    return deepest + 1;
  }
  return 0;
}

Read<SnapshotFieldDef> read_field_def(const json::Value& v, const ReadContext& c) {
  SnapshotFieldDef f;
  auto done = StructReader(v, "struct FieldDef", c)
                  .required("id", f.id)
                  .required("key", f.key)
                  .required("label", f.label)
                  .required("field_type", f.field_type)
                  .read();
  if (!done) return std::unexpected(done.error());
  if (nesting_depth(f.field_type) + kFieldTypeDepthBase > kMaxDecodedDepth) {
    return std::unexpected(json::Error{"recursion limit exceeded", {}});
  }
  return f;
}

Read<SnapshotTableSchema> read_table_schema(const json::Value& v, const ReadContext& c) {
  SnapshotTableSchema t;
  auto done = StructReader(v, "struct TableSchema", c)
                  .required("id", t.id)
                  .required("name", t.name)
                  .required("fields", t.fields,
                            [](const json::Value& a, const ReadContext& rc) {
                              return json::read_array<SnapshotFieldDef>(a, rc, read_field_def);
                            })
                  .read();
  if (!done) return std::unexpected(done.error());
  return t;
}

Read<SnapshotView> read_view(const json::Value& v, const ReadContext& c) {
  SnapshotView view;
  auto done = StructReader(v, "struct SnapshotView", c)
                  .required("id", view.id)
                  .required("name", view.name)
                  .required("is_default", view.is_default)
                  .required("filter_json", view.filter_json)
                  .required("sort_json", view.sort_json)
                  .optional("hidden_field_ids", view.hidden_field_ids)
                  .read();
  if (!done) return std::unexpected(done.error());
  return view;
}

Read<StoredRow> read_row(const json::Value& v, const ReadContext& c) {
  StoredRow row;
  auto done = StructReader(v, "struct StoredRow", c)
                  .required("id", row.id)
                  .required("position", row.position)
                  .required("fields", row.fields)
                  .read();
  if (!done) return std::unexpected(done.error());
  return row;
}

Read<SegmentRef> read_segment(const json::Value& v, const ReadContext& c) {
  SegmentRef s;
  auto done = StructReader(v, "struct SegmentRef", c)
                  .required("members", s.members)
                  .required("columns", s.columns)
                  .optional("verbatim", s.verbatim)
                  .read();
  if (!done) return std::unexpected(done.error());
  return s;
}

template <typename T>
auto array_of(Read<T> (*element)(const json::Value&, const ReadContext&)) {
  return [element](const json::Value& a, const ReadContext& c) { return json::read_array<T>(a, c, element); };
}

Read<ChunkPayload> read_variant(std::size_t variant, const json::Value& v, const ReadContext& c) {
  std::expected<void, json::Error> done;
  switch (variant) {
    case 0: {
      SchemaChunk p;
      done = StructReader(v, "struct variant Schema", c).required("table", p.table, read_table_schema).read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
    case 1: {
      ViewsChunk p;
      done = StructReader(v, "struct variant Views", c).required("views", p.views, array_of(read_view)).read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
    case 2: {
      RowPageChunk p;
      done = StructReader(v, "struct variant RowPage", c)
                 .required("table_id", p.table_id)
                 .required("rows", p.rows, array_of(read_row))
                 .read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
    case 3: {
      MembersChunk p;
      done = StructReader(v, "struct variant Members", c)
                 .required("table_id", p.table_id)
                 .required("ids", p.ids)
                 .required("gaps", p.gaps)
                 .read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
    case 4: {
      ColumnChunk p;
      done = StructReader(v, "struct variant Column", c)
                 .required("table_id", p.table_id)
                 .required("key", p.key)
                 .required("values", p.values)
                 .read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
    case 5: {
      VerbatimChunk p;
      done = StructReader(v, "struct variant Verbatim", c)
                 .required("table_id", p.table_id)
                 .required("texts", p.texts)
                 .read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
    default: {
      SegmentIndexChunk p;
      done = StructReader(v, "struct variant SegmentIndex", c)
                 .required("table_id", p.table_id)
                 .required("segments", p.segments, array_of(read_segment))
                 .read();
      if (done) return ChunkPayload(std::move(p));
      break;
    }
  }
  return std::unexpected(done.error());
}

json::Value string_list(const std::vector<std::string>& items) {
  json::Array out;
  for (const auto& s : items) out.push_back(s);
  return out;
}

json::Value optional_string_list(const std::vector<std::optional<std::string>>& items) {
  json::Array out;
  for (const auto& s : items) out.push_back(s ? json::Value(*s) : json::Value());
  return out;
}

json::Value payload_body(const SchemaChunk& p) {
  json::Array fields;
  for (const auto& f : p.table.fields) {
    fields.push_back(json::Object{{"id", f.id}, {"key", f.key}, {"label", f.label}, {"field_type", f.field_type}});
  }
  return json::Object{
      {"table", json::Object{{"id", p.table.id}, {"name", p.table.name}, {"fields", std::move(fields)}}}};
}

json::Value payload_body(const ViewsChunk& p) {
  json::Array views;
  for (const auto& v : p.views) {
    json::Object view{{"id", v.id},
                      {"name", v.name},
                      {"is_default", v.is_default},
                      {"filter_json", v.filter_json},
                      {"sort_json", v.sort_json}};
    if (v.hidden_field_ids) view.set("hidden_field_ids", string_list(*v.hidden_field_ids));
    views.push_back(std::move(view));
  }
  return json::Object{{"views", std::move(views)}};
}

json::Value payload_body(const RowPageChunk& p) {
  json::Array rows;
  for (const auto& r : p.rows) {
    rows.push_back(json::Object{{"id", r.id}, {"position", r.position}, {"fields", r.fields}});
  }
  return json::Object{{"table_id", p.table_id}, {"rows", std::move(rows)}};
}

json::Value payload_body(const MembersChunk& p) {
  json::Array gaps;
  for (auto g : p.gaps) gaps.push_back(g);
  return json::Object{{"table_id", p.table_id}, {"ids", string_list(p.ids)}, {"gaps", std::move(gaps)}};
}

json::Value payload_body(const ColumnChunk& p) {
  return json::Object{{"table_id", p.table_id}, {"key", p.key}, {"values", optional_string_list(p.values)}};
}

json::Value payload_body(const VerbatimChunk& p) {
  return json::Object{{"table_id", p.table_id}, {"texts", optional_string_list(p.texts)}};
}

json::Value payload_body(const SegmentIndexChunk& p) {
  json::Array segments;
  for (const auto& s : p.segments) {
    json::Object columns;
    for (const auto& [key, hash] : s.columns) columns.set(key, hash);  // std::map: ascending byte order
    json::Object segment{{"members", s.members}, {"columns", std::move(columns)}};
    if (s.verbatim) segment.set("verbatim", *s.verbatim);
    segments.push_back(std::move(segment));
  }
  return json::Object{{"table_id", p.table_id}, {"segments", std::move(segments)}};
}

}  // namespace

std::string encode_chunk_payload(const ChunkPayload& payload) {
  json::Object top;
  top.set(std::string(kVariantNames[payload.index()]),
          std::visit([](const auto& p) { return payload_body(p); }, payload));
  return json::write(json::Value(std::move(top)));
}

Result<ChunkPayload> decode_chunk_payload(platform::ByteView plaintext) {
  const std::string_view text = platform::as_text(plaintext);
  if (!platform::unicode::is_valid_utf8(text)) return invalid_value("vc cas chunk");
  auto value = json::parse(text, {.duplicates = json::DuplicateMembers::KeepAll, .max_depth = kMaxTextDepth});
  if (!value) return storage_failed();
  const auto* top = value->if_object();
  if (top == nullptr || top->size() != 1) return storage_failed();
  const auto& [name, body] = top->members().front();
  for (std::size_t i = 0; i < kVariantNames.size(); ++i) {
    if (kVariantNames[i] != name) continue;
    auto payload = read_variant(i, body, ReadContext{});
    if (!payload) return storage_failed();
    return std::move(*payload);
  }
  return storage_failed();
}

Result<std::vector<SegmentRef>> expect_segment_index(std::string_view table_id, ChunkPayload payload) {
  auto* index = std::get_if<SegmentIndexChunk>(&payload);
  if (index == nullptr || index->table_id != table_id) return invalid_value("vc cas chunk kind");
  return std::move(index->segments);
}

Result<ChunkPayload> read_snapshot_chunk(Connection& connection, const DatabaseKey& key, std::string_view workspace_id,
                                         std::string_view table_id, std::string_view chunk_hash) {
  auto plaintext = open_snapshot_chunk(connection, key, workspace_id, table_id, chunk_hash);
  if (!plaintext) return std::unexpected(plaintext.error());
  auto payload = decode_chunk_payload(*plaintext);
  secure_wipe(plaintext->data(), plaintext->size());
  return payload;
}

}  // namespace korvell::storage
