#include <gtest/gtest.h>

#include <string>

#include "storage/history/snapshots/snapshot_capture.hpp"
#include "storage/history/snapshots/snapshot_manifest.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"
#include "storage/history/snapshots/snapshot_chunk_store.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using testing::count_rows;
using testing::insert_raw_record;
using testing::text_of;

class SnapshotCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto key = testing::test_key(5);
    auto opened = open_workspace_database(dir_.path() / "ws.db", key);
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
    table_ = testing::make_table(store(), "People").id;
  }
  WorkspaceStore& store() { return *store_; }
  void add_rows(int from, int to) {
    for (int i = from; i < to; ++i) {
      insert_raw_record(store(), table_, "r" + std::to_string(i), i, R"({"f":")" + std::to_string(i) + R"("})");
    }
  }
  Result<std::optional<std::string>> capture(const std::string& commit) {
    auto tx = WriteTransaction::begin(store().connection());
    EXPECT_TRUE(tx);
    auto id = capture_table_snapshot(store(), store().workspace_id(), table_, commit, "snap_" + commit);
    if (id) {
      EXPECT_TRUE(tx->commit());
    }
    return id;
  }
  SnapshotManifest manifest(const std::string& id) {
    auto text = text_of(store(), "SELECT manifest_json FROM vc_snapshot_manifests WHERE manifest_id = '" + id + "'");
    auto parsed = parse_snapshot_manifest(text.value_or(""));
    EXPECT_TRUE(parsed);
    return parsed.value_or(SnapshotManifest{});
  }
  testing::TempFolder dir_;
  std::optional<WorkspaceStore> store_;
  std::string table_;
};

TEST_F(SnapshotCapture, PagesOf256RowsSharedBetweenVersions) {
  auto empty = capture("c0");
  ASSERT_TRUE(empty && *empty) << (empty ? "" : empty.error().message());
  auto m0 = manifest("snap_c0");
  ASSERT_EQ(m0.chunks.size(), 3u);
  EXPECT_EQ(m0.chunks[2].kind, ChunkKind::RowPage);
  EXPECT_EQ(m0.row_count, 0u);

  add_rows(0, 257);
  ASSERT_TRUE(capture("c1"));
  auto m1 = manifest("snap_c1");
  ASSERT_EQ(m1.chunks.size(), 4u);
  EXPECT_EQ(m1.format_version, 3u);
  auto chunks = count_rows(store(), "SELECT COUNT(*) FROM vc_snapshot_chunks");
  ASSERT_TRUE(capture("c2"));
  EXPECT_EQ(count_rows(store(), "SELECT COUNT(*) FROM vc_snapshot_chunks"), chunks);
  EXPECT_EQ(manifest("snap_c2").chunks, m1.chunks);

  auto loaded = load_table_version(store(), "snap_c2");
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_TRUE(*loaded);
  EXPECT_EQ((*loaded)->record_order.size(), 257u);
  EXPECT_EQ((*loaded)->records.at("r256").fields_json, R"({"f":"256"})");
  EXPECT_FALSE((*loaded)->views.empty());
  auto again = capture("c2");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), ModelError(ModelError::StorageFailed{}));
}

TEST_F(SnapshotCapture, RowLimitCountsRecordsWithoutAStatsRow) {
  add_rows(0, 3);
  ASSERT_TRUE(run_sql(store().connection(), "UPDATE local_table_stats SET record_count = 100001"));
  auto over = capture("c1");
  ASSERT_TRUE(over);
  EXPECT_FALSE(*over);
  ASSERT_TRUE(run_sql(store().connection(), "DELETE FROM local_table_stats"));
  auto counted = capture("c2");
  ASSERT_TRUE(counted);
  EXPECT_TRUE(*counted);
  EXPECT_EQ(count_rows(store(), "SELECT COUNT(*) FROM vc_snapshot_manifests"), 1);
}

TEST_F(SnapshotCapture, DamagedAndRetiredVersions) {
  add_rows(0, 2);
  ASSERT_TRUE(capture("c1"));
  auto& c = store().connection();
  ASSERT_TRUE(
      c.exec("UPDATE vc_snapshot_manifests SET manifest_json = replace(manifest_json, '\"row_count\":2', "
             "'\"row_count\":3')"));
  auto tampered = load_table_version(store(), "snap_c1");
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error(), ModelError(ModelError::StorageFailed{}));
  // The first restore points kept a manifest of another form: no version.
  ASSERT_TRUE(
      c.exec("UPDATE vc_snapshot_manifests SET manifest_json = "
             "'{\"format\":\"table_json_v1\",\"chunks\":[\"abc\"]}', manifest_hash = 'x'"));
  auto retired = load_table_version(store(), "snap_c1");
  ASSERT_TRUE(retired) << retired.error().message();
  EXPECT_FALSE(*retired);
  auto missing = load_table_version(store(), "snap_none");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

