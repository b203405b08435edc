#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/database/workspace_opener.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"
#include "storage/history/snapshots/snapshot_chunk_store.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class ChunkStoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto made = open_in_memory_workspace_store();
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
  }
  Connection& c() { return store->connection(); }
  StoredChunk put(const std::string& payload, const std::string& table = "t1", const std::string& ws = "ws_1") {
    auto r = put_snapshot_chunk(c(), key, ws, table, platform::as_bytes(payload), 100);
    EXPECT_TRUE(r.has_value()) << r.error().message();
    return r.value_or(StoredChunk{});
  }
  Result<platform::Bytes> open(const std::string& hash, const std::string& table = "t1",
                               const std::string& ws = "ws_1") {
    return open_snapshot_chunk(c(), key, ws, table, hash);
  }
  std::string error_of(const Result<platform::Bytes>& r) { return r ? "" : r.error().message(); }
  void sql(const std::string& text) { ASSERT_TRUE(c().exec(text)) << text; }
  // Flips one bit of the first byte of a blob column of the only row.
  void flip_first_byte(const std::string& column) {
    auto read = c().prepare("SELECT " + column + " FROM vc_snapshot_chunks").value();
    ASSERT_TRUE(read.step().value());
    auto bytes = read.column_blob(0);
    ASSERT_FALSE(bytes.empty());
    bytes[0] ^= 1;
    auto write = c().prepare("UPDATE vc_snapshot_chunks SET " + column + " = ?1").value();
    ASSERT_TRUE(write.bind_blob(1, bytes));
    ASSERT_TRUE(write.run());
  }

  DatabaseKey key = test_key(9);
  std::optional<WorkspaceStore> store;
};

TEST_F(ChunkStoreTest, PayloadsRoundTripCompressedOnlyWhenSmaller) {
  struct Case {
    std::string payload;
    bool compressed;
  };
  const std::vector<Case> cases = {
      {std::string(5000, 'a'), true},
      {"{\"Views\":{\"views\":[]}}", false},
      {"", false},
  };
  for (const auto& k : cases) {
    auto stored = put(k.payload);
    EXPECT_EQ(stored.compressed, k.compressed) << k.payload.size();
    EXPECT_EQ(stored.plaintext_size, k.payload.size());
    EXPECT_EQ(stored.chunk_hash, snapshot_content_hash(platform::as_bytes(k.payload)));
    EXPECT_EQ(stored.chunk_hash.size(), 71u);
    auto opened = open(stored.chunk_hash);
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_EQ(platform::as_text(*opened), k.payload);
  }
  // An empty payload seals to the tag alone.
  EXPECT_EQ(c().query_int64("SELECT length(ciphertext) FROM vc_snapshot_chunks WHERE plaintext_size = 0").value(), 16);
}

TEST_F(ChunkStoreTest, ASecondPutKeepsTheFirstRowAndItsTable) {
  const std::string payload(3000, 'b');
  auto first = put(payload, "t1");
  auto again = put(payload, "t2");
  EXPECT_EQ(again.chunk_hash, first.chunk_hash);
  EXPECT_TRUE(again.compressed);
  EXPECT_EQ(c().query_int64("SELECT COUNT(*) FROM vc_snapshot_chunks").value(), 1);
  EXPECT_EQ(c().query_optional_text("SELECT table_id FROM vc_snapshot_chunks").value(), "t1");
  // The table is part of the authenticated data.
  EXPECT_TRUE(open(first.chunk_hash, "t2").error().is<ModelError::StorageFailed>());
  // Another workspace gets its own row under its own nonce.
  put(payload, "t1", "ws_2");
  EXPECT_EQ(c().query_int64("SELECT COUNT(DISTINCT nonce) FROM vc_snapshot_chunks").value(), 2);
  ASSERT_TRUE(open(first.chunk_hash, "t1", "ws_2").has_value());
}