TEST_F(SnapshotCapture, SegmentedVersionsRebuildTheirRows) {
  auto& c = store().connection();
  const auto& key = *store().database_key();
  auto put = [&](const ChunkPayload& payload) {
    std::string bytes = encode_chunk_payload(payload);
    auto stored = put_snapshot_chunk(c, key, store().workspace_id(), table_, platform::as_bytes(bytes), 1);
    EXPECT_TRUE(stored);
    return stored ? stored->chunk_hash : std::string();
  };
  auto write_version = [&](const std::string& id, std::optional<std::string> verbatim_b) {
    SnapshotTableSchema schema{table_, "People", {{"f", "f", "F", platform::json::Value(std::string("Text"))}}};
    std::string schema_hash = put(SchemaChunk{schema});
    std::string members = put(MembersChunk{table_, {"a", "b"}, {5, 1}});
    std::string column = put(ColumnChunk{table_, "f", {R"("x")", verbatim_b ? std::optional<std::string>() : "1"}});
    std::string verbatim = put(VerbatimChunk{table_, {std::nullopt, verbatim_b.value_or(R"({"g":2})")}});
    std::string index = put(SegmentIndexChunk{table_, {{members, {{"f", column}}, verbatim}}});
    SnapshotManifest m;
    m.format_version = 4;
    m.table_id = table_;
    m.schema_hash = schema_hash;
    m.row_count = 2;
    m.field_count = 1;
    m.chunks = {{schema_hash, ChunkKind::Schema, 0, false}};
    m.first_position = 10;
    m.segment_index = {index};
    std::string text = encode_snapshot_manifest(m);
    ASSERT_TRUE(run_sql(c,
                        "INSERT INTO vc_snapshot_manifests (workspace_id, manifest_id, commit_id, table_id, "
                        "manifest_hash, manifest_json, row_count, field_count, created_at_utc_ms) "
                        "VALUES (?1, ?2, 'c', ?3, ?4, ?5, 2, 1, 1)",
                        store().workspace_id(), id, table_, snapshot_content_hash(platform::as_bytes(text)), text));
  };
  write_version("seg_ok", std::string(R"({"g":2})"));
  auto loaded = load_table_version(store(), "seg_ok");
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_TRUE(*loaded);
  EXPECT_EQ((*loaded)->record_order, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ((*loaded)->records.at("a").position, 15);
  EXPECT_EQ((*loaded)->records.at("a").fields_json, R"({"f":"x"})");
  EXPECT_EQ((*loaded)->records.at("b").position, 16);
  EXPECT_EQ((*loaded)->records.at("b").fields_json, R"({"g":2})");
  // A row with a verbatim text and a column value both.
  write_version("seg_bad", std::nullopt);
  auto bad = load_table_version(store(), "seg_bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), ModelError(ModelError::InvalidValue{"snapshot segment"}));
}

TEST(SnapshotManifestForm, WritesAndReadsItsMembers) {
  SnapshotManifest m;
  m.table_id = "t1";
  m.schema_hash = "h1";
  m.chunks = {{"h1", ChunkKind::Schema, 10, true}};
  std::string text = encode_snapshot_manifest(m);
  EXPECT_EQ(text, R"({"format_version":3,"table_id":"t1","schema_hash":"h1","views_hash":"","row_count":0,)"
                  R"("field_count":0,"created_at_utc_ms":0,"chunks":[{"hash":"h1","kind":"schema","size_bytes":10,)"
                  R"("compression":"zstd"}]})");
  auto back = parse_snapshot_manifest(R"({"note":"x",)" + text.substr(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
  EXPECT_FALSE(parse_snapshot_manifest(R"({"format_version":3})"));
  std::string rows_kind = text;
  rows_kind.replace(rows_kind.find(R"("kind":"schema")"), 15, R"("kind":"rows")");
  EXPECT_FALSE(parse_snapshot_manifest(rows_kind));
}

}  // namespace
}  // namespace korvell::storage