TEST_F(ChunkStoreTest, DamagedRowsAreRefused) {
  struct Case {
    std::string name;
    bool compressible;
    std::function<void(ChunkStoreTest&)> damage;
    std::string error;  // empty: still opens
  };
  const std::vector<Case> cases = {
      {"ciphertext byte", true, [](ChunkStoreTest& t) { t.flip_first_byte("ciphertext"); }, "storage failed"},
      {"nonce byte", false, [](ChunkStoreTest& t) { t.flip_first_byte("nonce"); }, "storage failed"},
      {"declared size of a zstd row", true,
       [](ChunkStoreTest& t) { t.sql("UPDATE vc_snapshot_chunks SET plaintext_size = plaintext_size - 1"); },
       "storage failed"},
      {"zstd size beyond the limit", true,
       [](ChunkStoreTest& t) { t.sql("UPDATE vc_snapshot_chunks SET plaintext_size = 67108865"); },
       "invalid vc cas chunk size"},
      {"declared size of a plain row", false,
       [](ChunkStoreTest& t) { t.sql("UPDATE vc_snapshot_chunks SET plaintext_size = 99"); }, ""},
      {"ciphertext shorter than the tag", false,
       [](ChunkStoreTest& t) { t.sql("UPDATE vc_snapshot_chunks SET ciphertext = x'0102'"); }, "storage failed"},
      {"ciphertext stored as text", false,
       [](ChunkStoreTest& t) { t.sql("UPDATE vc_snapshot_chunks SET ciphertext = 'x'"); }, "storage failed"},
      // The table checks the nonce length; an older row could still hold another.
      {"nonce of 11 bytes", false,
       [](ChunkStoreTest& t) {
         t.sql("PRAGMA ignore_check_constraints = ON");
         t.sql("UPDATE vc_snapshot_chunks SET nonce = substr(nonce, 2)");
       },
       "invalid vc cas nonce"},
  };
  for (const auto& k : cases) {
    SetUp();
    auto stored = put(k.compressible ? std::string(4000, 'z') : "tiny");
    ASSERT_EQ(stored.compressed, k.compressible);
    k.damage(*this);
    EXPECT_EQ(error_of(open(stored.chunk_hash)), k.error) << k.name;
  }
  EXPECT_EQ(error_of(open("blake3_missing")), "invalid vc cas chunk missing");
}

ChunkPayload segment_index_of(std::string table) {
  return SegmentIndexChunk{std::move(table),
                           {SegmentRef{"blake3_m", {{"b", "blake3_cb"}, {"a", "blake3_ca"}}, std::nullopt},
                            SegmentRef{"blake3_m2", {}, "blake3_v"}}};
}

TEST(ChunkPayloadForm, EveryVariantRoundTripsAndEncodesStably) {
  const std::vector<ChunkPayload> payloads = {
      SchemaChunk{{"t1", "Leads", {{"f1", "name", "Name", platform::json::Object{{"kind", "text"}}}}}},
      ViewsChunk{{{"v1", "Grid", true, "{}", "{\"keys\":[]}", std::vector<std::string>{}},
                  {"v2", "Other", false, "{}", "{}", std::nullopt}}},
      RowPageChunk{"t1", {{"r1", 1, "{}"}, {"r2", -5, "{\"a\":1}"}}},
      MembersChunk{"t1", {"r1", "r2"}, {5, 1}},
      ColumnChunk{"t1", "a", {"1", std::nullopt}},
      VerbatimChunk{"t1", {std::nullopt, "{\"x\":\"\\u0001/é\"}"}},
      segment_index_of("t1"),
  };
  for (const auto& p : payloads) {
    const std::string text = encode_chunk_payload(p);
    auto back = decode_chunk_payload(platform::as_bytes(text));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, p) << text;
    EXPECT_EQ(encode_chunk_payload(*back), text);
  }
  EXPECT_EQ(encode_chunk_payload(payloads[1]),
            "{\"Views\":{\"views\":[{\"id\":\"v1\",\"name\":\"Grid\",\"is_default\":true,\"filter_json\":\"{}\","
            "\"sort_json\":\"{\\\"keys\\\":[]}\",\"hidden_field_ids\":[]},{\"id\":\"v2\",\"name\":\"Other\","
            "\"is_default\":false,\"filter_json\":\"{}\",\"sort_json\":\"{}\"}]}}");
  EXPECT_EQ(encode_chunk_payload(segment_index_of("t1")),
            "{\"SegmentIndex\":{\"table_id\":\"t1\",\"segments\":[{\"members\":\"blake3_m\",\"columns\":{\"a\":"
            "\"blake3_ca\",\"b\":\"blake3_cb\"}},{\"members\":\"blake3_m2\",\"columns\":{},\"verbatim\":"
            "\"blake3_v\"}]}}");
}

TEST(ChunkPayloadForm, ReadingIsStrictAboutShapeButNotOrder) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Case {
    std::string text;
    std::string error;  // empty: decodes
  };
  const std::vector<Case> cases = {
      {"{\"Views\":{\"views\":[]}}", ""},
      {" \n{ \"Views\" :\t{ \"views\" : [ ] } }\r\n", ""},
      {"{\"views\":{\"views\":[]}}", "storage failed"},
      {"\"Views\"", "storage failed"},
      {"{\"Views\":{\"views\":[]},\"Schema\":{}}", "storage failed"},
      {"{\"Views\":{\"views\":[]}} x", "storage failed"},
      {"{\"Members\":{\"gaps\":[1],\"note\":{\"x\":1},\"ids\":[\"r\"],\"table_id\":\"t\"}}", ""},
      {"{\"Members\":[\"t\",[\"r\"],[1]]}", ""},
      {"{\"Members\":[\"t\",[\"r\"]]}", "storage failed"},
      {"{\"Members\":{\"table_id\":\"t\",\"ids\":[\"r\"],\"gaps\":[9223372036854775808]}}", "storage failed"},
      {"{\"RowPage\":{\"table_id\":\"t\",\"table_id\":\"t\",\"rows\":[]}}", "storage failed"},
      {"{\"RowPage\":{\"table_id\":\"t\"}}", "storage failed"},
      {"{\"SegmentIndex\":{\"table_id\":\"t\",\"segments\":[{\"members\":\"m\",\"columns\":{}}]}}", ""},
      {"{\"SegmentIndex\":{\"table_id\":\"t\",\"segments\":[{\"columns\":{}}]}}", "storage failed"},
      {"{\"Views\":{\"views\":[],\"skip\":" + deep + "}}", ""},
      {"{\"Views\":{\"views\":[" + deep + "]}}", "storage failed"},
      {"{\"Views\":{\"views\":[]}}\xff", "invalid vc cas chunk"},
  };
  for (const auto& k : cases) {
    auto r = decode_chunk_payload(platform::as_bytes(k.text));
    EXPECT_EQ(r ? std::string() : r.error().message(), k.error) << k.text;
  }
  // A column map given one key twice keeps the later hash.
  auto twice = decode_chunk_payload(platform::as_bytes(
      "{\"SegmentIndex\":{\"table_id\":\"t\",\"segments\":[{\"members\":\"m\",\"columns\":{\"a\":\"1\",\"a\":\"2\"}}]}}"));
  ASSERT_TRUE(twice.has_value());
  EXPECT_EQ(std::get<SegmentIndexChunk>(*twice).segments[0].columns.at("a"), "2");
}

TEST(ChunkPayloadForm, OnlyASegmentIndexOfTheTableIsAnIndex) {
  EXPECT_EQ(expect_segment_index("t1", segment_index_of("t1")).value().size(), 2u);
  for (const ChunkPayload& other : {segment_index_of("t2"), ChunkPayload(RowPageChunk{"t1", {}})}) {
    EXPECT_EQ(expect_segment_index("t1", other).error().message(), "invalid vc cas chunk kind");
  }
}

TEST_F(ChunkStoreTest, StoredChunksReadBackTyped) {
  auto stored = put(encode_chunk_payload(segment_index_of("t1")));
  auto read = read_snapshot_chunk(c(), key, "ws_1", "t1", stored.chunk_hash);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, segment_index_of("t1"));
  auto garbled = put("not json");
  EXPECT_TRUE(read_snapshot_chunk(c(), key, "ws_1", "t1", garbled.chunk_hash).error().is<ModelError::StorageFailed>());
}

}  // namespace
}  // namespace korvell::storage
